import { afterEach, expect, it } from 'vitest';
import type { MemberRecord } from '../api/types';
import { useServerStore } from '../stores/serverStore';
import { usePreferencesStore } from '../stores/preferencesStore';
import { spokenContent } from './spoken';

afterEach(() => useServerStore.getState().reset());

it('reads mentions as names from a loaded server, unknown ones and roles by their fallbacks, and an invite by its label', () => {
  usePreferencesStore.getState().setLocalePreference('en');
  const userId = '11111111-1111-1111-1111-111111111111';
  useServerStore.getState().setMembers('server-1', [
    {
      userId,
      username: 'deniz',
      displayName: 'Deniz Yılmaz',
      nickname: 'Captain',
      avatarUrl: null,
      roleIds: [],
    } as unknown as MemberRecord,
  ]);
  expect(
    spokenContent(
      `ping <@${userId}>, <@22222222-2222-2222-2222-222222222222> and <@&33333333-3333-3333-3333-333333333333>`,
    ),
  ).toBe('ping @Captain, @mention and @role');
  expect(spokenContent('corvane-invite:abc123')).not.toContain('corvane-invite');
});
