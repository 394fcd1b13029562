// The quick switcher's list: one entry per server, per visible text or voice channel of a loaded
// server and per conversation, and the ranking of those entries against what the user typed.
import type { ChannelRecord, ChannelType, ConversationSummary, ServerRecord } from '../../api/types';
import type { TranslationParams } from '../../i18n';
import { sortConversations } from '../../stores/conversationStore';

export type SwitcherEntry =
  | { kind: 'server'; id: string; name: string; iconUrl: string | null }
  | { kind: 'channel'; id: string; name: string; serverId: string; serverName: string; channelType: ChannelType }
  | { kind: 'conversation'; id: string; name: string; detail: string };

/** How many rows the switcher shows at most. */
export const SWITCHER_LIMIT = 30;

type Translate = (key: string, params?: TranslationParams) => string;

function canSee(channel: ChannelRecord): boolean {
  const permissions = channel.effectivePermissions ?? [];
  return permissions.includes('ViewChannel') || permissions.includes('Administrator');
}

/** A conversation's name: its own, else the other members' names, else "Untitled conversation". */
export function conversationName(
  conversation: ConversationSummary,
  currentUserId: string | null,
  t: Translate,
): string {
  const own = conversation.name?.trim();
  if (own) return own;
  const others = (conversation.members ?? [])
    .filter((member) => member.userId !== currentUserId)
    .map((member) => member.displayName?.trim() || member.username?.trim() || '')
    .filter(Boolean);
  return others.length > 0 ? others.join(', ') : t('quickSwitcher.unknown');
}

export interface EntrySources {
  servers: readonly ServerRecord[];
  channels: Readonly<Record<string, readonly ChannelRecord[] | undefined>>;
  conversations: readonly ConversationSummary[];
  currentUserId: string | null;
}

/**
 * The entries in their listing order: each server in store order followed by its text and voice
 * channels the user may see, then the conversations as the inbox orders them (newest first).
 */
export function buildSwitcherEntries(sources: EntrySources, t: Translate): SwitcherEntry[] {
  const entries: SwitcherEntry[] = [];
  for (const server of sources.servers) {
    entries.push({ kind: 'server', id: server.id, name: server.name, iconUrl: server.iconUrl ?? null });
    for (const channel of sources.channels[server.id] ?? []) {
      if (channel.type !== 'text' && channel.type !== 'voice') continue;
      if (!canSee(channel)) continue;
      entries.push({
        kind: 'channel',
        id: channel.id,
        name: channel.name,
        serverId: server.id,
        serverName: server.name,
        channelType: channel.type,
      });
    }
  }
  for (const conversation of sortConversations(sources.conversations)) {
    const detail =
      conversation.type === 'group'
        ? t('quickSwitcher.groupDmDetail', { count: (conversation.members ?? []).length })
        : t('quickSwitcher.directDmDetail');
    entries.push({
      kind: 'conversation',
      id: conversation.id,
      name: conversationName(conversation, sources.currentUserId, t),
      detail,
    });
  }
  return entries;
}

/**
 * How well a name matches the query (both already folded): 1000 when equal, 500 when the name
 * starts with it, 200 minus the position when it stands further in, −1 when it is absent.
 */
export function matchScore(name: string, query: string): number {
  if (name === query) return 1000;
  if (name.startsWith(query)) return 500;
  const index = name.indexOf(query);
  return index < 0 ? -1 : 200 - index;
}

/**
 * The rows for a query: without one, the first entries in listing order; with one, the entries
 * whose name contains it (a match later than position 200 no longer counts), best first, ties in
 * listing order. `fold` brings both to the form search compares (see `foldForSearch`).
 */
export function rankSwitcherEntries(
  entries: readonly SwitcherEntry[],
  rawQuery: string,
  fold: (text: string) => string,
): SwitcherEntry[] {
  const query = fold(rawQuery.trim());
  if (query === '') return entries.slice(0, SWITCHER_LIMIT);
  return entries
    .map((entry, index) => ({ entry, index, score: matchScore(fold(entry.name), query) }))
    .filter((scored) => scored.score >= 0)
    .sort((a, b) => b.score - a.score || a.index - b.index)
    .slice(0, SWITCHER_LIMIT)
    .map((scored) => scored.entry);
}

/** The highlighted row after a move: arrows wrap around; an empty list has none. */
export function movedHighlight(current: number, count: number, step: 1 | -1): number {
  if (count === 0) return 0;
  return (((current + step) % count) + count) % count;
}
