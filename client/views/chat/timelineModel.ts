// The timeline's rules that need no screen: day dividers, author headers, sizes, poll shares,
// the scroll position after an older page, pin and search summaries, and the reaction gates.
import type { ChannelMessage, Poll, ReactionRecord } from '../../api/types';
import { showsAuthorHeader } from '../../stores/messageStore';

function localDayKey(iso: string): string | null {
  const time = Date.parse(iso);
  if (Number.isNaN(time)) return null;
  const date = new Date(time);
  return `${date.getFullYear()}-${date.getMonth()}-${date.getDate()}`;
}

/** Ids of the messages that open a new calendar day (local time); the first message always does. */
export function dayDividerIds(messages: readonly Pick<ChannelMessage, 'id' | 'createdAt'>[]): Set<string> {
  const ids = new Set<string>();
  let previous: string | null | undefined;
  for (const message of messages) {
    const day = localDayKey(message.createdAt);
    if (day !== null && day !== previous) ids.add(message.id);
    if (day !== null) previous = day;
  }
  return ids;
}

type RunMessage = Pick<ChannelMessage, 'id' | 'authorId' | 'createdAt'>;

export interface RowLayout<M extends RunMessage = ChannelMessage> {
  message: M;
  showHeader: boolean;
  dayDivider: boolean;
  unreadDivider: boolean;
}

/**
 * Each message with its dividers and whether it shows its author. A day divider also starts a new
 * run, so a row under a date never appears without its author.
 */
export function layoutRows<M extends RunMessage>(
  messages: readonly M[],
  unreadIds: ReadonlySet<string>,
): RowLayout<M>[] {
  const days = dayDividerIds(messages);
  // Runs depend only on authors and times, which every message kind carries.
  const runs = messages as unknown as readonly ChannelMessage[];
  return messages.map((message, index) => {
    const dayDivider = days.has(message.id);
    const unreadDivider = unreadIds.has(message.id);
    return {
      message,
      dayDivider,
      unreadDivider,
      showHeader: showsAuthorHeader(runs, index) || dayDivider || unreadDivider,
    };
  });
}

/** The viewport counts as at the bottom within this many pixels of its end. */
export const BOTTOM_THRESHOLD_PX = 120;
/** Older messages load within this many pixels of the top. */
export const TOP_THRESHOLD_PX = 100;

export function isAtBottom(element: { scrollHeight: number; scrollTop: number; clientHeight: number }): boolean {
  return element.scrollHeight - element.scrollTop - element.clientHeight < BOTTOM_THRESHOLD_PX;
}

export interface PollRow {
  id: string;
  label: string;
  voteCount: number;
  percent: number;
  voted: boolean;
  leading: boolean;
}

/** Each option's share of all votes (0 when nobody voted); in a closed poll the top options lead. */
export function pollRows(poll: Poll): PollRow[] {
  const total = poll.options.reduce((sum, option) => sum + Math.max(0, option.voteCount), 0);
  const top = Math.max(0, ...poll.options.map((option) => option.voteCount));
  return poll.options.map((option) => ({
    id: option.id,
    label: option.label,
    voteCount: option.voteCount,
    percent: total > 0 ? Math.round((option.voteCount * 100) / total) : 0,
    voted: option.votedByCurrentUser,
    leading: poll.isClosed && top > 0 && option.voteCount === top,
  }));
}

/** A message whose whole text is its preview's address shows only the preview. */
export function contentIsPreviewUrl(message: Pick<ChannelMessage, 'content' | 'linkPreview'>): boolean {
  return !!message.linkPreview && message.content.trim() === message.linkPreview.url;
}

/** A preview shown as the image itself (GIFs, direct image links) rather than as a card. */
export function isMediaEmbed(preview: ChannelMessage['linkPreview']): boolean {
  return !!preview?.imageUrl && (preview.siteName === 'KLIPY' || preview.url === preview.imageUrl);
}

export interface TrayGates {
  /** Pills shown (count above 0). */
  visible: ReactionRecord[];
  showAddButton: boolean;
  /** The tray renders at all. */
  showTray: boolean;
  pillsEnabled: boolean;
}

export function trayGates(
  reactions: readonly ReactionRecord[] | null | undefined,
  canReact: boolean,
  showInlineAddButtonWhenEmpty: boolean,
): TrayGates {
  const visible = (reactions ?? []).filter((reaction) => reaction.count > 0);
  const showAddButton = canReact && (showInlineAddButtonWhenEmpty || visible.length > 0);
  return { visible, showAddButton, showTray: visible.length > 0 || showAddButton, pillsEnabled: canReact };
}

/** Which removal controls the details dialog offers. */
export function detailsGates(input: {
  scope: 'channel' | 'conversation';
  canManageReactions: boolean;
  reactedByMe: boolean;
}) {
  return {
    removeOwn: input.reactedByMe,
    clearAll: input.canManageReactions,
    removeOthers: input.canManageReactions && input.scope === 'channel',
  };
}
