// The virtualised message list shared by channel, thread and conversation timelines: only the rows
// near the viewport are in the page, so an append costs the same at ten rows or ten thousand. It
// keeps the reader's place when older pages come in front (or the oldest are dropped), follows the
// end while the reader is there (new messages, the user's own message, rows that grow later such as
// an image or a link preview), and brings a jumped-to message to the middle of the view.
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useImperativeHandle,
  useLayoutEffect,
  useMemo,
  useRef,
  type ReactNode,
  type Ref,
} from 'react';
import { Virtuoso, type ItemProps, type ListProps, type ScrollerProps, type VirtuosoHandle } from 'react-virtuoso';
import { useTranslation } from '../../i18n';
import { isAtBottom, layoutRows, type RowLayout } from './timelineModel';
import { DayDivider } from './timelineParts';
import type { TimelineMessage } from './messageScope';

export interface MessageListHandle {
  /** Brings the view to the newest message and follows the end again. */
  scrollToEnd(): void;
  /** Older messages were asked for: the row in view keeps its place on screen when they come in. */
  keepPlace(): void;
  /** The older messages did not come (nothing more, or a failure). */
  forgetPlace(): void;
}

export interface MessageListProps<M extends TimelineMessage> {
  messages: readonly M[];
  /** The message with the "New" divider in front, if any. */
  unreadDividerId?: string | null;
  /** A jumped-to message: brought to the middle of the view once it is in the list. */
  highlightedId?: string | null;
  /** The highlighted message is in view. */
  onHighlightShown?: (messageId: string) => void;
  /** The user's own new message brings the view to the end wherever it was. */
  currentUserId: string | null;
  /** Above the first message: the load-more bar or the conversation's lead block. */
  header?: ReactNode;
  /** Attributes of the scrolling element (`data-channel-id`, `data-conversation-id`). */
  scrollerAttributes?: Record<string, string>;
  renderRow: (row: RowLayout<M>) => ReactNode;
  /** After every scroll: the element and whether it shows the end of the loaded messages. */
  onScroll?: (element: HTMLElement, atEnd: boolean) => void;
  /** A newer message came while the reader was away from the end, so the view stayed where it was. */
  onNewerUnseen?: () => void;
  /**
   * Whether newer messages that came now are followed when the reader is at the end; false for a
   * newer page read in after reading back, which keeps the reader's place instead.
   */
  followsNewer?: () => boolean;
  handle?: Ref<MessageListHandle>;
}

/** Large enough that pages put in front never take the first index below zero. */
const INDEX_BASE = 1_000_000_000;
/** Frames spent at most on bringing a jumped-to row to the middle while rows are measured. */
const CENTRE_FRAMES = 12;
const CENTRE_TOLERANCE_PX = 4;
/** Frames spent at most on reaching the end while new rows are measured. */
const FOLLOW_FRAMES = 30;

interface IndexState {
  ids: readonly string[];
  positions: Map<string, number>;
  base: number;
  /** Raised when the list was replaced rather than extended: the virtual list starts anew. */
  epoch: number;
}

/**
 * The index of the first message in the virtual list: lowered by the messages put in front, raised
 * by the oldest dropped, so every message keeps its index while the list changes at both ends.
 */
function nextIndexState(previous: IndexState | null, ids: readonly string[]): IndexState {
  const positions = new Map(ids.map((id, index) => [id, index]));
  if (!previous) return { ids, positions, base: INDEX_BASE, epoch: 0 };
  if (previous.ids.length === 0 || ids.length === 0) {
    return {
      ids,
      positions,
      base: INDEX_BASE,
      epoch: previous.ids.length === ids.length ? previous.epoch : previous.epoch + 1,
    };
  }
  if (previous.ids[0] === ids[0]) return { ids, positions, base: previous.base, epoch: previous.epoch };
  const added = positions.get(previous.ids[0]);
  if (added !== undefined) return { ids, positions, base: previous.base - added, epoch: previous.epoch };
  const dropped = previous.positions.get(ids[0]);
  if (dropped !== undefined) return { ids, positions, base: previous.base + dropped, epoch: previous.epoch };
  return { ids, positions, base: INDEX_BASE, epoch: previous.epoch + 1 };
}

interface Anchor {
  id: string;
  offset: number;
}

/** The first message row whose bottom is inside the view, and its distance from the view's top. */
function firstRowInView(element: HTMLElement): Anchor | null {
  const top = element.getBoundingClientRect().top;
  for (const row of element.querySelectorAll<HTMLElement>('.message-row[data-message-id]')) {
    const box = row.getBoundingClientRect();
    if (box.bottom > top + 1) return { id: row.dataset.messageId ?? '', offset: box.top - top };
  }
  return null;
}

/** The block above the first message; read through a React context so a new one renders in place. */
const HeaderContent = createContext<ReactNode>(null);

interface ListContext {
  attributes: Record<string, string>;
  headRef: (element: HTMLDivElement | null) => void;
}

function Scroller({ context, style, children, ref, ...rest }: ScrollerProps & { context: ListContext }) {
  return (
    <div {...rest} {...context.attributes} ref={ref} style={style} className="timeline-scroller" tabIndex={0}>
      {children}
    </div>
  );
}

function List({ style, children, ref, context: _context, ...rest }: ListProps & { context: ListContext }) {
  return (
    <div {...rest} ref={ref} style={style} className="timeline-list" role="log" aria-live="off">
      {children}
    </div>
  );
}

function Item({
  children,
  style,
  item: _item,
  context: _context,
  ...rest
}: ItemProps<unknown> & { context: ListContext }) {
  return (
    <div {...rest} style={style} className="timeline-item">
      {children}
    </div>
  );
}

function Header({ context }: { context: ListContext }) {
  return (
    <div className="timeline-list__head" ref={context.headRef}>
      {useContext(HeaderContent)}
    </div>
  );
}

function Footer() {
  return <div className="timeline-list__foot" />;
}

const COMPONENTS = { Scroller, List, Item, Header, Footer };
// Props handed to the virtual list keep their identity from render to render: a new object or
// function there makes it work out its items again.
const VIEWPORT_MARGIN = { top: 600, bottom: 600 };
const rowKey = (_: number, row: RowLayout<TimelineMessage>) => row.message.id;

function UnreadDivider() {
  const { t } = useTranslation();
  return (
    <div className="timeline-unread-divider" role="separator">
      <span>{t('chat.unreadDivider')}</span>
    </div>
  );
}

export function MessageList<M extends TimelineMessage>({
  messages,
  unreadDividerId = null,
  highlightedId = null,
  onHighlightShown,
  currentUserId,
  header,
  scrollerAttributes,
  renderRow,
  onScroll,
  onNewerUnseen,
  followsNewer,
  handle,
}: MessageListProps<M>) {
  const virtuoso = useRef<VirtuosoHandle>(null);
  const scroller = useRef<HTMLElement | null>(null);
  const rows = useMemo(
    () => layoutRows(messages, unreadDividerId ? new Set([unreadDividerId]) : new Set<string>()),
    [messages, unreadDividerId],
  );

  // Whether the reader is at the end, kept through the list's own scroll adjustments: only a
  // scroll that is not ours, while no follow is under way, changes it.
  const following = useRef(true);
  const indexState = useRef<IndexState | null>(null);
  const ids = useMemo(() => messages.map((message) => message.id), [messages]);
  // The row in view when older messages were asked for (updated while the reader scrolls on), put
  // back at its place once they are in front: the list itself keeps it roughly, the rest is made
  // up here once the rows above are measured.
  const placeAnchor = useRef<Anchor | null>(null);
  const restoring = useRef<Anchor | null>(null);
  const index = useMemo(() => {
    const previous = indexState.current;
    indexState.current = nextIndexState(previous, ids);
    if (
      previous &&
      placeAnchor.current &&
      indexState.current.epoch === previous.epoch &&
      indexState.current.base < previous.base
    ) {
      restoring.current = placeAnchor.current;
      placeAnchor.current = null;
    }
    return indexState.current;
  }, [ids]);

  const followFrames = useRef(0);
  const followFrame = useRef<number | null>(null);
  // A highlight counts only while its message is in this list (it may belong to another timeline).
  const highlightActive = useRef<string | null>(null);
  // The user's own new message ends the hold of a highlight on the view: the end is followed again.
  const releasedHighlight = useRef<string | null>(null);
  highlightActive.current =
    highlightedId !== null && highlightedId !== releasedHighlight.current && index.positions.has(highlightedId)
      ? highlightedId
      : null;

  const stickToEnd = useCallback(() => {
    const element = scroller.current;
    if (!element) return;
    followFrames.current = FOLLOW_FRAMES;
    element.scrollTop = element.scrollHeight;
    if (followFrame.current !== null) return;
    // Rows put at the end are measured over the next frames: stay at the end until the end holds
    // still for two frames.
    let still = 0;
    const step = () => {
      followFrame.current = null;
      const current = scroller.current;
      if (!current || !following.current) {
        followFrames.current = 0;
        return;
      }
      if (current.scrollHeight - current.scrollTop - current.clientHeight > 1) {
        current.scrollTop = current.scrollHeight;
        still = 0;
      } else still += 1;
      followFrames.current -= 1;
      if (still >= 2) followFrames.current = 0;
      if (followFrames.current > 0) followFrame.current = requestAnimationFrame(step);
    };
    followFrame.current = requestAnimationFrame(step);
  }, []);

  useEffect(
    () => () => {
      if (followFrame.current !== null) cancelAnimationFrame(followFrame.current);
    },
    [],
  );

  useImperativeHandle(
    handle,
    () => ({
      scrollToEnd: () => {
        following.current = true;
        stickToEnd();
      },
      keepPlace: () => {
        placeAnchor.current = scroller.current && !following.current ? firstRowInView(scroller.current) : null;
      },
      forgetPlace: () => {
        placeAnchor.current = null;
      },
    }),
    [stickToEnd],
  );

  useEffect(() => {
    const anchor = restoring.current;
    if (!anchor) return;
    let frames = 0;
    let frame = requestAnimationFrame(function restore() {
      frames += 1;
      const element = scroller.current;
      const row = element?.querySelector<HTMLElement>(`.message-row[data-message-id="${CSS.escape(anchor.id)}"]`);
      if (element && row && !following.current) {
        const drift = row.getBoundingClientRect().top - element.getBoundingClientRect().top - anchor.offset;
        if (Math.abs(drift) >= 0.5) element.scrollTop += drift;
      }
      if (frames < 4) frame = requestAnimationFrame(restore);
      else restoring.current = null;
    });
    return () => {
      cancelAnimationFrame(frame);
      restoring.current = null;
    };
  }, [index]);

  // A newer message: followed when the reader is at the end or wrote it, else announced.
  const newest = messages.length > 0 ? messages[messages.length - 1] : null;
  const seenNewest = useRef<string | null>(newest?.id ?? null);
  const seenEpoch = useRef(-1);
  useLayoutEffect(() => {
    const newestId = newest?.id ?? null;
    if (seenEpoch.current !== index.epoch) {
      // A new stretch (first page, a jump): the virtual list starts at its own place.
      seenEpoch.current = index.epoch;
      seenNewest.current = newestId;
      following.current = highlightActive.current === null;
      // The list places itself at the end over a few frames; its scrolls meanwhile are not the reader's.
      if (following.current) stickToEnd();
      return;
    }
    if (newestId === seenNewest.current) return;
    const previous = seenNewest.current;
    seenNewest.current = newestId;
    if (newest === null) return;
    // Only a message after the previous newest is new; a trimmed end is not.
    if (previous !== null && !index.positions.has(previous)) return;
    if (previous !== null && (index.positions.get(previous) ?? -1) > (index.positions.get(newest.id) ?? -1)) return;
    if (followsNewer && !followsNewer()) {
      // Rows put below a reader at the end of what was loaded: the reader is no longer at the end.
      following.current = false;
      return;
    }
    const own = currentUserId !== null && newest.authorId === currentUserId;
    if (own && highlightActive.current !== null) {
      releasedHighlight.current = highlightActive.current;
      highlightActive.current = null;
    }
    if (own) following.current = true;
    if (following.current && highlightActive.current === null) stickToEnd();
    else onNewerUnseen?.();
  }, [newest, index, currentUserId, stickToEnd, onNewerUnseen, followsNewer]);

  // Rows that grow after they were laid out, or a viewport that shrinks, keep a reader at the end;
  // scrolls while a follow is under way (the list's own adjustments) do not count as the reader
  // leaving the end.
  const onScrollRef = useRef(onScroll);
  onScrollRef.current = onScroll;
  const detach = useRef<(() => void) | null>(null);
  const attach = useCallback(
    (target: HTMLElement | Window | null) => {
      detach.current?.();
      detach.current = null;
      const element = target instanceof HTMLElement ? target : null;
      scroller.current = element;
      if (!element) return;
      const listener = () => {
        const atEnd = isAtBottom(element);
        if (atEnd) following.current = true;
        else if (followFrames.current <= 0 || highlightActive.current !== null) following.current = false;
        if (placeAnchor.current && !restoring.current)
          placeAnchor.current = following.current ? null : firstRowInView(element);
        onScrollRef.current?.(element, following.current);
      };
      element.addEventListener('scroll', listener, { passive: true });
      let resized: ResizeObserver | null = null;
      let watchedList: Element | null = null;
      if (typeof ResizeObserver !== 'undefined') {
        resized = new ResizeObserver(() => {
          if (following.current && highlightActive.current === null) stickToEnd();
        });
        resized.observe(element);
        // The item list holds the rows: its height changes when a row grows or one is added.
        watchedList = element.querySelector('[data-testid="virtuoso-item-list"]');
        if (watchedList) resized.observe(watchedList);
      }
      watchList.current = () => {
        const list = element.querySelector('[data-testid="virtuoso-item-list"]');
        if (!resized || !list || list === watchedList) return;
        if (watchedList) resized.unobserve(watchedList);
        watchedList = list;
        resized.observe(list);
      };
      detach.current = () => {
        element.removeEventListener('scroll', listener);
        resized?.disconnect();
        watchList.current = null;
      };
    },
    [stickToEnd],
  );
  const watchList = useRef<(() => void) | null>(null);
  useEffect(() => () => detach.current?.(), []);
  // The item list may appear after the scroller: watch it once it is there.
  useEffect(() => watchList.current?.());

  // The jumped-to message goes to the middle, measured again over a few frames while rows settle.
  const shownHighlight = useRef<string | null>(null);
  useEffect(() => {
    if (highlightedId === null) {
      shownHighlight.current = null;
      releasedHighlight.current = null;
      return;
    }
    if (shownHighlight.current === highlightedId) return;
    const at = index.positions.get(highlightedId);
    if (at === undefined) return;
    shownHighlight.current = highlightedId;
    following.current = false;
    followFrames.current = 0;
    virtuoso.current?.scrollToIndex({ index: at, align: 'center' });
    let frames = 0;
    let settled = 0;
    let frame = requestAnimationFrame(function centre() {
      frames += 1;
      if (releasedHighlight.current === highlightedId) {
        onHighlightShown?.(highlightedId);
        return;
      }
      const element = scroller.current;
      const row = element?.querySelector<HTMLElement>(`.message-row[data-message-id="${CSS.escape(highlightedId)}"]`);
      if (element && row) {
        const view = element.getBoundingClientRect();
        const box = row.getBoundingClientRect();
        // A row taller than the view shows its top.
        const offset =
          box.height >= view.height ? box.top - view.top : box.top + box.height / 2 - (view.top + view.height / 2);
        const room = offset > 0 ? element.scrollHeight - element.clientHeight - element.scrollTop : element.scrollTop;
        if (Math.abs(offset) > CENTRE_TOLERANCE_PX && room > CENTRE_TOLERANCE_PX) {
          element.scrollTop += offset;
          settled = 0;
        } else settled += 1;
      } else {
        virtuoso.current?.scrollToIndex({ index: index.positions.get(highlightedId) ?? at, align: 'center' });
        settled = 0;
      }
      if (settled >= 2 || frames >= CENTRE_FRAMES) {
        onHighlightShown?.(highlightedId);
        return;
      }
      frame = requestAnimationFrame(centre);
    });
    return () => cancelAnimationFrame(frame);
    // Once per highlight: the list changing meanwhile neither restarts nor extends it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [highlightedId, index]);

  // The block above the first message changes height ("Load more" becomes "Loading", or the lead
  // block replaces it after the last page): the rows below keep their place on screen.
  const headObserver = useRef<ResizeObserver | null>(null);
  const headRef = useCallback((element: HTMLDivElement | null) => {
    headObserver.current?.disconnect();
    headObserver.current = null;
    if (!element || typeof ResizeObserver === 'undefined') return;
    let height = element.getBoundingClientRect().height;
    const observer = new ResizeObserver(() => {
      const next = element.getBoundingClientRect().height;
      const change = next - height;
      height = next;
      const view = scroller.current;
      if (change !== 0 && view && !following.current) view.scrollTop += change;
    });
    observer.observe(element);
    headObserver.current = observer;
  }, []);
  useEffect(() => () => headObserver.current?.disconnect(), []);
  const context = useMemo<ListContext>(
    () => ({ attributes: scrollerAttributes ?? {}, headRef }),
    [scrollerAttributes, headRef],
  );
  // Read by the virtual list when it starts (a new channel or stretch), so kept from then on.
  const highlightAt = highlightedId !== null ? index.positions.get(highlightedId) : undefined;
  const initialAt = highlightAt ?? Math.max(0, rows.length - 1);
  const initialAlign = highlightAt !== undefined ? 'center' : 'end';
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const initial = useMemo(() => ({ index: initialAt, align: initialAlign }) as const, [index.epoch]);
  const itemContent = useCallback(
    (_: number, row: RowLayout<M>) => (
      <>
        {row.dayDivider ? <DayDivider iso={row.message.createdAt} /> : null}
        {row.unreadDivider ? <UnreadDivider /> : null}
        {renderRow(row)}
      </>
    ),
    [renderRow],
  );

  return (
    <HeaderContent.Provider value={header ?? null}>
      <Virtuoso<RowLayout<M>, ListContext>
        key={index.epoch}
        ref={virtuoso}
        data={rows}
        firstItemIndex={index.base}
        initialTopMostItemIndex={initial}
        computeItemKey={rowKey}
        context={context}
        components={COMPONENTS}
        scrollerRef={attach}
        increaseViewportBy={VIEWPORT_MARGIN}
        defaultItemHeight={56}
        itemContent={itemContent}
      />
    </HeaderContent.Provider>
  );
}
