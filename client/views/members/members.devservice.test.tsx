// The member list, its menu and dialogs, the popout and the profile panel against the local
// service: what reaches the service, what the user is told, and what the view shows afterwards.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { userApi } from '../../api';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import type { MemberRecord, ServerRecord } from '../../api/types';
import { usePopoutStore } from '../../stores/popoutStore';
import { useProfileStore } from '../../stores/profileStore';
import { loadServer, useServerStore } from '../../stores/serverStore';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import { clearToasts, errorToastShown, resetStores, toastTexts } from '../../test/storeHelpers';
import { useTestService } from '../../test/serviceSession';
import { MemberColumn } from './MemberColumn';
import { MemberOverlays } from './MemberOverlays';
import { openMemberMenu, useMemberMenuStore } from './memberMenuStore';
import { useConversationStore } from '../../stores/conversationStore';
import { useFriendsStore } from '../../stores/friendsStore';

const svc = useTestService();
let ownerToken: string;
let loungeId: string;

beforeEach(async () => {
  resetStores(useServerStore, useWorkspaceStore, useFriendsStore, useConversationStore);
  usePopoutStore.getState().closePopout();
  useProfileStore.getState().closeProfile();
  useMemberMenuStore.getState().closeMemberMenu();
  clearToasts();
  ownerToken = await svc.signIn('deniz');
  loungeId = (await svc.serverNamed(ownerToken, 'Corvane Lounge')).id;
});
afterEach(cleanup);

async function serviceMembers(token = ownerToken): Promise<MemberRecord[]> {
  return (await svc.call('GET', `/api/servers/${loungeId}/members`, undefined, token)).data as MemberRecord[];
}

async function serviceMember(username: string): Promise<MemberRecord> {
  return (await serviceMembers()).find((member) => member.username === username)!;
}

/** Signs the user in, loads the lounge into the store and shows its member list. */
async function showListAs(username: string): Promise<string> {
  const token = username === 'deniz' ? ownerToken : await svc.signIn(username);
  useServerStore
    .getState()
    .setServers((await svc.call('GET', '/api/servers', undefined, token)).data as ServerRecord[]);
  await loadServer(loungeId);
  useServerStore.getState().setActiveServer(loungeId);
  render(
    <>
      <MemberColumn serverId={loungeId} />
      <MemberOverlays />
    </>,
  );
  await screen.findByRole('button', { name: memberName('John Carter') });
  return token;
}

/** A member's row, named by the member's name and then its status line. */
const memberName = (name: string) => new RegExp(`^${name},`);

function openMenuOn(name: string) {
  fireEvent.contextMenu(screen.getByRole('button', { name: memberName(name) }), { clientX: 300, clientY: 200 });
  return screen.findByRole('menu');
}

/** Items with a check mark are radio items; the others plain ones. */
function menuItem(name: string | RegExp): HTMLElement {
  return screen.queryByRole('menuitem', { name }) ?? screen.getByRole('menuitemradio', { name });
}

async function chooseFromMenu(name: string, item: string | RegExp) {
  await openMenuOn(name);
  fireEvent.click(menuItem(item));
}

/** Takes the moderator role away from mert behind the client's back. */
async function demoteMert() {
  const mert = await serviceMember('mert');
  const { status } = await svc.call(
    'PUT',
    `/api/servers/${loungeId}/members/${mert.userId}/roles`,
    { roleIds: [] },
    ownerToken,
  );
  expect(status).toBe(204);
}

describe('the member list', () => {
  it('groups the seeded members by hoisted role and presence, with the service counts', async () => {
    await showListAs('deniz');
    const groups = Array.from(document.querySelectorAll('.member-group'), (group) => ({
      title: group.querySelector('.member-group__title')?.textContent,
      names: Array.from(group.querySelectorAll('.member-card__name'), (node) => node.textContent),
    }));
    // mert (moderator) and emma (idle) show online in the seed; the others are offline, highest rank first.
    expect(groups[0]).toEqual({ title: 'Moderator — 1', names: ['Mert Kaya'] });
    expect(groups.find((group) => group.title?.startsWith('Online'))?.names).toContain('Emma Stone');
    const offline = groups.find((group) => group.title?.startsWith('Offline'))!;
    expect(offline.names).toContain('John Carter');
    expect(screen.getByRole('button', { name: memberName('John Carter') }).className).toContain('is-offline');
    expect(
      within(screen.getByRole('button', { name: memberName('Emma Stone') }))
        .getByRole('img')
        .getAttribute('aria-label'),
    ).toBe('Away');
    // A custom status line does not hide the presence from assistive technology.
    expect(screen.getByRole('button', { name: memberName('Mert Kaya') }).getAttribute('aria-label')).toMatch(
      /^Mert Kaya, .*Raid at 21:00, Online$/,
    );
  });
});

describe('moderation from the member menu', () => {
  it('applies a preset timeout with a reason, then clears it from the same menu', async () => {
    await showListAs('deniz');
    await chooseFromMenu('John Carter', 'Apply timeout');
    const dialog = await screen.findByRole('dialog', { name: 'Apply timeout' });
    fireEvent.click(within(dialog).getByRole('radio', { name: '24 hours' }));
    fireEvent.change(within(dialog).getByLabelText('Reason'), { target: { value: '  spam  ' } });
    const before = Date.now();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Apply timeout' }));
    await waitFor(() => expect(toastTexts()).toContain('Timeout was applied to John Carter'));
    expect(screen.queryByRole('dialog')).toBeNull();
    const until = Date.parse((await serviceMember('john')).timedOutUntil!);
    expect(until - before).toBeGreaterThan(24 * 3_600_000 - 60_000);
    expect(until - before).toBeLessThan(24 * 3_600_000 + 60_000);
    // The reload brings the timeout into the store, so the menu now offers to clear it.
    await waitFor(() =>
      expect(
        useServerStore.getState().members[loungeId].find((m) => m.username === 'john')?.timedOutUntil,
      ).toBeTruthy(),
    );
    await chooseFromMenu('John Carter', 'Clear timeout');
    await waitFor(() => expect(toastTexts()).toContain('Timeout was cleared for John Carter'));
    expect((await serviceMember('john')).timedOutUntil).toBeNull();
  });

  it.each([
    ['an end in the past', '2020-01-01T10:00'],
    ['a cleared end', ''],
  ])('refuses a custom timeout with %s and sends nothing', async (_case, end) => {
    await showListAs('deniz');
    await chooseFromMenu('John Carter', 'Apply timeout');
    const dialog = await screen.findByRole('dialog', { name: 'Apply timeout' });
    fireEvent.click(within(dialog).getByRole('radio', { name: 'Custom' }));
    fireEvent.change(within(dialog).getByLabelText('Ends at'), { target: { value: end } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Apply timeout' }));
    await waitFor(() => expect(toastTexts()).toContain('Choose a valid timeout duration.'));
    expect(screen.getByRole('dialog', { name: 'Apply timeout' })).toBeTruthy();
    expect((await serviceMember('john')).timedOutUntil).toBeNull();
  });

  it('kicks a member: the service drops them and the list follows', async () => {
    await showListAs('mert');
    await chooseFromMenu('John Carter', 'Remove from server');
    const dialog = await screen.findByRole('alertdialog', { name: 'Remove from server' });
    expect(within(dialog).getByText('Member management')).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Remove from server' }));
    await waitFor(() => expect(toastTexts()).toContain('John Carter was removed from the server'));
    await waitFor(() => expect(screen.queryByRole('button', { name: memberName('John Carter') })).toBeNull());
    expect((await serviceMembers()).some((member) => member.username === 'john')).toBe(false);
  });

  it('keeps the kick dialog open with the error when the service refuses', async () => {
    await showListAs('mert');
    await chooseFromMenu('John Carter', 'Remove from server');
    const dialog = await screen.findByRole('alertdialog', { name: 'Remove from server' });
    await demoteMert();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Remove from server' }));
    await waitFor(() => expect(errorToastShown()).toBe(true));
    expect(screen.getByRole('alertdialog', { name: 'Remove from server' })).toBeTruthy();
    expect((await serviceMembers()).some((member) => member.username === 'john')).toBe(true);
  });

  it('bans with a trimmed reason', async () => {
    await showListAs('deniz');
    await chooseFromMenu('Oliver Smith', 'Ban on server');
    const dialog = await screen.findByRole('alertdialog', { name: 'Ban on server' });
    fireEvent.change(within(dialog).getByLabelText('Reason'), { target: { value: '  raids  ' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Ban on server' }));
    await waitFor(() => expect(toastTexts()).toContain('Oliver Smith was banned from the server'));
    const bans = (await svc.call('GET', `/api/servers/${loungeId}/bans`, undefined, ownerToken)).data as {
      username: string;
      reason: string;
      isActive: boolean;
    }[];
    expect(bans.find((ban) => ban.username === 'oliver')).toMatchObject({ reason: 'raids', isActive: true });
  });

  it('saves a nickname, and a nickname of only spaces removes it', async () => {
    await showListAs('deniz');
    await chooseFromMenu('John Carter', 'Change nickname');
    let dialog = await screen.findByRole('dialog', { name: 'Change nickname' });
    const field = within(dialog).getByRole('textbox') as HTMLInputElement;
    expect(field.placeholder).toBe('John Carter');
    fireEvent.change(field, { target: { value: '  Johnny  ' } });
    fireEvent.submit(field.form!);
    await waitFor(() => expect(toastTexts()).toContain('Saved a nickname for John Carter.'));
    expect((await serviceMember('john')).nickname).toBe('Johnny');

    await screen.findByRole('button', { name: memberName('Johnny') });
    await chooseFromMenu('Johnny', 'Change nickname');
    dialog = await screen.findByRole('dialog', { name: 'Change nickname' });
    const again = within(dialog).getByRole('textbox') as HTMLInputElement;
    expect(again.value).toBe('Johnny');
    fireEvent.change(again, { target: { value: '   ' } });
    fireEvent.submit(again.form!);
    await waitFor(() => expect(toastTexts()).toContain('Removed the nickname for John Carter.'));
    expect((await serviceMember('john')).nickname).toBeNull();
  });

  it('toggles a role at once; a refused toggle restores the roles exactly and reloads', async () => {
    await showListAs('deniz');
    const john = await serviceMember('john');
    const storedRoles = () =>
      useServerStore.getState().members[loungeId].find((m) => m.userId === john.userId)?.roleIds;
    await openMenuOn('John Carter');
    fireEvent.click(menuItem(/Manage roles/));
    fireEvent.click(await screen.findByRole('menuitemradio', { name: /^Member/ }));
    expect(storedRoles()).toEqual([]);
    await waitFor(async () => expect((await serviceMember('john')).roleIds).toEqual([]));

    // The Admin role disappears on the service before the click reaches it.
    const roles = (await svc.call('GET', `/api/servers/${loungeId}/roles`, undefined, ownerToken)).data as {
      id: string;
      name: string;
    }[];
    const admin = roles.find((role) => role.name === 'Admin')!;
    expect((await svc.call('DELETE', `/api/servers/${loungeId}/roles/${admin.id}`, undefined, ownerToken)).status).toBe(
      204,
    );
    fireEvent.click(screen.getByRole('menuitemradio', { name: /^Admin/ }));
    expect(storedRoles()).toEqual([admin.id]);
    await waitFor(() => expect(errorToastShown()).toBe(true));
    expect(storedRoles()).toEqual([]);
    // The reload drops the deleted role from the store.
    await waitFor(() =>
      expect(useServerStore.getState().roles[loungeId].some((role) => role.id === admin.id)).toBe(false),
    );
    expect((await serviceMember('john')).roleIds).toEqual([]);
  });

  it('toggles the server mute optimistically and shows it in the row', async () => {
    await showListAs('deniz');
    await chooseFromMenu('Emma Stone', 'Mute on server');
    await waitFor(async () => expect((await serviceMember('emma')).isMuted).toBe(true));
    await waitFor(() =>
      expect(
        within(screen.getByRole('button', { name: memberName('Emma Stone') })).getByText('Muted by the server'),
      ).toBeTruthy(),
    );
  });
});

describe('the message author menu', () => {
  it('opens a direct conversation with the author and blocks them through the friends family', async () => {
    await showListAs('deniz');
    const john = await serviceMember('john');
    act(() => openMemberMenu({ serverId: loungeId, variant: 'message-author', userId: john.userId, x: 400, y: 300 }));
    fireEvent.click(await screen.findByRole('menuitem', { name: 'Send message' }));
    await waitFor(() => expect(useWorkspaceStore.getState().activeWorkspace).toBe('friends'));
    const conversationId = useWorkspaceStore.getState().selectedConversationId!;
    expect(
      useConversationStore.getState().summaries[conversationId]?.members.some((m) => m.userId === john.userId),
    ).toBe(true);
    expect(useMemberMenuStore.getState().menu).toBeNull();

    act(() => openMemberMenu({ serverId: loungeId, variant: 'message-author', userId: john.userId, x: 400, y: 300 }));
    fireEvent.click(await screen.findByRole('menuitem', { name: 'Block' }));
    await waitFor(() => expect(toastTexts()).toContain('John Carter was blocked'));
    expect(useFriendsStore.getState().blockedUsers.some((entry) => entry.userId === john.userId)).toBe(true);
    act(() => openMemberMenu({ serverId: loungeId, variant: 'message-author', userId: john.userId, x: 400, y: 300 }));
    expect(await screen.findByRole('menuitem', { name: 'Remove block' })).toBeTruthy();
  });
});

describe('the member popout and the profile panel', () => {
  it('opens from a row, saves the note typed just before Escape, then closes', async () => {
    await showListAs('deniz');
    fireEvent.click(screen.getByRole('button', { name: memberName('Mert Kaya') }));
    const popout = await screen.findByRole('dialog', { name: 'Mert Kaya' });
    expect(within(popout).getByText('@mert')).toBeTruthy();
    expect(within(popout).getByText('Moderator')).toBeTruthy();
    const note = within(popout).getByRole('textbox');
    await waitFor(() => expect((note as HTMLTextAreaElement).placeholder).toBe('Click to add a note'));
    fireEvent.change(note, { target: { value: '  plays support  ' } });
    fireEvent.keyDown(document, { key: 'Escape' });
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Mert Kaya' })).toBeNull());
    const mert = await serviceMember('mert');
    expect((await svc.call('GET', `/api/users/${mert.userId}/note`, undefined, ownerToken)).data).toEqual({
      content: 'plays support',
    });
  });

  it('gives the last saved note back when a save fails', async () => {
    await showListAs('deniz');
    const mert = await serviceMember('mert');
    await svc.call('PUT', `/api/users/${mert.userId}/note`, { content: 'carries' }, ownerToken);
    fireEvent.click(screen.getByRole('button', { name: memberName('Mert Kaya') }));
    const popout = await screen.findByRole('dialog', { name: 'Mert Kaya' });
    const note = within(popout).getByRole('textbox') as HTMLTextAreaElement;
    await waitFor(() => expect(note.value).toBe('carries'));
    const failing = vi.spyOn(userApi, 'saveNote').mockRejectedValue(new Error('offline'));
    fireEvent.change(note, { target: { value: 'feeds' } });
    fireEvent.blur(note);
    await waitFor(() => expect(toastTexts()).toContain('The note could not be saved.'));
    expect(note.value).toBe('carries');
    expect(failing).toHaveBeenCalledTimes(1);
    failing.mockRestore();
  });

  it('does not open for someone who is not a member of the server', async () => {
    await showListAs('deniz');
    act(() =>
      usePopoutStore.getState().openPopout({
        serverId: loungeId,
        userId: 'not-a-member',
        anchorRect: { x: 10, y: 10, width: 10, height: 10 },
        source: 'message-author',
      }),
    );
    expect(document.querySelector('.member-popout')).toBeNull();
  });

  it('opens the full profile from the avatar, and its message button opens the direct conversation', async () => {
    await showListAs('deniz');
    fireEvent.click(screen.getByRole('button', { name: memberName('Mert Kaya') }));
    const popout = await screen.findByRole('dialog', { name: 'Mert Kaya' });
    fireEvent.click(within(popout).getByRole('button', { name: 'View full profile' }));
    await waitFor(() => expect(document.querySelector('.member-popout')).toBeNull());
    const panel = await screen.findByRole('dialog', { name: 'Mert Kaya' });
    expect(panel.className).toContain('profile-panel');
    await within(panel).findByText('Friend');
    fireEvent.click(within(panel).getByRole('tab', { name: 'Mutual servers' }));
    expect(within(panel).getByText('Game Night')).toBeTruthy();
    fireEvent.click(within(panel).getByRole('button', { name: 'Send message' }));
    await waitFor(() => expect(useProfileStore.getState().profile).toBeNull());
    expect(useWorkspaceStore.getState().activeWorkspace).toBe('friends');
    expect(useWorkspaceStore.getState().selectedConversationId).toBeTruthy();
  });

  it('closes a profile that cannot be loaded, with an error', async () => {
    await showListAs('deniz');
    act(() => useProfileStore.getState().openProfile('00000000-0000-0000-0000-000000000000', loungeId));
    await waitFor(() => expect(useProfileStore.getState().profile).toBeNull());
    expect(errorToastShown()).toBe(true);
  });
});
