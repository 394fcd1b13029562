// The scrolling message list of one channel (or thread): loads the newest page or the context of a
// jump, pages older messages in while keeping the visible message in place, follows new messages
// when the user is at the end (otherwise offers a "new messages" bar), shows day and unread
// dividers, highlights a jumped-to message and reports what was read.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { ChannelMessage } from '../../api/types';
import { useTranslation } from '../../i18n';
import { describeApiError } from '../../session/describeApiError';
import { isApplicationInFront, onApplicationFrontChange } from '../../notifications/nativeNotifications';
import { useAuthStore } from '../../stores/authStore';
import { highlightShown, isRecentUnread, loadNewerMessages, loadOlderMessages, openChannelTimeline, unreadDividerId, useMessageStore, type UnreadMarkerContext } from '../../stores/messageStore';
import { createReadReporter, useReadStateStore, type ReadReporter } from '../../stores/readStateStore';
import { useServerStore } from '../../stores/serverStore';
import { error as errorToast } from '../../stores/toastStore';
import { Button } from '../ui';
import { MediaViewer, type ViewerItem } from './Attachments';
import { MessageRow, type MessageFlags } from './MessageRow';
import { isAtBottom, layoutRows, scrollTopAfterPrepend, TOP_THRESHOLD_PX } from './timelineModel';
import { DayDivider, LoadMoreBar, useStayAtEndOnResize } from './timelineParts';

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

/** Where the reader was when a page was asked for, restored once it arrives. */
interface SavedPosition {
  /** An older page changes the first message, a newer page the last one. */
  kind: 'older' | 'newer';
  top: number;
  height: number;
  firstId: string | null;
  lastId: string | null;
  /** The first message row in view and its distance from the viewport's top. */
  anchorId: string | null;
  anchorOffset: number;
}

const ROW_SELECTOR = '.message-row[data-message-id]';

function savePosition(element: HTMLElement, messages: readonly ChannelMessage[], kind: SavedPosition['kind']): SavedPosition {
  const top = element.getBoundingClientRect().top;
  let anchorId: string | null = null;
  let anchorOffset = 0;
  for (const row of element.querySelectorAll<HTMLElement>(ROW_SELECTOR)) {
    const box = row.getBoundingClientRect();
    if (box.bottom > top) {
      anchorId = row.dataset.messageId ?? null;
      anchorOffset = box.top - top;
      break;
    }
  }
  const firstId = messages[0]?.id ?? null;
  const lastId = messages[messages.length - 1]?.id ?? null;
  return { kind, top: element.scrollTop, height: element.scrollHeight, firstId, lastId, anchorId, anchorOffset };
}

/**
 * Puts the saved row back where it was; pages come and go on both ends, so the row, not the
 * height, keeps the place. Without it (gone meanwhile) an older page is made up for by its height.
 */
function restorePosition(element: HTMLElement, saved: SavedPosition): void {
  const row = saved.anchorId ? element.querySelector<HTMLElement>(`.message-row[data-message-id="${CSS.escape(saved.anchorId)}"]`) : null;
  if (row) element.scrollTop += row.getBoundingClientRect().top - element.getBoundingClientRect().top - saved.anchorOffset;
  else if (saved.kind === 'older') element.scrollTop = scrollTopAfterPrepend(saved.top, saved.height, element.scrollHeight);
}

/**
 * Where the unread part starts, as known when the channel opened or marked unread later: reading
 * the channel clears the store's marker, but the divider stays until the user leaves.
 */
function useUnreadMarker(channelId: string, serverId: string | null, currentUserId: string | null): UnreadMarkerContext {
  const firstId = useReadStateStore((state) => state.firstUnreadMessageId[channelId] ?? null);
  const firstAt = useReadStateStore((state) => state.firstUnreadAt[channelId] ?? null);
  const joinedAt = useServerStore((state) => (serverId && currentUserId ? state.members[serverId]?.find((member) => member.userId === currentUserId)?.joinedAt ?? null : null));
  const kept = useRef<{ channelId: string; firstId: string | null; firstAt: string | null }>({ channelId, firstId, firstAt });
  if (kept.current.channelId !== channelId) kept.current = { channelId, firstId, firstAt };
  else if (firstId !== null || firstAt !== null) {
    if (firstId !== kept.current.firstId || firstAt !== kept.current.firstAt) kept.current = { channelId, firstId, firstAt };
  }
  const { firstId: keptId, firstAt: keptAt } = kept.current;
  return useMemo(() => ({ currentUserId, joinedAt, firstUnreadMessageId: keptId, firstUnreadAt: keptAt }), [currentUserId, joinedAt, keptId, keptAt]);
}

export function Timeline({ channelId, serverId, canManageMessages, canReact, canManageReactions, onPinChanged }: TimelineProps) {
  const { t } = useTranslation();
  const messages = useMessageStore((state) => state.messages[channelId] ?? EMPTY);
  const loading = useMessageStore((state) => state.loading[channelId] === true);
  const hasMore = useMessageStore((state) => state.hasMore[channelId] === true);
  const hasNewer = useMessageStore((state) => state.hasNewer[channelId] === true);
  const highlightedId = useMessageStore((state) => state.highlightedMessageId);
  const jumpPending = useMessageStore((state) => (state.pendingJumpTarget?.channelId === channelId ? state.pendingJumpTarget : null));
  const currentUserId = useAuthStore((state) => state.user?.id ?? null);
  const marker = useUnreadMarker(channelId, serverId, currentUserId);

  const scroller = useRef<HTMLDivElement>(null);
  const atBottom = useRef(true);
  const initialScroll = useRef(true);
  const saved = useRef<SavedPosition | null>(null);
  // The newest message the reader has been shown (or followed to), and the list of the last layout.
  const seenNewest = useRef<string | null>(null);
  const laidOut = useRef<readonly ChannelMessage[]>(EMPTY);
  const reporter = useRef<ReadReporter | null>(null);
  const [showNewBar, setShowNewBar] = useState(false);
  const [loadFailed, setLoadFailed] = useState(false);
  const [attempt, setAttempt] = useState(0);
  const [viewer, setViewer] = useState<ViewerItem | null>(null);

  // Opening the channel, and again when a jump into it is queued (not when that jump is consumed).
  const jumpKey = jumpPending ? `${jumpPending.messageId}:${jumpPending.source}` : null;
  const openedChannel = useRef<string | null>(null);
  const openedAttempt = useRef(0);
  useEffect(() => {
    if (openedChannel.current === channelId && jumpKey === null && openedAttempt.current === attempt) return;
    openedChannel.current = channelId;
    openedAttempt.current = attempt;
    setLoadFailed(false);
    initialScroll.current = true;
    atBottom.current = true;
    saved.current = null;
    seenNewest.current = null;
    setShowNewBar(false);
    let live = true;
    void openChannelTimeline(channelId).then((result) => {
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

  // Where a smooth scroll to the end started: its own scroll events on the way down (many while
  // messages keep coming) do not count as the reader leaving the end.
  const followFrom = useRef<number | null>(null);
  const scrollToBottom = useCallback((smooth: boolean) => {
    const element = scroller.current;
    if (!element) return;
    if (smooth && typeof element.scrollTo === 'function') {
      followFrom.current = Math.min(followFrom.current ?? element.scrollTop, element.scrollTop);
      element.scrollTo({ top: element.scrollHeight, behavior: 'smooth' });
    } else element.scrollTop = element.scrollHeight;
  }, []);

  // Keeps the position after older messages, or follows the end, before the frame is painted.
  useLayoutEffect(() => {
    const element = scroller.current;
    const previous = laidOut.current;
    laidOut.current = messages;
    if (!element) return;
    const newest = messages.length > 0 ? messages[messages.length - 1] : null;
    const pending = saved.current;
    if (pending && messages.length > 0 && (pending.kind === 'older' ? messages[0].id !== pending.firstId : newest?.id !== pending.lastId)) {
      saved.current = null;
      restorePosition(element, pending);
      seenNewest.current = newest?.id ?? null;
      return;
    }
    if (initialScroll.current) {
      if (loading || messages.length === 0) return;
      initialScroll.current = false;
      seenNewest.current = newest?.id ?? null;
      if (highlightedId === null) {
        scrollToBottom(false);
        atBottom.current = true;
      }
      return;
    }
    // Compared by the newest message, not the count: a list that keeps its newest messages stays
    // the same length as it takes new ones in.
    if ((newest?.id ?? null) !== seenNewest.current) {
      const grew = newest !== null && !previous.some((message) => message.id === newest.id);
      // The user's own new message brings the view to the end, wherever it was.
      const ownNewest = grew && currentUserId !== null && newest.authorId === currentUserId;
      if (highlightedId === null && (atBottom.current || ownNewest)) {
        atBottom.current = true;
        setShowNewBar(false);
        seenNewest.current = newest?.id ?? null;
        // At once, not smoothly: a smooth scroll still under way when the next messages come (and
        // the oldest make room) would leave the reader short of the end.
        scrollToBottom(false);
      } else if (grew && !atBottom.current) {
        setShowNewBar(true);
      } else {
        seenNewest.current = newest?.id ?? null;
      }
    }
  }, [messages, loading, highlightedId, scrollToBottom, currentUserId]);

  // A jumped-to message keeps its place in the middle instead.
  const listRef = useRef<HTMLDivElement>(null);
  const hasList = messages.length > 0;
  useStayAtEndOnResize(scroller, listRef, () => atBottom.current && !saved.current && useMessageStore.getState().highlightedMessageId === null, [channelId, hasList]);

  // The jumped-to message goes to the middle; its highlight ends 2600 ms after.
  const shownHighlight = useRef<string | null>(null);
  useEffect(() => {
    if (highlightedId === null) {
      shownHighlight.current = null;
      useMessageStore.getState().setJumpLoading(false);
      return;
    }
    // Once per highlight: new messages arriving meanwhile neither move the view nor extend the time.
    if (shownHighlight.current === highlightedId) return;
    if (!messages.some((message) => message.id === highlightedId)) return;
    shownHighlight.current = highlightedId;
    const row = scroller.current?.querySelector<HTMLElement>(`[data-message-id="${CSS.escape(highlightedId)}"]`);
    row?.scrollIntoView?.({ block: 'center', behavior: 'smooth' });
    highlightShown(highlightedId);
  }, [highlightedId, messages]);

  // After every change of the list, the highlight or the channel: report reading on the next frame,
  // when the user can see it (not from a window hidden in the tray, minimized or unfocused).
  useEffect(() => {
    const frame = requestAnimationFrame(() => reporter.current?.check({ messages, atBottom: atBottom.current && isApplicationInFront() }));
    return () => cancelAnimationFrame(frame);
  }, [messages, highlightedId, channelId]);

  // And again, with the list on screen, when the application comes back to the front.
  useEffect(
    () =>
      onApplicationFrontChange(() => {
        if (isApplicationInFront()) reporter.current?.check({ messages: laidOut.current, atBottom: atBottom.current });
      }),
    [],
  );

  const loadOlder = useCallback(() => {
    const element = scroller.current;
    const state = useMessageStore.getState();
    if (!element || state.loading[channelId] || !state.hasMore[channelId] || !state.oldestId[channelId] || saved.current) return;
    saved.current = savePosition(element, messages, 'older');
    void loadOlderMessages(channelId).then((added) => {
      if (!added) saved.current = null;
    });
  }, [channelId, messages]);

  const loadNewer = useCallback(() => {
    const element = scroller.current;
    const state = useMessageStore.getState();
    if (!element || state.loading[channelId] || !state.hasNewer[channelId] || saved.current) return;
    saved.current = savePosition(element, messages, 'newer');
    void loadNewerMessages(channelId).then((added) => {
      if (!added) saved.current = null;
    });
  }, [channelId, messages]);

  const onScroll = () => {
    const element = scroller.current;
    if (!element) return;
    // The end of a stretch read further back is not the channel's end: the next newer page follows.
    const endOfLoaded = isAtBottom(element);
    if (followFrom.current !== null) {
      if (!endOfLoaded && element.scrollTop >= followFrom.current) {
        followFrom.current = element.scrollTop;
        return;
      }
      followFrom.current = null;
    }
    const bottom = endOfLoaded && !useMessageStore.getState().hasNewer[channelId];
    atBottom.current = bottom;
    useReadStateStore.getState().setViewportState(channelId, bottom);
    if (endOfLoaded && !bottom) {
      reporter.current?.check({ messages, atBottom: true, scrolled: true });
      loadNewer();
    }
    if (bottom) {
      seenNewest.current = messages.length > 0 ? messages[messages.length - 1].id : null;
      if (showNewBar) setShowNewBar(false);
      reporter.current?.check({ messages, atBottom: true, scrolled: true });
    }
    if (element.scrollTop < TOP_THRESHOLD_PX) loadOlder();
  };

  const unreadIds = useMemo(() => new Set([unreadDividerId(messages, marker)].filter((id): id is string => id !== null)), [messages, marker]);
  const rows = useMemo(() => layoutRows(messages, unreadIds), [messages, unreadIds]);
  const flags = { canManageMessages, canReact, canManageReactions };

  return (
    <div className="timeline" role="region" aria-label={t('a11y.timeline')}>
      <div className="timeline-scroller" ref={scroller} onScroll={onScroll} data-channel-id={channelId} tabIndex={-1}>
        {hasMore && messages.length > 0 ? <LoadMoreBar loading={loading} onLoadMore={loadOlder} /> : null}
        {messages.length === 0 && loading ? (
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
        ) : messages.length === 0 && loadFailed ? (
          <div className="timeline-empty is-error" role="alert">
            <h2 className="timeline-empty__title">{t('chat.timeline.loadFailed')}</h2>
            <Button variant="primary" size="s" onClick={() => setAttempt((value) => value + 1)}>
              {t('common.retry')}
            </Button>
          </div>
        ) : messages.length === 0 ? (
          <div className="timeline-empty">
            <span className="ui-kicker timeline-empty__kicker">{t('chat.empty.kicker')}</span>
            <h2 className="timeline-empty__title">{t('chat.empty.title')}</h2>
            <p className="timeline-empty__body">{t('chat.empty.body')}</p>
          </div>
        ) : (
          <div className="timeline-list" ref={listRef} role="log" aria-live="off">
            {rows.map((row) => (
              <div key={row.message.id} className="timeline-item">
                {row.dayDivider ? <DayDivider iso={row.message.createdAt} /> : null}
                {row.unreadDivider ? (
                  <div className="timeline-unread-divider" role="separator">
                    <span>{t('chat.unreadDivider')}</span>
                  </div>
                ) : null}
                <MessageRow
                  message={row.message}
                  showHeader={row.showHeader}
                  isHighlighted={row.message.id === highlightedId}
                  isUnreadRecent={isRecentUnread(row.message, marker)}
                  serverId={serverId}
                  currentUserId={currentUserId}
                  onPinChanged={onPinChanged}
                  onView={setViewer}
                  {...flags}
                />
              </div>
            ))}
          </div>
        )}
      </div>
      {showNewBar || hasNewer ? (
        <button
          type="button"
          className="timeline-new-bar"
          onClick={() => {
            setShowNewBar(false);
            // Newer messages than the loaded ones: the newest page comes instead.
            if (useMessageStore.getState().hasNewer[channelId]) setAttempt((value) => value + 1);
            else scrollToBottom(true);
          }}
        >
          <span>{t('chat.timeline.newMessagesBar')}</span>
          <strong>{t('chat.timeline.jumpToPresent')} ↓</strong>
        </button>
      ) : null}
      <MediaViewer item={viewer} onClose={() => setViewer(null)} />
    </div>
  );
}
