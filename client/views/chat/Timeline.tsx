// The message timeline of one channel (or thread): loads the newest page or the context of a jump,
// pages older (and, after reading back, newer) messages in through the shared virtualised list,
// offers a "new messages" bar when something newer came while the user read further up, shows the
// unread divider, highlights a jumped-to message and reports what was read.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { ChannelMessage } from '../../api/types';
import { useTranslation } from '../../i18n';
import { describeApiError } from '../../session/describeApiError';
import { isApplicationInFront, onApplicationFrontChange } from '../../notifications/nativeNotifications';
import { useAuthStore } from '../../stores/authStore';
import {
  highlightShown,
  isRecentUnread,
  loadNewerMessages,
  loadOlderMessages,
  openChannelTimeline,
  unreadDividerId,
  useMessageStore,
  type UnreadMarkerContext,
} from '../../stores/messageStore';
import { createReadReporter, useReadStateStore, type ReadReporter } from '../../stores/readStateStore';
import { useServerStore } from '../../stores/serverStore';
import { error as errorToast } from '../../stores/toastStore';
import { Button } from '../ui';
import { MediaViewer, type ViewerItem } from './Attachments';
import { MessageRow, type MessageFlags } from './MessageRow';
import { MessageList, type MessageListHandle } from './MessageList';
import { TOP_THRESHOLD_PX, type RowLayout } from './timelineModel';
import { LoadMoreBar, NewMessagesBar } from './timelineParts';

export interface TimelineProps extends MessageFlags {
  channelId: string;
  /** The server whose members, roles and emoji the messages use. */
  serverId: string | null;
  onPinChanged?: () => void;
}

const EMPTY: ChannelMessage[] = [];
const SKELETON: { name: number; lines: number[] }[] = [
  { name: 58, lines: [82, 46] },
  { name: 44, lines: [64] },
  { name: 72, lines: [91, 73, 38] },
  { name: 51, lines: [57] },
  { name: 66, lines: [88, 42] },
];

/**
 * Where the unread part starts, as known when the channel opened or marked unread later: reading
 * the channel clears the store's marker, but the divider stays until the user leaves.
 */
function useUnreadMarker(
  channelId: string,
  serverId: string | null,
  currentUserId: string | null,
): UnreadMarkerContext {
  const firstId = useReadStateStore((state) => state.firstUnreadMessageId[channelId] ?? null);
  const firstAt = useReadStateStore((state) => state.firstUnreadAt[channelId] ?? null);
  const joinedAt = useServerStore((state) =>
    serverId && currentUserId
      ? (state.members[serverId]?.find((member) => member.userId === currentUserId)?.joinedAt ?? null)
      : null,
  );
  const kept = useRef<{ channelId: string; firstId: string | null; firstAt: string | null }>({
    channelId,
    firstId,
    firstAt,
  });
  if (kept.current.channelId !== channelId) kept.current = { channelId, firstId, firstAt };
  else if (firstId !== null || firstAt !== null) {
    if (firstId !== kept.current.firstId || firstAt !== kept.current.firstAt)
      kept.current = { channelId, firstId, firstAt };
  }
  const { firstId: keptId, firstAt: keptAt } = kept.current;
  return useMemo(
    () => ({ currentUserId, joinedAt, firstUnreadMessageId: keptId, firstUnreadAt: keptAt }),
    [currentUserId, joinedAt, keptId, keptAt],
  );
}

export function Timeline({
  channelId,
  serverId,
  canManageMessages,
  canReact,
  canManageReactions,
  onPinChanged,
}: TimelineProps) {
  const { t } = useTranslation();
  const messages = useMessageStore((state) => state.messages[channelId] ?? EMPTY);
  const loading = useMessageStore((state) => state.loading[channelId] === true);
  const hasMore = useMessageStore((state) => state.hasMore[channelId] === true);
  const hasNewer = useMessageStore((state) => state.hasNewer[channelId] === true);
  const highlightedId = useMessageStore((state) => state.highlightedMessageId);
  const jumpPending = useMessageStore((state) =>
    state.pendingJumpTarget?.channelId === channelId ? state.pendingJumpTarget : null,
  );
  const currentUserId = useAuthStore((state) => state.user?.id ?? null);
  const marker = useUnreadMarker(channelId, serverId, currentUserId);

  const list = useRef<MessageListHandle>(null);
  const atBottom = useRef(true);
  const reporter = useRef<ReadReporter | null>(null);
  const [showNewBar, setShowNewBar] = useState(false);
  const [loadFailed, setLoadFailed] = useState(false);
  const [attempt, setAttempt] = useState(0);
  // Raised when an opening replaced a list that was already on screen (an earlier visit, or
  // messages that arrived before the channel was opened): the list starts anew with the page.
  const [stretch, setStretch] = useState(0);
  const [viewer, setViewer] = useState<ViewerItem | null>(null);

  // Opening the channel, and again when a jump into it is queued (not when that jump is consumed).
  const jumpKey = jumpPending ? `${jumpPending.messageId}:${jumpPending.source}` : null;
  const openedChannel = useRef<string | null>(null);
  const openedAttempt = useRef(0);
  useEffect(() => {
    if (openedChannel.current === channelId && jumpKey === null && openedAttempt.current === attempt) return;
    const onScreen = openedChannel.current === channelId && openedAttempt.current === attempt;
    openedChannel.current = channelId;
    openedAttempt.current = attempt;
    let live = true;
    setLoadFailed(false);
    // A jump within the channel on screen leaves the reader's state to the list.
    if (!onScreen) {
      atBottom.current = true;
      setShowNewBar(false);
    }
    const shown = !onScreen && (useMessageStore.getState().messages[channelId]?.length ?? 0) > 0;
    void openChannelTimeline(channelId, { onScreen }).then((result) => {
      if (live && shown && result.status === 'latest') setStretch((value) => value + 1);
      if (live && result.status === 'failed') {
        setLoadFailed(true);
        errorToast(describeApiError(result.error, 'chat.timeline.loadFailed'));
      }
    });
    return () => {
      live = false;
    };
  }, [channelId, jumpKey, attempt]);

  // Read reporting belongs to one channel.
  useEffect(() => {
    const created = createReadReporter({ channelId });
    reporter.current = created;
    return () => {
      created.dispose();
      reporter.current = null;
      useReadStateStore.getState().clearViewportState(channelId);
    };
  }, [channelId]);

  // Without a highlight no jump is under way; with one, the list ends it once the message is in view.
  useEffect(() => {
    if (highlightedId === null) useMessageStore.getState().setJumpLoading(false);
  }, [highlightedId]);

  // After every change of the list, the highlight or the channel: report reading on the next frame,
  // when the user can see it (not from a window hidden in the tray, minimized or unfocused).
  const latest = useRef(messages);
  latest.current = messages;
  useEffect(() => {
    const frame = requestAnimationFrame(() =>
      reporter.current?.check({ messages, atBottom: atBottom.current && isApplicationInFront() }),
    );
    return () => cancelAnimationFrame(frame);
  }, [messages, highlightedId, channelId]);

  // And again, with the list on screen, when the application comes back to the front.
  useEffect(
    () =>
      onApplicationFrontChange(() => {
        if (isApplicationInFront()) reporter.current?.check({ messages: latest.current, atBottom: atBottom.current });
      }),
    [],
  );

  const loadOlder = useCallback(() => {
    const state = useMessageStore.getState();
    if (state.loading[channelId] || !state.hasMore[channelId] || !state.oldestId[channelId]) return;
    list.current?.keepPlace();
    void loadOlderMessages(channelId).then((added) => {
      if (!added) list.current?.forgetPlace();
    });
  }, [channelId]);

  // A newer page read in after reading back keeps the reader's place; it is not followed.
  const pagingNewer = useRef(false);
  const onScroll = useCallback(
    (element: HTMLElement, endOfLoaded: boolean) => {
      // The end of a stretch read further back is not the channel's end: the next newer page follows.
      const newer = useMessageStore.getState().hasNewer[channelId] === true;
      const bottom = endOfLoaded && !newer;
      atBottom.current = bottom;
      useReadStateStore.getState().setViewportState(channelId, bottom);
      const shown = latest.current;
      if (endOfLoaded && newer && !pagingNewer.current) {
        reporter.current?.check({ messages: shown, atBottom: true, scrolled: true });
        pagingNewer.current = true;
        // Once a page came, the list reads the flag when it shows the page (below); else now.
        const before = shown[shown.length - 1]?.id;
        void loadNewerMessages(channelId).then(() => {
          const now = useMessageStore.getState().messages[channelId];
          if (now?.[now.length - 1]?.id === before) pagingNewer.current = false;
        });
      }
      if (bottom) {
        setShowNewBar(false);
        reporter.current?.check({ messages: shown, atBottom: true, scrolled: true });
      }
      if (element.scrollTop < TOP_THRESHOLD_PX) loadOlder();
    },
    [channelId, loadOlder],
  );

  // The list has taken the newer page in (its effects run before this one): paging is over.
  const newestId = messages.length > 0 ? messages[messages.length - 1].id : null;
  useLayoutEffect(() => {
    pagingNewer.current = false;
  }, [newestId]);

  const onNewerUnseen = useCallback(() => setShowNewBar(true), []);
  const followsNewer = useCallback(() => !pagingNewer.current, []);
  const dividerId = useMemo(() => unreadDividerId(messages, marker), [messages, marker]);
  // The same function while nothing a row shows changes, so the list renders only the rows that did.
  const renderRow = useCallback(
    (row: RowLayout<ChannelMessage>) => (
      <MessageRow
        message={row.message}
        showHeader={row.showHeader}
        isHighlighted={row.message.id === highlightedId}
        isUnreadRecent={isRecentUnread(row.message, marker)}
        serverId={serverId}
        currentUserId={currentUserId}
        onPinChanged={onPinChanged}
        onView={setViewer}
        canManageMessages={canManageMessages}
        canReact={canReact}
        canManageReactions={canManageReactions}
      />
    ),
    [highlightedId, marker, serverId, currentUserId, onPinChanged, canManageMessages, canReact, canManageReactions],
  );
  const header = useMemo(
    () => (hasMore ? <LoadMoreBar loading={loading} onLoadMore={loadOlder} /> : null),
    [hasMore, loading, loadOlder],
  );
  const attributes = useMemo(() => ({ 'data-channel-id': channelId }), [channelId]);

  return (
    <div className="timeline" role="region" aria-label={t('a11y.timeline')}>
      {messages.length > 0 ? (
        <MessageList
          key={`${channelId}:${stretch}`}
          handle={list}
          messages={messages}
          unreadDividerId={dividerId}
          highlightedId={highlightedId}
          onHighlightShown={highlightShown}
          currentUserId={currentUserId}
          header={header}
          scrollerAttributes={attributes}
          renderRow={renderRow}
          onScroll={onScroll}
          onNewerUnseen={onNewerUnseen}
          followsNewer={followsNewer}
        />
      ) : (
        <div className="timeline-scroller" data-channel-id={channelId} tabIndex={-1}>
          {loading ? (
            <div className="timeline-skeleton" aria-busy="true" aria-label={t('common.loading')}>
              {SKELETON.map((row, index) => (
                <div key={index} className="timeline-skeleton__row">
                  <span className="timeline-skeleton__avatar" />
                  <span className="timeline-skeleton__lines">
                    <span className="timeline-skeleton__name" style={{ width: row.name }} />
                    {row.lines.map((width, line) => (
                      <span key={line} className="timeline-skeleton__line" style={{ width: `${width}%` }} />
                    ))}
                  </span>
                </div>
              ))}
            </div>
          ) : loadFailed ? (
            <div className="timeline-empty is-error" role="alert">
              <h2 className="timeline-empty__title">{t('chat.timeline.loadFailed')}</h2>
              <Button variant="primary" size="s" onClick={() => setAttempt((value) => value + 1)}>
                {t('common.retry')}
              </Button>
            </div>
          ) : (
            <div className="timeline-empty">
              <span className="ui-kicker timeline-empty__kicker">{t('chat.empty.kicker')}</span>
              <h2 className="timeline-empty__title">{t('chat.empty.title')}</h2>
              <p className="timeline-empty__body">{t('chat.empty.body')}</p>
            </div>
          )}
        </div>
      )}
      {showNewBar || hasNewer ? (
        <NewMessagesBar
          onClick={() => {
            setShowNewBar(false);
            // Newer messages than the loaded ones: the newest page comes instead.
            if (useMessageStore.getState().hasNewer[channelId]) setAttempt((value) => value + 1);
            else list.current?.scrollToEnd();
          }}
        />
      ) : null}
      <MediaViewer item={viewer} onClose={() => setViewer(null)} />
    </div>
  );
}
