import { describe, expect, it } from 'vitest';
import type { ChannelMessage, Poll, ReactionRecord } from '../../api/types';
import { parseContent, trimAddress } from './content';
import { channelMessageRecord } from '../../test/records';
import { detailsGates, layoutRows, pollRows, trayGates } from './timelineModel';

function message(id: string, authorId: string, createdAt: string): ChannelMessage {
  return channelMessageRecord(id, {
    channelId: 'c',
    authorId,
    authorDisplayName: authorId,
    authorUsername: authorId,
    content: id,
    createdAt,
  });
}

describe('message text', () => {
  it.each([
    ['see (https://a.test/x).', ['see (', { link: 'https://a.test/x' }, ').']],
    ['wiki https://w.test/A_(b)) end', ['wiki ', { link: 'https://w.test/A_(b)' }, ') end']],
    ['HTTPS://Up.test/p?q=1!?', [{ link: 'HTTPS://Up.test/p?q=1' }, '!?']],
    ['no ftp://x.test here', ['no ftp://x.test here']],
    ['hi @everyone and @HERE!', ['hi ', { broadcast: '@everyone' }, ' and ', { broadcast: '@HERE' }, '!']],
    ['mail a@everyone or @everyones', ['mail a@everyone or @everyones']],
    [
      '<@11111111-2222-3333-4444-555555555555> and <@&aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee>',
      [{ user: '11111111-2222-3333-4444-555555555555' }, ' and ', { role: 'aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee' }],
    ],
    ['<@short> stays text', ['<@short> stays text']],
  ])('%s', (content, expected) => {
    const simplified = parseContent(content).map((segment) =>
      segment.kind === 'text'
        ? segment.text
        : segment.kind === 'link'
          ? { link: segment.url }
          : segment.kind === 'broadcast'
            ? { broadcast: segment.text }
            : segment.kind === 'user'
              ? { user: segment.userId }
              : { role: segment.roleId },
    );
    expect(simplified).toEqual(expected);
  });

  it('trims sentence punctuation repeatedly and only unbalanced closing parentheses', () => {
    expect(trimAddress('https://a.test/x).,')).toBe('https://a.test/x');
    expect(trimAddress('https://a.test/(x)')).toBe('https://a.test/(x)');
  });
});

describe('rows', () => {
  it('groups an author within 300 seconds, starts a run after 301 seconds, at another author and at a new day', () => {
    const rows = layoutRows(
      [
        message('a', 'u1', '2026-03-01T10:00:00'),
        message('b', 'u1', '2026-03-01T10:05:00'),
        message('c', 'u1', '2026-03-01T10:10:01'),
        message('d', 'u2', '2026-03-01T10:10:30'),
        message('e', 'u2', '2026-03-02T00:01:00'),
        message('f', 'u2', '2026-03-02T00:02:00'),
      ],
      new Set(['f']),
    );
    expect(rows.map((row) => [row.message.id, row.showHeader, row.dayDivider, row.unreadDivider])).toEqual([
      ['a', true, true, false],
      ['b', false, false, false],
      ['c', true, false, false],
      ['d', true, false, false],
      ['e', true, true, false],
      ['f', true, false, true],
    ]);
  });
});

describe('polls', () => {
  const poll = (counts: number[], isClosed: boolean): Poll => ({
    question: 'q',
    options: counts.map((voteCount, index) => ({
      id: `o${index}`,
      label: `O${index}`,
      voteCount,
      votedByCurrentUser: false,
    })),
    multipleChoice: false,
    closesAt: null,
    isClosed,
    totalVoters: counts.reduce((a, b) => a + b, 0),
  });

  it('shares are whole percentages and only a closed poll has leaders', () => {
    expect(pollRows(poll([3, 1], false)).map((row) => [row.percent, row.leading])).toEqual([
      [75, false],
      [25, false],
    ]);
    expect(pollRows(poll([2, 2, 1], true)).map((row) => row.leading)).toEqual([true, true, false]);
    expect(pollRows(poll([0, 0], true)).map((row) => [row.percent, row.leading])).toEqual([
      [0, false],
      [0, false],
    ]);
  });
});

describe('reaction gates', () => {
  const shown: ReactionRecord = {
    key: '👍',
    kind: 'unicode',
    unicodeEmoji: '👍',
    count: 2,
    reactedByCurrentUser: false,
  };
  const gone: ReactionRecord = {
    key: '🔥',
    kind: 'unicode',
    unicodeEmoji: '🔥',
    count: 0,
    reactedByCurrentUser: false,
  };

  it.each([
    // reactions, canReact, inline add when empty -> visible count, add button, tray, pills enabled
    [[], true, true, 0, true, true, true],
    [[], true, false, 0, false, false, true],
    [[gone], true, false, 0, false, false, true],
    [[shown, gone], true, false, 1, true, true, true],
    [[shown], false, true, 1, false, true, false],
    [[], false, true, 0, false, false, false],
  ])('%j canReact=%s inline=%s', (reactions, canReact, inline, visible, add, tray, enabled) => {
    const gates = trayGates(reactions as ReactionRecord[], canReact, inline);
    expect([gates.visible.length, gates.showAddButton, gates.showTray, gates.pillsEnabled]).toEqual([
      visible,
      add,
      tray,
      enabled,
    ]);
  });

  it.each([
    ['channel', false, false, { removeOwn: false, clearAll: false, removeOthers: false }],
    ['channel', true, true, { removeOwn: true, clearAll: true, removeOthers: true }],
    ['conversation', true, true, { removeOwn: true, clearAll: true, removeOthers: false }],
    ['conversation', false, true, { removeOwn: true, clearAll: false, removeOthers: false }],
  ] as const)('details in a %s, managing=%s, reacted=%s', (scope, canManageReactions, reactedByMe, expected) => {
    expect(detailsGates({ scope, canManageReactions, reactedByMe })).toEqual(expected);
  });
});
