// The channel tree of a server: ordering, the tree the sidebar draws, and the layout move that
// reordering and creation apply before saving the whole layout.
import type { CategoryRecord, ChannelRecord } from '../../api/types';
import { compareText } from '../../i18n';

export type LayoutItem = { kind: 'category'; id: string } | { kind: 'channel'; id: string };

export type LayoutTarget =
  { scope: 'top-level'; index: number } | { scope: 'category'; categoryId: string; index: number };

export type TopLevelEntry =
  | { kind: 'category'; category: CategoryRecord; channels: ChannelRecord[] }
  | { kind: 'channel'; channel: ChannelRecord };

export interface Layout {
  categories: CategoryRecord[];
  channels: ChannelRecord[];
}

/** Position at which a freshly created item waits until the layout move places it. */
export const UNPLACED_POSITION = Number.MAX_SAFE_INTEGER;

/** `position` ascending, ties by `id` in the interface collation. */
export function byPosition(a: { id: string; position: number }, b: { id: string; position: number }): number {
  if (a.position !== b.position) return a.position < b.position ? -1 : 1;
  return compareText(a.id, b.id);
}

function entryId(entry: TopLevelEntry): string {
  return entry.kind === 'category' ? entry.category.id : entry.channel.id;
}

function entryPosition(entry: TopLevelEntry): number {
  return entry.kind === 'category' ? entry.category.position : entry.channel.position;
}

/**
 * The tree: categories together with the channels outside any category, each category holding its
 * channels, every list in position order. A channel whose category is unknown stands at the top
 * level, so it never disappears from the list.
 */
export function buildTree(categories: readonly CategoryRecord[], channels: readonly ChannelRecord[]): TopLevelEntry[] {
  const known = new Set(categories.map((category) => category.id));
  const byCategory = new Map<string, ChannelRecord[]>();
  const top: TopLevelEntry[] = [];
  for (const channel of channels) {
    if (channel.categoryId !== null && known.has(channel.categoryId)) {
      const list = byCategory.get(channel.categoryId) ?? [];
      list.push(channel);
      byCategory.set(channel.categoryId, list);
    } else {
      top.push({ kind: 'channel', channel });
    }
  }
  for (const category of categories) {
    top.push({ kind: 'category', category, channels: (byCategory.get(category.id) ?? []).sort(byPosition) });
  }
  return top.sort((a, b) =>
    byPosition({ id: entryId(a), position: entryPosition(a) }, { id: entryId(b), position: entryPosition(b) }),
  );
}

function clamp(value: number, low: number, high: number): number {
  return Math.min(Math.max(Math.trunc(Number.isFinite(value) ? value : high), low), high);
}

/**
 * Moves one item to a target slot and renumbers every list. Returns null when the move cannot be
 * made: an unknown item or category, or a category aimed into a category. Records whose place did
 * not change are kept as they were; changed ones are new objects.
 */
export function moveLayoutItem(
  categories: readonly CategoryRecord[],
  channels: readonly ChannelRecord[],
  item: LayoutItem,
  target: LayoutTarget,
): Layout | null {
  const tree = buildTree(categories, channels);
  const top: TopLevelEntry[] = tree.slice();
  const lists = new Map<string, ChannelRecord[]>();
  for (const entry of tree) if (entry.kind === 'category') lists.set(entry.category.id, entry.channels.slice());

  if (item.kind === 'category' && target.scope === 'category') return null;
  if (target.scope === 'category' && !lists.has(target.categoryId)) return null;

  // Take the item out of its list, remembering where it stood.
  let moved: TopLevelEntry | null = null;
  let fromList: string | null = null; // 'top' or a category id
  let fromIndex: number;
  if (item.kind === 'category') {
    fromIndex = top.findIndex((entry) => entry.kind === 'category' && entry.category.id === item.id);
    if (fromIndex === -1) return null;
    moved = top.splice(fromIndex, 1)[0];
    fromList = 'top';
  } else {
    fromIndex = top.findIndex((entry) => entry.kind === 'channel' && entry.channel.id === item.id);
    if (fromIndex !== -1) {
      moved = top.splice(fromIndex, 1)[0];
      fromList = 'top';
    } else {
      for (const [categoryId, list] of lists) {
        const index = list.findIndex((channel) => channel.id === item.id);
        if (index !== -1) {
          moved = { kind: 'channel', channel: list.splice(index, 1)[0] };
          fromList = categoryId;
          fromIndex = index;
          break;
        }
      }
    }
    if (moved === null) return null;
  }

  // Put it in at the target; an index past the item's old place shifts by the removed slot.
  if (target.scope === 'top-level') {
    let index = target.index;
    if (fromList === 'top' && fromIndex < index) index -= 1;
    index = clamp(index, 0, top.length);
    top.splice(index, 0, moved);
  } else {
    const list = lists.get(target.categoryId)!;
    let index = target.index;
    if (fromList === target.categoryId && fromIndex < index) index -= 1;
    index = clamp(index, 0, list.length);
    if (moved.kind !== 'channel') return null;
    list.splice(index, 0, moved.channel);
  }

  // Renumber: top-level entries by their index (channels there leave any category), and each
  // category's channels by their index inside it.
  const nextCategories: CategoryRecord[] = [];
  const nextChannels: ChannelRecord[] = [];
  const placeChannel = (channel: ChannelRecord, categoryId: string | null, position: number) =>
    nextChannels.push(
      channel.position === position && channel.categoryId === categoryId
        ? channel
        : { ...channel, categoryId, position },
    );
  top.forEach((entry, index) => {
    if (entry.kind === 'channel') {
      placeChannel(entry.channel, null, index);
    } else {
      const category = entry.category;
      nextCategories.push(category.position === index ? category : { ...category, position: index });
      lists.get(category.id)!.forEach((channel, position) => placeChannel(channel, category.id, position));
    }
  });
  return { categories: nextCategories, channels: nextChannels };
}

/** The slot at the end of the top level, or of a category. */
export function endTarget(
  categories: readonly CategoryRecord[],
  channels: readonly ChannelRecord[],
  categoryId: string | null,
): LayoutTarget {
  const tree = buildTree(categories, channels);
  if (categoryId === null) return { scope: 'top-level', index: tree.length };
  const entry = tree.find((candidate) => candidate.kind === 'category' && candidate.category.id === categoryId);
  return { scope: 'category', categoryId, index: entry && entry.kind === 'category' ? entry.channels.length : 0 };
}
