// The popout's content drawn from the store: roles beyond the first four behind a button, and a
// bot's commands with the hint that an offline bot may not answer.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { userApi } from '../../api';
import type { MemberRecord, RoleRecord } from '../../api/types';
import { usePopoutStore } from '../../stores/popoutStore';
import { usePreferencesStore } from '../../stores/preferencesStore';
import { useServerStore } from '../../stores/serverStore';
import { memberRecord, roleRecord } from '../../test/records';
import { MemberOverlays } from './MemberOverlays';

const roles: RoleRecord[] = Array.from({ length: 6 }, (_, index) =>
  roleRecord(`r${index}`, `Role ${index}`, index + 1, { colorHex: index === 5 ? '#E74C3C' : null }),
);

/** A member shown under their id as it stands. */
const member = (userId: string, extra: Partial<MemberRecord>) =>
  memberRecord(userId, { displayName: userId, ...extra });

function openFor(userId: string) {
  render(<MemberOverlays />);
  act(() =>
    usePopoutStore.getState().openPopout({
      serverId: 's1',
      userId,
      anchorRect: { x: 100, y: 100, width: 50, height: 20 },
      source: 'member-list',
    }),
  );
  return screen.getByRole('dialog', { name: userId });
}

beforeEach(() => {
  usePreferencesStore.getState().setLocalePreference('en');
  vi.spyOn(userApi, 'getNote').mockResolvedValue({});
  const store = useServerStore.getState();
  store.reset();
  store.setRoles('s1', roles);
  store.setCommands('s1', [
    { id: 'c1', name: 'roll', description: 'Rolls a die', botDisplayName: 'Dicebot' },
    { id: 'c2', name: 'play', description: 'Plays music', botDisplayName: 'Jukebox' },
  ]);
  store.setMembers('s1', [
    member('ranked', { roleIds: roles.map((role) => role.id) }),
    member('plain', {}),
    member('Dicebot', { isBot: true, status: 'offline' }),
  ]);
});
afterEach(() => {
  cleanup();
  usePopoutStore.getState().closePopout();
  vi.restoreAllMocks();
});

describe('member popout', () => {
  it('shows the four highest roles first and the rest on request, with the top role in the banner', () => {
    const popout = openFor('ranked');
    const chips = () => Array.from(popout.querySelectorAll('.member-role-chip__name'), (node) => node.textContent);
    expect(chips()).toEqual(['Role 5', 'Role 4', 'Role 3', 'Role 2']);
    fireEvent.click(within(popout).getByRole('button', { name: 'Show all roles' }));
    expect(chips()).toEqual(['Role 5', 'Role 4', 'Role 3', 'Role 2', 'Role 1', 'Role 0']);
    expect((popout.querySelector('.member-popout__banner') as HTMLElement).style.backgroundImage).toContain('#E74C3C');
  });

  it('says so when a member has no roles, and shows no commands for people', () => {
    const popout = openFor('plain');
    expect(within(popout).getByText('No roles')).toBeTruthy();
    expect(within(popout).queryByText('Commands')).toBeNull();
  });

  it("lists only the bot's own commands, warning that an offline bot may not answer", () => {
    const popout = openFor('Dicebot');
    expect(within(popout).getByText('/roll')).toBeTruthy();
    expect(within(popout).queryByText('/play')).toBeNull();
    expect(within(popout).getByText('This bot is offline, so its commands may not answer.')).toBeTruthy();
  });

  it("spends Escape on itself, so a layer under it (the narrow window's member drawer) stays open", () => {
    openFor('plain');
    let seenByWindow: boolean | null = null;
    const onWindowKey = (event: KeyboardEvent) => {
      seenByWindow = event.defaultPrevented;
    };
    window.addEventListener('keydown', onWindowKey);
    try {
      fireEvent.keyDown(document.body, { key: 'Escape' });
    } finally {
      window.removeEventListener('keydown', onWindowKey);
    }
    expect(seenByWindow).toBe(true);
  });
});
