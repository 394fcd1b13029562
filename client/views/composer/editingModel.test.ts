// The editing model without a view: mention spans over edits, tokens, suggestion lists, slash
// commands, poll rules and GIF answers.
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { MemberRecord, RoleRecord } from '../../api/types';
import { fetchGifPage, GIF_PAGE_SIZE, GifRequestError, gifRequestUrl, parseGifPage } from './gif';
import {
  applyMention,
  decodeMentions,
  encodeMentions,
  findMentionQuery,
  labelsFrom,
  mentionSuggestions,
  shiftMentions,
  wrapSelection,
  type MentionSpan,
} from './mentionModel';
import { emptyPollForm, pollDraftFrom, pollProblem } from './poll';
import {
  applyCommand,
  commandSuggestions,
  commandUsage,
  findSlashContext,
  resolveCommand,
  type ComposerCommand,
} from './slashCommands';
import { memberRecord, roleRecord } from '../../test/records';

function member(
  userId: string,
  username: string,
  displayName: string,
  extra: Partial<MemberRecord> = {},
): MemberRecord {
  return memberRecord(userId, { username, displayName, ...extra });
}

function role(id: string, name: string, position: number, mentionable = true): RoleRecord {
  return roleRecord(id, name, position, { mentionable });
}

const members = [
  member('u-me', 'deniz', 'Deniz'),
  member('u-mert', 'mert', 'Mert Kaya'),
  member('u-ilk', 'ilker', 'İlker'),
  member('u-off', 'mira', 'Mira', { mentionsEnabled: false }),
  member('u-nick', 'john', 'John', { nickname: 'Mavi' }),
];
const roles = [
  role('r-every', '@everyone', 0),
  role('r-mod', 'Moderator', 3),
  role('r-mem', 'Member', 1),
  role('r-hidden', 'Muted', 2, false),
  role('r-admin', 'Admin', 3),
];
const labels = labelsFrom(members, roles, 'mention', 'role');

describe('mention tracking', () => {
  it('decodes tokens to labels with spans, unknown ids to the fallbacks, and encodes back', () => {
    const draft = decodeMentions('hi <@u-mert> and <@&r-mod>, also <@gone> <@&gone>', labels);
    expect(draft.value).toBe('hi @Mert Kaya and @Moderator, also @mention @role');
    expect(draft.mentions.map((m) => draft.value.slice(m.start, m.end))).toEqual([
      '@Mert Kaya',
      '@Moderator',
      '@mention',
      '@role',
    ]);
    expect(encodeMentions(draft.value, draft.mentions)).toBe('hi <@u-mert> and <@&r-mod>, also <@gone> <@&gone>');
  });

  it.each([
    ['typing before a mention moves it', 'x@Mert Kaya!', ['@Mert Kaya']],
    ['typing after a mention keeps it', '@Mert Kaya!!', ['@Mert Kaya']],
    ['deleting one character inside turns it into text', '@Mert Kya!', []],
    ['replacing the whole text drops it', 'other', []],
  ])('%s', (_name, next, kept) => {
    const spans: MentionSpan[] = [{ id: 'u-mert', type: 'user', label: 'Mert Kaya', start: 0, end: 10 }];
    const moved = shiftMentions('@Mert Kaya!', next, spans);
    expect(moved.map((m) => next.slice(m.start, m.end))).toEqual(kept);
    if (kept.length === 0) expect(encodeMentions(next, moved)).toBe(next);
  });

  it('skips spans that overlap an earlier one or run past the end when encoding', () => {
    const spans: MentionSpan[] = [
      { id: 'a', type: 'user', label: 'A', start: 0, end: 2 },
      { id: 'b', type: 'user', label: 'B', start: 1, end: 3 },
      { id: 'c', type: 'role', label: 'C', start: 4, end: 99 },
    ];
    expect(encodeMentions('@A x @C', spans)).toBe('<@a> x @C');
  });

  it.each([
    ['an "@" at the start', '@me', 3, { start: 0, query: 'me' }],
    ['an "@" after a space', 'hi @Mer', 7, { start: 3, query: 'Mer' }],
    ['an "@" after an opening bracket', '(@m', 3, { start: 1, query: 'm' }],
    ['a bare "@" (roles only)', 'hi @', 4, { start: 3, query: '' }],
    ['an e-mail address', 'mail a@b', 8, null],
    ['a space after the query', '@me ', 4, null],
    ['a hidden caret', '@me', -1, null],
  ])('suggestions for %s', (_name, value, caret, expected) => {
    expect(findMentionQuery(value, caret)).toEqual(expected);
  });

  it('applies a suggestion as "@label " with the caret after the space, keeping later spans', () => {
    const draft = decodeMentions('hi @me and <@&r-mod>', labels);
    const at = findMentionQuery(draft.value, 6)!;
    const next = applyMention(draft, at, { id: 'u-mert', kind: 'user', label: 'Mert Kaya' });
    expect(next.value).toBe('hi @Mert Kaya  and @Moderator');
    expect(next.caret).toBe(14);
    expect(encodeMentions(next.value, next.mentions)).toBe('hi <@u-mert>  and <@&r-mod>');
  });
});

describe('formatting shortcuts', () => {
  const bob: MentionSpan = { id: 'u-bob', type: 'user', label: 'Bob', start: 6, end: 10 };
  const ann: MentionSpan = { id: 'u-ann', type: 'user', label: 'Ann', start: 15, end: 19 };
  const draft = { value: 'hello @Bob and @Ann', mentions: [bob, ann] };
  const sent = (d: { value: string; mentions: MentionSpan[] }) => encodeMentions(d.value, d.mentions);

  it.each([
    // [start, end, mark, value, selection]
    [0, 5, '**', '**hello** @Bob and @Ann', [2, 7]],
    [8, 8, '**', 'hello **@Bob** and @Ann', [8, 12]],
    [3, 12, '_', 'hel_lo @Bob a_nd @Ann', [4, 13]],
    [19, 19, '**', 'hello @Bob and @Ann****', [21, 21]],
    [0, 19, '_', '_hello @Bob and @Ann_', [1, 20]],
  ] as const)('wraps %i..%i in %s keeping mentions whole', (start, end, mark, value, selection) => {
    const next = wrapSelection(draft, start, end, mark);
    expect(next.value).toBe(value);
    expect(next.selection).toEqual(selection);
    expect(sent(next)).toBe(value.replace('@Bob', '<@u-bob>').replace('@Ann', '<@u-ann>'));
  });

  it('takes the mark away again when pressed a second time', () => {
    const once = wrapSelection(draft, 6, 10, '**');
    const twice = wrapSelection(once, ...once.selection, '**');
    expect(twice).toEqual({ ...draft, selection: [6, 10] });
  });
});

describe('mention suggestions', () => {
  const source = { members, roles, meId: 'u-me', language: 'en' as const };
  const names = (query: string, language: 'en' | 'tr' = 'en') =>
    mentionSuggestions(query, { ...source, language }).map((s) => `${s.kind}:${s.label}`);

  it.each([
    [
      'an empty query lists mentionable roles only, by position then name',
      '',
      ['role:Admin', 'role:Moderator', 'role:Member'],
    ],
    [
      'users by nickname, display name or username, then roles',
      'm',
      ['user:Mavi', 'user:Mert Kaya', 'role:Moderator', 'role:Member'],
    ],
    ['the signed-in user and members who refuse mentions are left out', 'd', []],
    ['a username match', 'jo', ['user:Mavi']],
  ])('%s', (_name, query, expected) => {
    expect(names(query)).toEqual(expected);
  });

  it('lower-cases by the interface language (Turkish dotted capital I)', () => {
    expect(names('i', 'tr')).toEqual(['user:İlker']);
  });

  it('limits users to 8 and roles to 5 for a query (8 without)', () => {
    const many = Array.from({ length: 12 }, (_, i) => member(`x${i}`, `al${i}`, `Al ${String(i).padStart(2, '0')}`));
    const manyRoles = Array.from({ length: 10 }, (_, i) => role(`ar${i}`, `Al role ${i}`, i));
    const list = mentionSuggestions('al', { members: many, roles: manyRoles, meId: null, language: 'en' });
    expect(list.filter((s) => s.kind === 'user')).toHaveLength(8);
    expect(list.filter((s) => s.kind === 'role')).toHaveLength(5);
    expect(mentionSuggestions('', { members: many, roles: manyRoles, meId: null, language: 'en' })).toHaveLength(8);
  });
});

describe('slash commands', () => {
  const command = (
    id: string,
    name: string,
    bot: string,
    description = '',
    options: ComposerCommand['options'] = [],
  ): ComposerCommand => ({
    id,
    name,
    description,
    botDisplayName: bot,
    options,
  });
  const commands = [
    command('c1', 'roll', 'Dice Bot', 'Roll a die', [
      { name: 'sides', required: true },
      { name: 'count', required: false },
    ]),
    command('c2', 'poll', 'Vote Bot', 'Start a vote'),
    command('c3', 'roll', 'Other Bot', 'Roll again'),
    command('c4', 'weather', 'Sky', 'Forecast for a city'),
    command('c5', 'zorbit', 'Space', 'Track a satellite'),
    command('c6', 'orbit', 'Space', 'Track a moon'),
  ];

  it('suggests while the caret is in the first word, names starting with the query first', () => {
    expect(findSlashContext('  /ro', 5, 'en')).toEqual({ slash: 2, wordEnd: 5, query: 'ro' });
    expect(findSlashContext('/roll 6', 7, 'en')).toBeNull();
    expect(findSlashContext('x /roll', 7, 'en')).toBeNull();
    expect(commandSuggestions(commands, 'o', 'en').map((c) => `${c.name}:${c.botDisplayName}`)).toEqual([
      'orbit:Space',
      'poll:Vote Bot',
      'roll:Dice Bot',
      'roll:Other Bot',
      'weather:Sky',
      'zorbit:Space',
    ]);
    expect(commandSuggestions(commands, 'city', 'en').map((c) => c.id)).toEqual(['c4']);
    expect(commandSuggestions(commands, '', 'en')).toHaveLength(6);
  });

  it('writes the usage with required and optional options', () => {
    expect(commandUsage(commands[0]!)).toBe('/roll <sides> [count]');
  });

  it('resolves the picked command, the only one of a name, or reports ambiguity', () => {
    expect(resolveCommand('/roll 6', commands, null, 'en')).toEqual({ command: null, ambiguous: true });
    expect(resolveCommand('/ROLL 6', commands, commands[2]!, 'en')).toEqual({ command: commands[2], ambiguous: false });
    expect(resolveCommand('/poll', commands, commands[2]!, 'en')).toEqual({ command: commands[1], ambiguous: false });
    expect(resolveCommand('/nothing', commands, null, 'en')).toEqual({ command: null, ambiguous: false });
    expect(resolveCommand('hello', commands, null, 'en')).toEqual({ command: null, ambiguous: false });
  });

  it('picking writes the name and one space, keeping the rest', () => {
    expect(applyCommand('/ro', findSlashContext('/ro', 3, 'en')!, commands[0]!)).toEqual({ value: '/roll ', caret: 6 });
    expect(applyCommand('/r 6', findSlashContext('/r 6', 2, 'en')!, commands[0]!)).toEqual({
      value: '/roll 6',
      caret: 6,
    });
  });
});

describe('poll rules', () => {
  const form = (question: string, options: string[]) => ({ ...emptyPollForm(), question, options });
  it.each([
    ['a blank question', form('  ', ['a', 'b']), 'question'],
    ['one option', form('Q?', ['a', '  ']), 'options'],
    ['options equal ignoring case', form('Q?', ['Yes', 'yes']), 'duplicates'],
    ['options equal once trimmed', form('Q?', ['Yes', ' yes ', 'No']), 'duplicates'],
    ['two options and an empty third', form('Q?', ['Yes', 'No', '']), null],
    ['blank options do not count as duplicates', form('Q?', ['Yes', ' ', 'No', '']), null],
  ])('%s', (_name, input, problem) => {
    expect(pollProblem(input, 'en')).toBe(problem);
  });

  it.each([
    ['tr', ['Işık', 'ışık'], 'duplicates'],
    ['tr', ['Iris', 'iris'], null],
    ['en', ['Iris', 'iris'], 'duplicates'],
  ] as const)("in %s, %j compare by that language's letter case", (language, options, problem) => {
    expect(pollProblem(form('Q?', [...options]), language)).toBe(problem);
  });

  it('sends the trimmed question and only the trimmed non-blank options, cut on whole characters', () => {
    expect(pollDraftFrom(form(' Lunch? ', [' Pizza ', '', 'Soup', '  ']))).toEqual({
      question: 'Lunch?',
      options: ['Pizza', 'Soup'],
      multipleChoice: false,
      durationHours: 24,
    });
    const long = `${'a'.repeat(79)}🎉`;
    expect(pollDraftFrom(form('Q?', [long, 'b'])).options[0]).toBe('a'.repeat(79));
    expect(pollDraftFrom(form(`${'q'.repeat(198)}👩‍💻`, ['a', 'b'])).question).toBe('q'.repeat(198));
  });
});

describe('GIF provider answers', () => {
  const config = { baseUrl: 'http://127.0.0.1:9/gifapi//', apiKey: 'k/ey', customerId: 'cust' };

  it('builds search and trending addresses with the page size, locale and customer', () => {
    const search = new URL(gifRequestUrl(config, 'cat dance', 2, 'tr'));
    expect(search.pathname).toBe('/gifapi/k%2Fey/gifs/search');
    expect(Object.fromEntries(search.searchParams)).toEqual({
      q: 'cat dance',
      page: '2',
      per_page: String(GIF_PAGE_SIZE),
      locale: 'tr_TR',
      customer_id: 'cust',
    });
    const trending = new URL(gifRequestUrl(config, '', 1, 'en'));
    expect(trending.pathname).toBe('/gifapi/k%2Fey/gifs/trending');
    expect(trending.searchParams.get('q')).toBeNull();
    expect(trending.searchParams.get('locale')).toBe('en_US');
  });

  it('picks the grid and sent variants in order and skips items lacking either', () => {
    const v = (url: string) => ({ url, width: 10, height: 8 });
    const page = parseGifPage({
      data: {
        data: [
          {
            id: 1,
            title: 'one',
            file: {
              sm: { gif: v('http://g/sm.gif') },
              md: { webp: v('http://g/md.webp'), gif: v('http://g/md.gif') },
              xs: { webp: v('http://g/xs.webp') },
            },
          },
          { id: 2, title: 'no sendable', file: { sm: { webp: v('http://g/2.webp') } } },
          { id: 3, title: 'hd only', file: { xs: { gif: v('http://g/3xs.gif') }, hd: { gif: v('http://g/3hd.gif') } } },
        ],
        current_page: 2,
        has_next: true,
      },
    });
    expect(page.items.map((i) => [i.id, i.previewUrl, i.fullUrl])).toEqual([
      ['1', 'http://g/sm.gif', 'http://g/md.gif'],
      ['3', 'http://g/3xs.gif', 'http://g/3hd.gif'],
    ]);
    expect(page).toMatchObject({ page: 2, hasNext: true });
  });

  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it.each([
    [429, 'rateLimited'],
    [500, 'loadFailed'],
    [0, 'loadFailed'],
  ])('an answer with status %s fails as %s', async (status, reason) => {
    vi.stubGlobal(
      'fetch',
      vi.fn(async () =>
        status === 0 ? Promise.reject(new TypeError('Failed to fetch')) : new Response('{}', { status }),
      ),
    );
    const failure = await fetchGifPage(config, 'cat', 1, 'en').catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(GifRequestError);
    expect((failure as GifRequestError).reason).toBe(reason);
  });
});
