// The channel's open threads as a row of chips under the header (name and message count); a click
// opens the thread in the side panel.
import { useTranslation } from '../../i18n';
import { useThreadStore, type ThreadItem } from '../../stores/threadStore';
import { ThreadIcon } from './ThreadIcon';
import './threads.css';

const NO_THREADS: ThreadItem[] = [];

export function useChannelThreads(channelId: string): ThreadItem[] {
  return useThreadStore((state) => state.threadsByChannel[channelId] ?? NO_THREADS);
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
              <button
                type="button"
                className={['thread-chip', 'thread-strip__chip', thread.id === activeId ? 'is-selected' : ''].filter(Boolean).join(' ')}
                data-thread-id={thread.id}
                aria-pressed={thread.id === activeId}
                onClick={() => useThreadStore.getState().setActiveThread(thread.id)}
              >
                <ThreadIcon size={14} />
                <span className="thread-chip__name">{thread.name}</span>
                <span className="thread-chip__count">{t('threads.messageCount', { count: thread.messageCount ?? 0 })}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </nav>
  );
}
