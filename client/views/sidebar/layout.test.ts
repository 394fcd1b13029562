import { describe, expect, it } from 'vitest';
import type { CategoryRecord, ChannelRecord } from '../../api/types';
import { buildTree, endTarget, moveLayoutItem, UNPLACED_POSITION, type LayoutItem, type LayoutTarget } from './layout';
import { categoryRecord, channelRecord } from '../../test/records';

const cat = (id: string, position: number): CategoryRecord => categoryRecord(id, 's1', id, position);
const ch = (
  id: string,
  categoryId: string | null,
  position: number,
  type: ChannelRecord['type'] = 'text',
): ChannelRecord => channelRecord(id, 's1', { type, categoryId, position });

// Top level: loose(0) A(1) B(2); A holds a1 a2 a3, B holds b1.
const categories = [cat('B', 2), cat('A', 1)];
const channels = [ch('a2', 'A', 1), ch('a1', 'A', 0), ch('a3', 'A', 2), ch('b1', 'B', 0), ch('loose', null, 0)];

/** The tree as ids: top-level entries, categories with their channels. */
function shape(layout: { categories: CategoryRecord[]; channels: ChannelRecord[] }): string[] {
  return buildTree(layout.categories, layout.channels).map((entry) =>
    entry.kind === 'channel' ? entry.channel.id : `${entry.category.id}[${entry.channels.map((c) => c.id).join(' ')}]`,
  );
}

describe('channel tree', () => {
  it('orders by position, ties by id, and keeps channels of unknown categories at the top level', () => {
    const tree = buildTree([cat('k2', 0), cat('k1', 0)], [ch('x', 'gone', 0), ch('c2', 'k1', 3), ch('c1', 'k1', 3)]);
    expect(
      shape({
        categories: [cat('k2', 0), cat('k1', 0)],
        channels: [ch('x', 'gone', 0), ch('c2', 'k1', 3), ch('c1', 'k1', 3)],
      }),
    ).toEqual(['k1[c1 c2]', 'k2[]', 'x']);
    expect(tree).toHaveLength(3);
  });
});

describe('layout move', () => {
  const cases: { name: string; item: LayoutItem; target: LayoutTarget; expected: string[] | null }[] = [
    {
      name: 'a channel one slot down in its own category stays',
      item: { kind: 'channel', id: 'a1' },
      target: { scope: 'category', categoryId: 'A', index: 1 },
      expected: ['loose', 'A[a1 a2 a3]', 'B[b1]'],
    },
    {
      name: 'a channel two slots down passes one neighbour',
      item: { kind: 'channel', id: 'a1' },
      target: { scope: 'category', categoryId: 'A', index: 2 },
      expected: ['loose', 'A[a2 a1 a3]', 'B[b1]'],
    },
    {
      name: 'a channel to the end of its category',
      item: { kind: 'channel', id: 'a1' },
      target: { scope: 'category', categoryId: 'A', index: 3 },
      expected: ['loose', 'A[a2 a3 a1]', 'B[b1]'],
    },
    {
      name: 'a channel into another category',
      item: { kind: 'channel', id: 'a3' },
      target: { scope: 'category', categoryId: 'B', index: 0 },
      expected: ['loose', 'A[a1 a2]', 'B[a3 b1]'],
    },
    {
      name: 'a channel to the top level',
      item: { kind: 'channel', id: 'b1' },
      target: { scope: 'top-level', index: 1 },
      expected: ['loose', 'b1', 'A[a1 a2 a3]', 'B[]'],
    },
    {
      name: 'a loose channel into a category',
      item: { kind: 'channel', id: 'loose' },
      target: { scope: 'category', categoryId: 'B', index: 1 },
      expected: ['A[a1 a2 a3]', 'B[b1 loose]'],
    },
    {
      name: 'a category to the end of the top level',
      item: { kind: 'category', id: 'A' },
      target: { scope: 'top-level', index: 3 },
      expected: ['loose', 'B[b1]', 'A[a1 a2 a3]'],
    },
    {
      name: 'an index past the end is clamped',
      item: { kind: 'channel', id: 'loose' },
      target: { scope: 'top-level', index: 99 },
      expected: ['A[a1 a2 a3]', 'B[b1]', 'loose'],
    },
    {
      name: 'a negative index is clamped',
      item: { kind: 'category', id: 'B' },
      target: { scope: 'top-level', index: -4 },
      expected: ['B[b1]', 'loose', 'A[a1 a2 a3]'],
    },
    {
      name: 'a category cannot go into a category',
      item: { kind: 'category', id: 'B' },
      target: { scope: 'category', categoryId: 'A', index: 0 },
      expected: null,
    },
    {
      name: 'an unknown item cancels',
      item: { kind: 'channel', id: 'nope' },
      target: { scope: 'top-level', index: 0 },
      expected: null,
    },
    {
      name: 'an unknown target category cancels',
      item: { kind: 'channel', id: 'a1' },
      target: { scope: 'category', categoryId: 'nope', index: 0 },
      expected: null,
    },
  ];
  it.each(cases)('$name', ({ item, target, expected }) => {
    const layout = moveLayoutItem(categories, channels, item, target);
    if (expected === null) expect(layout).toBeNull();
    else expect(shape(layout!)).toEqual(expected);
  });

  it('renumbers every list from 0 and clears the category of top-level channels', () => {
    const layout = moveLayoutItem(
      categories,
      channels,
      { kind: 'channel', id: 'b1' },
      { scope: 'top-level', index: 0 },
    )!;
    expect({
      categories: layout.categories.map(({ id, position }) => ({ id, position })),
      channels: layout.channels.map(({ id, categoryId, position }) => ({ id, categoryId, position })),
    }).toEqual({
      categories: [
        { id: 'A', position: 2 },
        { id: 'B', position: 3 },
      ],
      channels: [
        { id: 'b1', categoryId: null, position: 0 },
        { id: 'loose', categoryId: null, position: 1 },
        { id: 'a1', categoryId: 'A', position: 0 },
        { id: 'a2', categoryId: 'A', position: 1 },
        { id: 'a3', categoryId: 'A', position: 2 },
      ],
    });
  });

  it('keeps the records whose place did not change', () => {
    const layout = moveLayoutItem(
      categories,
      channels,
      { kind: 'channel', id: 'a1' },
      { scope: 'category', categoryId: 'A', index: 1 },
    )!;
    for (const channel of layout.channels) expect(channels).toContain(channel);
    for (const category of layout.categories) expect(categories).toContain(category);
  });

  it('places a new channel waiting at the end of a category on its last position', () => {
    const target = endTarget(categories, channels, 'A');
    const withNew = [...channels, ch('fresh', 'A', UNPLACED_POSITION)];
    const layout = moveLayoutItem(categories, withNew, { kind: 'channel', id: 'fresh' }, target)!;
    expect(layout.channels.find((c) => c.id === 'fresh')).toMatchObject({ categoryId: 'A', position: 3 });
    expect(shape(layout)).toEqual(['loose', 'A[a1 a2 a3 fresh]', 'B[b1]']);
  });

  it('places a new category at the end of the top level', () => {
    const target = endTarget(categories, channels, null);
    const layout = moveLayoutItem(
      [...categories, cat('C', UNPLACED_POSITION)],
      channels,
      { kind: 'category', id: 'C' },
      target,
    )!;
    expect(layout.categories.find((c) => c.id === 'C')?.position).toBe(3);
  });
});
