// The quick switcher's entries and their ranking.
import { describe, expect, it } from 'vitest';
import type { ChannelRecord, ConversationMember, ConversationSummary, ServerRecord } from '../../api/types';
import { translateIn, type TranslationParams } from '../../i18n';
import {
  buildSwitcherEntries,
  movedHighlight,
  rankSwitcherEntries,
  SWITCHER_LIMIT,
  type SwitcherEntry,
} from './switcherEntries';
import { channelRecord, serverRecord } from '../../test/records';

const t = (key: string, params?: TranslationParams) => translateIn('en', key, params);
const lower = (text: string) => text.toLocaleLowerCase('en');

function server(id: string, name: string): ServerRecord {
  return serverRecord(id, { name, ownerId: 'u-owner', memberCount: 3 });
}

function channel(
  id: string,
  serverId: string,
  name: string,
  type: ChannelRecord['type'],
  effectivePermissions = ['ViewChannel'],
): ChannelRecord {
  return channelRecord(id, serverId, { name, type, effectivePermissions });
}

function member(userId: string, displayName: string, username = displayName.toLowerCase()): ConversationMember {
  return { userId, username, displayName, avatarUrl: null, status: 'offline', isOwner: false };
}

function conversation(
  id: string,
  type: 'direct' | 'group',
  members: ConversationMember[],
  name: string | null,
  lastMessageAt: string,
): ConversationSummary {
  return { id, type, name, members, lastMessage: null, lastMessageAt, updatedAt: lastMessageAt };
}

const named = (name: string, id = name): SwitcherEntry => ({ kind: 'server', id, name, iconUrl: null });

describe('ranking', () => {
  const names = (entries: SwitcherEntry[]) => entries.map((entry) => entry.name);

  it('puts an exact name above a prefix above a later match, case-insensitively', () => {
    const entries = [named('cab'), named('ABC'), named('xyz'), named('ab')];
    expect(names(rankSwitcherEntries(entries, '  aB ', lower))).toEqual(['ab', 'ABC', 'cab']);
  });

  it.each([
    ['at index 199', 199, true],
    ['at index 200 (score 0)', 200, true],
    ['at index 201', 201, false],
    ['at index 250', 250, false],
  ])('a match %s is listed: %s', (_label, index, listed) => {
    const entries = [named(`${'x'.repeat(index)}ab`, 'far'), named('zz')];
    expect(rankSwitcherEntries(entries, 'ab', lower).map((entry) => entry.id)).toEqual(listed ? ['far'] : []);
  });

  it('keeps the listing order between equal scores and the earlier match first', () => {
    const entries = [named('b-ab', 'late'), named('ab one', 'first'), named('zab', 'mid'), named('ab two', 'second')];
    expect(rankSwitcherEntries(entries, 'ab', lower).map((entry) => entry.id)).toEqual([
      'first',
      'second',
      'mid',
      'late',
    ]);
  });

  it('lists at most 30 rows, with an empty query in listing order', () => {
    const entries = Array.from({ length: 40 }, (_, i) => named(`room ${i}`, `s${i}`));
    const empty = rankSwitcherEntries(entries, '   ', lower);
    expect(empty).toHaveLength(SWITCHER_LIMIT);
    expect(empty.map((entry) => entry.id)).toEqual(entries.slice(0, SWITCHER_LIMIT).map((entry) => entry.id));
    expect(rankSwitcherEntries(entries, 'room', lower)).toHaveLength(SWITCHER_LIMIT);
  });

  it('lower-cases in the interface language (Turkish dotted and dotless i)', () => {
    const entries = [named('IRMAK'), named('İzmir')];
    const turkish = (text: string) => text.toLocaleLowerCase('tr');
    expect(names(rankSwitcherEntries(entries, 'ır', turkish))).toEqual(['IRMAK']);
    expect(names(rankSwitcherEntries(entries, 'iz', turkish))).toEqual(['İzmir']);
  });

  it.each([
    [0, 3, 1, 1],
    [2, 3, 1, 0],
    [0, 3, -1, 2],
    [0, 0, 1, 0],
  ])('moving from %i of %i by %i lands on %i', (current, count, step, expected) => {
    expect(movedHighlight(current, count, step as 1 | -1)).toBe(expected);
  });
});

describe('entries', () => {
  it('lists each server with its visible text and voice channels, then conversations newest first', () => {
    const entries = buildSwitcherEntries(
      {
        servers: [server('s1', 'Lounge'), server('s2', 'Club')],
        channels: {
          s1: [
            channel('c1', 's1', 'general', 'text'),
            channel('c2', 's1', 'news', 'announcement'),
            channel('c3', 's1', 'hidden', 'text', ['SendMessages']),
            channel('c4', 's1', 'admins', 'text', ['Administrator']),
            channel('c5', 's1', 'Hangout', 'voice'),
            channel('c6', 's1', 'ideas', 'forum'),
            channel('c7', 's1', 'Town hall', 'stage'),
          ],
          // s2's structure is not loaded: only the server itself is listed.
        },
        conversations: [
          conversation('d1', 'direct', [member('me', 'Me'), member('u2', 'Mert')], null, '2026-01-01T10:00:00Z'),
          conversation(
            'g1',
            'group',
            [member('me', 'Me'), member('u2', 'Mert'), member('u3', '', 'ayse')],
            '',
            '2026-01-03T10:00:00Z',
          ),
          conversation(
            'g2',
            'group',
            [member('me', 'Me'), member('u2', 'Mert')],
            'Weekend plan',
            '2026-01-02T10:00:00Z',
          ),
          conversation('d2', 'direct', [member('me', 'Me')], null, '2025-12-01T10:00:00Z'),
        ],
        currentUserId: 'me',
      },
      t,
    );
    expect(entries.map((entry) => `${entry.kind}:${entry.name}`)).toEqual([
      'server:Lounge',
      'channel:general',
      'channel:admins',
      'channel:Hangout',
      'server:Club',
      'conversation:Mert, ayse',
      'conversation:Weekend plan',
      'conversation:Mert',
      'conversation:Untitled conversation',
    ]);
    expect(entries[3]).toMatchObject({ kind: 'channel', serverId: 's1', serverName: 'Lounge', channelType: 'voice' });
    const details = entries
      .filter((entry) => entry.kind === 'conversation')
      .map((entry) => (entry.kind === 'conversation' ? entry.detail : ''));
    expect(details).toEqual(['Group with 3 members', 'Group with 2 members', 'Direct message', 'Direct message']);
  });
});
