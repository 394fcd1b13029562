// The side panel of the open thread: its name, message count and state, the archive, lock and
// delete actions, and the thread's own timeline, typing line and composer. The thread id stands
// for a channel id in hub groups, the timeline and the composer. Posting follows the thread's
// state and the user's rights in it; otherwise a note says why it is closed.
import { useEffect, useRef, useState } from 'react';
import { threadApi } from '../../api';
import { useTranslation } from '../../i18n';
import { canManageThreadMessages, canSendInThread } from '../../permissions';
import { joinChannel, leaveChannel } from '../../realtime/chatHub';
import { useDraftStore } from '../../stores/draftStore';
import { useThreadStore, type ThreadItem } from '../../stores/threadStore';
import { Button, ConfirmDialog, IconButton } from '../ui';
import { Composer } from '../composer/Composer';
import { TypingLine } from '../chat/ChannelView';
import { ChatIcon } from '../chat/Icons';
import { Timeline } from '../chat/Timeline';
import { runThreadAction, type ThreadAction } from './threadActions';
import { useThreadMessageCount } from './ThreadStrip';
import './threads.css';

export interface ThreadPanelProps {
  threadId: string;
  /** The channel the thread belongs to (its composer settings and mention directory). */
  parentChannelId: string;
  serverId: string;
}

function findThread(lists: Record<string, ThreadItem[]>, threadId: string): ThreadItem | null {
  for (const list of Object.values(lists)) {
    const found = list.find((thread) => thread.id === threadId);
    if (found) return found;
  }
  return null;
}

/** Why the composer is closed: archived, locked, or (open thread) no right to post. */
export function closedNoteKey(thread: Pick<ThreadItem, 'isArchived' | 'isLocked'>): string {
  if (thread.isArchived) return 'threads.archivedNote';
  if (thread.isLocked) return 'threads.lockedNote';
  return 'chat.composer.noPermission';
}

export function ThreadPanel({ threadId, parentChannelId, serverId }: ThreadPanelProps) {
  const { t } = useTranslation();
  const stored = useThreadStore((state) => findThread(state.threadsByChannel, threadId));
  // The panel keeps the last record it saw: an archived thread leaves the store's list but stays
  // shown here, with its unarchive button.
  const [record, setRecord] = useState<ThreadItem | null>(stored);
  const [busy, setBusy] = useState<ThreadAction | null>(null);
  const [confirmDelete, setConfirmDelete] = useState(false);
  const actionCount = useRef(0);
  const shownCount = useThreadMessageCount(record);

  useEffect(() => {
    if (stored) setRecord(stored);
  }, [stored]);

  // The thread's hub group while it is shown; its own record (with the user's rights in it) is
  // read once on opening.
  useEffect(() => {
    setRecord(findThread(useThreadStore.getState().threadsByChannel, threadId));
    setConfirmDelete(false);
    setBusy(null);
    const started = actionCount.current;
    let current = true;
    void joinChannel(threadId).catch(() => undefined);
    threadApi.get(threadId).then(
      (fresh) => {
        if (!current || actionCount.current !== started) return;
        setRecord(fresh as ThreadItem);
        if (findThread(useThreadStore.getState().threadsByChannel, threadId))
          useThreadStore.getState().upsertThread(fresh as ThreadItem);
      },
      () => {
        // Gone or out of reach: without a known record there is nothing to show.
        if (current && !findThread(useThreadStore.getState().threadsByChannel, threadId))
          useThreadStore.getState().setActiveThread(null);
      },
    );
    return () => {
      current = false;
      void leaveChannel(threadId).catch(() => undefined);
      useDraftStore.getState().clearAttachments(threadId);
    };
  }, [threadId]);

  const close = () => useThreadStore.getState().setActiveThread(null);

  const run = async (action: ThreadAction) => {
    if (busy || !record) return;
    actionCount.current += 1;
    setBusy(action);
    const answer = await runThreadAction(record, action);
    setBusy(null);
    if (action === 'delete') setConfirmDelete(false);
    if (answer) setRecord(answer);
  };

  if (!record) {
    return (
      <aside className="chat-panel thread-panel" aria-label={t('threads.panelKicker')} aria-busy="true">
        <header className="chat-panel__header">
          <span className="ui-kicker chat-panel__kicker">{t('threads.panelKicker')}</span>
          <span className="chat-panel__count">{t('common.loading')}</span>
          <IconButton label={t('common.close')} className="chat-panel__close" onClick={close}>
            <ChatIcon name="close" />
          </IconButton>
        </header>
      </aside>
    );
  }

  const canManage = canManageThreadMessages(record);
  const canSend = canSendInThread(record);

  return (
    <aside className="chat-panel thread-panel" aria-label={t('threads.panelKicker')} data-thread-id={record.id}>
      <header className="chat-panel__header thread-panel__header">
        <span className="ui-kicker chat-panel__kicker">{t('threads.panelKicker')}</span>
        <h3 className="chat-panel__title thread-panel__name">{record.name}</h3>
        <span className="chat-panel__count thread-panel__meta">
          {t('threads.messageCount', { count: shownCount })}
          {record.isArchived ? (
            <span className="ui-tag thread-badge is-archived">{t('threads.archivedBadge')}</span>
          ) : null}
          {record.isLocked ? <span className="ui-tag thread-badge is-locked">{t('threads.lockedBadge')}</span> : null}
        </span>
        <IconButton label={t('common.close')} className="chat-panel__close" onClick={close}>
          <ChatIcon name="close" />
        </IconButton>
        <div className="thread-panel__actions">
          <Button
            size="s"
            variant="ghost"
            busy={busy === 'archive' || busy === 'unarchive'}
            disabled={busy !== null}
            onClick={() => void run(record.isArchived ? 'unarchive' : 'archive')}
          >
            {t(record.isArchived ? 'threads.unarchive' : 'threads.archive')}
          </Button>
          {canManage ? (
            <>
              <Button
                size="s"
                variant="ghost"
                busy={busy === 'lock' || busy === 'unlock'}
                disabled={busy !== null}
                onClick={() => void run(record.isLocked ? 'unlock' : 'lock')}
              >
                {t(record.isLocked ? 'threads.unlock' : 'threads.lock')}
              </Button>
              <Button
                size="s"
                variant="ghost"
                className="thread-panel__delete"
                disabled={busy !== null}
                onClick={() => setConfirmDelete(true)}
              >
                {t('threads.delete')}
              </Button>
            </>
          ) : null}
        </div>
      </header>
      <div className="thread-panel__body">
        <Timeline
          channelId={record.id}
          serverId={serverId}
          canManageMessages={canManage}
          canManageReactions={canManage}
          canReact={canSend}
        />
        <TypingLine channelId={record.id} />
        {canSend ? (
          <Composer channelId={parentChannelId} serverId={serverId} threadId={record.id} />
        ) : (
          <p className="thread-panel__note">{t(closedNoteKey(record))}</p>
        )}
      </div>
      <ConfirmDialog
        open={confirmDelete}
        danger
        title={t('threads.delete')}
        description={t('threads.deleteConfirm')}
        confirmLabel={t('common.delete')}
        busy={busy === 'delete'}
        busyLabel={t('common.deleting')}
        onConfirm={() => void run('delete')}
        onCancel={() => setConfirmDelete(false)}
      />
    </aside>
  );
}
