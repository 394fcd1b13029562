// The channel's open threads as a row of chips under the header (name and message count); a click
// opens the thread in the side panel.
import { useTranslation } from '../../i18n';
import { useMessageStore } from '../../stores/messageStore';
import { useThreadStore, type ThreadItem } from '../../stores/threadStore';
import { ThreadIcon } from './ThreadIcon';
import './threads.css';

const NO_THREADS: ThreadItem[] = [];

export function useChannelThreads(channelId: string): ThreadItem[] {
  return useThreadStore((state) => state.threadsByChannel[channelId] ?? NO_THREADS);
}

/**
 * A thread's message count: the record's count, or the number of its messages on screen when all
 * of them are loaded and there are more (the record only changes when the thread list reloads).
 */
export function useThreadMessageCount(thread: Pick<ThreadItem, 'id' | 'messageCount'> | null): number {
  const loaded = useMessageStore((state) => {
    if (!thread || state.hasMore[thread.id] !== false) return 0;
    return (state.messages[thread.id] ?? []).filter((message) => !message.isDeleted).length;
  });
  return Math.max(thread?.messageCount ?? 0, loaded);
}

function ThreadChip({ thread, active }: { thread: ThreadItem; active: boolean }) {
  const { t } = useTranslation();
  const count = useThreadMessageCount(thread);
  return (
    <button
      type="button"
      className={['chip', 'thread-chip', 'thread-strip__chip', active ? 'is-selected' : ''].filter(Boolean).join(' ')}
      data-thread-id={thread.id}
      aria-pressed={active}
      onClick={() => useThreadStore.getState().setActiveThread(thread.id)}
    >
      <ThreadIcon size={14} />
      <span className="thread-chip__name">{thread.name}</span>
      <span className="thread-chip__count">{t('threads.messageCount', { count })}</span>
    </button>
  );
}

export function ThreadStrip({ channelId }: { channelId: string }) {
  const { t } = useTranslation();
  const threads = useChannelThreads(channelId);
  const activeId = useThreadStore((state) => state.activeThreadId);
  const loading = useThreadStore((state) => state.loadingChannelId === channelId);

  return (
    <nav className="thread-strip" aria-label={t('threads.listTitle')}>
      {threads.length === 0 ? (
        <span className="thread-strip__empty">{loading ? t('common.loading') : t('threads.empty')}</span>
      ) : (
        <ul className="thread-strip__list">
          {threads.map((thread) => (
            <li key={thread.id}>
              <ThreadChip thread={thread} active={thread.id === activeId} />
            </li>
          ))}
        </ul>
      )}
    </nav>
  );
}
