// User settings against the local service: which tab opens, the profile form (what it sends,
// its limits, a refused save keeping the drafts), the server nickname, the mention switch's
// rollback, blocked users, signed-in devices, auto-away, the language switch redrawing the view,
// and start at login inside and outside the desktop host.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import type { MemberRecord } from '../../api/types';
import { installTestHost } from '../../host/testHost';
import { useAuthStore } from '../../stores/authStore';
import { asFriendsOverview, useFriendsStore } from '../../stores/friendsStore';
import { usePreferencesStore } from '../../stores/preferencesStore';
import { usePresenceStore } from '../../stores/presenceStore';
import { useServerStore } from '../../stores/serverStore';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import { useShellPanels } from '../shell/shellPanels';
import { clearToasts, resetStores, toastTexts } from '../../test/storeHelpers';
import { useTestService, type LoggedRequest } from '../../test/serviceSession';
import { UserSettingsHost } from './UserSettingsHost';
import { initialSettingsTab } from './UserSettingsView';

const svc = useTestService();
let token: string;

beforeEach(async () => {
  usePreferencesStore.getState().setLocalePreference('en');
  usePreferencesStore.getState().setTheme('amber');
  resetStores(useServerStore, useFriendsStore, usePresenceStore, useWorkspaceStore);
  clearToasts();
  token = await svc.signIn('deniz');
  await svc.call('DELETE', '/__test/requests');
});

afterEach(() => {
  cleanup();
  useShellPanels.getState().closeUserSettings();
  delete (window as { corvane?: unknown }).corvane;
});

async function requests(method: string, path: string): Promise<LoggedRequest[]> {
  return (await svc.requests()).filter((entry) => entry.method === method && entry.path === path);
}

async function failNext(method: string, path: string, status = 500) {
  await svc.call('POST', '/__test/failures', { method, path, status, count: 1 });
}

/** Makes "Corvane Lounge" the active server with its member list loaded. */
async function activateLounge(): Promise<{ serverId: string; members: MemberRecord[] }> {
  const server = await svc.serverNamed(token, 'Corvane Lounge');
  const { data } = await svc.call('GET', `/api/servers/${server.id}/members`, undefined, token);
  const members = data as MemberRecord[];
  const store = useServerStore.getState();
  store.setServers([server]);
  store.setMembers(server.id, members);
  store.setActiveServer(server.id);
  return { serverId: server.id, members };
}

function openSettings(tab: string) {
  render(<UserSettingsHost />);
  act(() => useShellPanels.getState().openUserSettings(tab));
  return screen.getByRole('dialog', { name: 'User settings' });
}

function tabButtons(): string[] {
  return within(screen.getByRole('navigation'))
    .getAllByRole('button')
    .map((button) => button.textContent ?? '');
}

describe('opening', () => {
  it.each([
    ['server', false, 'profile'],
    ['server', true, 'server'],
    ['profile', false, 'profile'],
    ['security', true, 'security'],
    ['nonsense', false, 'audio'],
    [undefined, false, 'audio'],
  ] as const)('a request for %s with an active server %s opens %s', (requested, active, expected) => {
    expect(initialSettingsTab(requested, active)).toBe(expected);
  });

  it('offers the server tab only while a server is active, and leaves it when the server goes', async () => {
    openSettings('server');
    expect(tabButtons()).toEqual(['Profile', 'Voice & video', 'Security', 'Application']);
    expect(screen.getByRole('button', { name: 'Profile', current: 'page' })).toBeTruthy();
    cleanup();
    act(() => useShellPanels.getState().closeUserSettings());

    await activateLounge();
    openSettings('server');
    expect(tabButtons()).toEqual(['Profile', 'Server', 'Voice & video', 'Security', 'Application']);
    expect(screen.getByRole('heading', { name: 'Corvane Lounge' })).toBeTruthy();
    act(() => useWorkspaceStore.getState().setActiveWorkspace('friends'));
    expect(screen.getByRole('button', { name: 'Profile', current: 'page' })).toBeTruthy();
    expect(tabButtons()).not.toContain('Server');
  });

  it('moves to the tab of a new request while open, keeping nothing else', () => {
    openSettings('audio');
    expect(screen.getByRole('button', { name: 'Voice & video', current: 'page' })).toBeTruthy();
    act(() => useShellPanels.getState().openUserSettings('profile'));
    expect(screen.getByRole('button', { name: 'Profile', current: 'page' })).toBeTruthy();
  });

  it('closes with the close button, Escape and a click on the backdrop', () => {
    for (const close of [
      (dialog: HTMLElement) => fireEvent.click(within(dialog).getByRole('button', { name: 'Close' })),
      () => fireEvent.keyDown(document, { key: 'Escape' }),
      (dialog: HTMLElement) => fireEvent.mouseDown(dialog.parentElement!),
    ]) {
      const dialog = openSettings('audio');
      close(dialog);
      expect(useShellPanels.getState().userSettings).toBeNull();
      expect(screen.queryByRole('dialog')).toBeNull();
      cleanup();
    }
  });
});

describe('profile', () => {
  it('saves trimmed fields, clears empty ones and shows the answer in the signed-in user', async () => {
    openSettings('profile');
    const form = screen.getByRole('form', { name: 'Profile' });
    fireEvent.change(within(form).getByLabelText('Display name'), { target: { value: '  Deniz Y.  ' } });
    fireEvent.change(within(form).getByLabelText('Pronouns'), { target: { value: '   ' } });
    fireEvent.change(within(form).getByLabelText('About me'), { target: { value: '' } });
    fireEvent.click(within(form).getByRole('button', { name: 'Save profile' }));

    await waitFor(() => expect(toastTexts()).toContain('Profile updated'));
    const [sent] = await requests('PATCH', '/api/users/me');
    expect(sent.body).toEqual({ displayName: 'Deniz Y.', clearAboutMe: true, clearPronouns: true });
    const user = useAuthStore.getState().user!;
    expect(user).toMatchObject({ displayName: 'Deniz Y.', aboutMe: null, pronouns: null });
    expect(screen.getByText('Deniz Y.', { selector: '.settings-profile-card__name' })).toBeTruthy();
  });

  it('keeps Save disabled for a blank name and cuts the about-me text at 1000 characters', () => {
    openSettings('profile');
    const form = screen.getByRole('form', { name: 'Profile' });
    const save = within(form).getByRole('button', { name: 'Save profile' }) as HTMLButtonElement;
    fireEvent.change(within(form).getByLabelText('Display name'), { target: { value: '   ' } });
    expect(save.disabled).toBe(true);

    const about = within(form).getByLabelText('About me') as HTMLTextAreaElement;
    fireEvent.change(about, { target: { value: 'x'.repeat(1000) } });
    expect(about.value).toHaveLength(1000);
    fireEvent.change(about, { target: { value: 'y'.repeat(1001) } });
    expect(about.value).toHaveLength(1000);
    expect(screen.getByTestId('about-me-counter').textContent).toBe('1000/1000');
  });

  it('keeps the drafts and the user when the service refuses the save', async () => {
    const before = useAuthStore.getState().user!;
    await failNext('PATCH', '/api/users/me');
    openSettings('profile');
    const form = screen.getByRole('form', { name: 'Profile' });
    fireEvent.change(within(form).getByLabelText('Display name'), { target: { value: 'Someone Else' } });
    fireEvent.click(within(form).getByRole('button', { name: 'Save profile' }));

    await waitFor(() => expect(toastTexts()).toContain('Profile could not be updated'));
    expect((within(form).getByLabelText('Display name') as HTMLInputElement).value).toBe('Someone Else');
    expect(useAuthStore.getState().user!.displayName).toBe(before.displayName);
    expect((within(form).getByRole('button', { name: 'Save profile' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it('uploads an avatar through the upload session and removes it again', async () => {
    openSettings('profile');
    const remove = screen.getByRole('button', { name: 'Remove avatar' }) as HTMLButtonElement;
    expect(remove.disabled).toBe(true);
    const picker = screen.getByTestId('avatar-picker') as HTMLInputElement;
    const file = new File([new Uint8Array([0x89, 0x50, 0x4e, 0x47, 1, 2, 3])], 'me.png', { type: 'image/png' });
    fireEvent.change(picker, { target: { files: [file] } });

    await waitFor(() => expect(toastTexts()).toContain('Avatar updated'));
    const avatarUrl = useAuthStore.getState().user!.avatarUrl;
    expect(avatarUrl).toMatch(/^http/);
    expect(picker.value).toBe('');
    const [session] = await requests('POST', '/api/users/me/avatar/upload-session');
    expect(session.body).toEqual({ fileName: 'me.png', contentType: 'image/png', size: 7 });

    await waitFor(() => expect(remove.disabled).toBe(false));
    fireEvent.click(remove);
    await waitFor(() => expect(toastTexts()).toContain('Avatar removed'));
    expect(useAuthStore.getState().user!.avatarUrl).toBeNull();
  });

  it('turns direct messages from non-friends off and on, and says when that fails', async () => {
    openSettings('profile');
    const toggle = screen.getByRole('switch', { name: 'Allow direct messages from non-friends' });
    const initial = useAuthStore.getState().user!.allowDirectMessagesFromNonFriends;
    fireEvent.click(toggle);
    await waitFor(() => expect(useAuthStore.getState().user!.allowDirectMessagesFromNonFriends).toBe(!initial));
    expect(toggle.getAttribute('aria-checked')).toBe(String(!initial));

    await failNext('PATCH', '/api/users/me');
    await waitFor(() => expect((toggle as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(toggle);
    await waitFor(() => expect(toastTexts()).toContain('The direct message setting could not be saved'));
    expect(useAuthStore.getState().user!.allowDirectMessagesFromNonFriends).toBe(!initial);
    expect(toggle.getAttribute('aria-checked')).toBe(String(!initial));
  });
});

describe('server nickname and mentions', () => {
  it('saves the trimmed nickname into the member list; surrounding spaces alone change nothing', async () => {
    const { serverId } = await activateLounge();
    openSettings('profile');
    const field = screen.getByLabelText('Nickname') as HTMLInputElement;
    const save = screen.getByRole('button', { name: 'Save' }) as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    fireEvent.change(field, { target: { value: '  Dee  ' } });
    fireEvent.click(save);
    await waitFor(() => expect(toastTexts()).toContain('Your server nickname was updated.'));
    const own = () =>
      useServerStore.getState().members[serverId].find((member) => member.userId === useAuthStore.getState().user!.id)!;
    expect(own().nickname).toBe('Dee');

    fireEvent.change(field, { target: { value: ' Dee ' } });
    expect(save.disabled).toBe(true);
    fireEvent.change(field, { target: { value: '' } });
    fireEvent.click(save);
    await waitFor(() => expect(own().nickname).toBeNull());
  });

  it('shows the mention switch at once and restores it when the service refuses', async () => {
    const { serverId } = await activateLounge();
    const userId = useAuthStore.getState().user!.id;
    const mentions = () =>
      useServerStore.getState().members[serverId].find((member) => member.userId === userId)!.mentionsEnabled;
    const before = mentions();
    await failNext('PUT', `/api/servers/${serverId}/membership/mentions`);
    openSettings('server');
    const toggle = screen.getByRole('switch', {
      name: 'Receive mention notifications in this server',
    }) as HTMLButtonElement;
    fireEvent.click(toggle);
    expect(mentions()).toBe(!before);
    expect(toggle.disabled).toBe(true);
    await waitFor(() => expect(toastTexts()).toContain('The mention preference could not be saved'));
    expect(mentions()).toBe(before);
    expect(toggle.getAttribute('aria-checked')).toBe(String(before));
  });
});

describe('blocked users', () => {
  it('lists blocked people and removes a block, reloading the overview', async () => {
    const { data: users } = await svc.call('GET', '/__test/users');
    const oliver = (users as Array<{ id: string; username: string }>).find((user) => user.username === 'oliver')!;
    await svc.call('POST', '/api/friends/blocks', { targetUserId: oliver.id }, token);
    const { data } = await svc.call('GET', '/api/friends', undefined, token);
    useFriendsStore.getState().applyOverview(asFriendsOverview(data));

    openSettings('profile');
    const list = screen.getByRole('list', { name: 'Blocked users' });
    expect(within(list).getByText('@oliver')).toBeTruthy();
    expect(screen.getByText('1 person')).toBeTruthy();
    fireEvent.click(within(list).getByRole('button', { name: 'Remove block' }));
    await waitFor(() => expect(screen.getByText('You have not blocked anyone.')).toBeTruthy());
    expect(useFriendsStore.getState().blockedUsers).toEqual([]);
  });
});

describe('security', () => {
  it('lists the sessions, keeps "Sign out other devices" off with one, revokes another device', async () => {
    openSettings('security');
    await screen.findByText(/this device/);
    expect((screen.getByRole('button', { name: 'Sign out other devices' }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.queryByRole('button', { name: 'Revoke' })).toBeNull();
    cleanup();
    act(() => useShellPanels.getState().closeUserSettings());

    // A second sign-in elsewhere is another device.
    await svc.tokenOf('deniz');
    openSettings('security');
    const revoke = await screen.findByRole('button', { name: 'Revoke' });
    expect((screen.getByRole('button', { name: 'Sign out other devices' }) as HTMLButtonElement).disabled).toBe(false);
    fireEvent.click(revoke);
    await waitFor(() => expect(toastTexts()).toContain('Session revoked.'));
    await waitFor(() => expect(screen.queryByRole('button', { name: 'Revoke' })).toBeNull());
  });

  it('shows the load failure in place of the list', async () => {
    await failNext('GET', '/api/auth/sessions');
    openSettings('security');
    expect((await screen.findByRole('alert')).textContent).toBe('Could not load sessions.');
  });
});

describe('application', () => {
  it('switches the theme, and sends nothing when the current auto-away choice is picked again', async () => {
    openSettings('app');
    fireEvent.click(screen.getByRole('radio', { name: 'Midnight' }));
    expect(usePreferencesStore.getState().theme).toBe('gece');
    expect(screen.getByRole('radio', { name: 'Midnight' }).getAttribute('aria-checked')).toBe('true');

    fireEvent.click(screen.getByRole('radio', { name: '10 minutes' }));
    fireEvent.click(screen.getByRole('radio', { name: '30 minutes' }));
    await waitFor(() =>
      expect(screen.getByRole('radio', { name: '30 minutes' }).getAttribute('aria-checked')).toBe('true'),
    );
    await waitFor(() => expect((screen.getByRole('radio', { name: 'Off' }) as HTMLButtonElement).disabled).toBe(false));
    const sent = await requests('PUT', '/api/presence/me/auto-idle');
    expect(sent.map((entry) => entry.body)).toEqual([{ autoIdleMinutes: 30 }]);
  });

  it('offers start at login only inside the desktop host', async () => {
    openSettings('app');
    const outside = screen.getByRole('switch', { name: 'Launch on system startup' }) as HTMLButtonElement;
    expect(outside.disabled).toBe(true);
    cleanup();
    act(() => useShellPanels.getState().closeUserSettings());

    let enabled = false;
    const host = installTestHost({
      'autostart.isEnabled': () => enabled,
      'autostart.enable': () => {
        enabled = true;
      },
    });
    openSettings('app');
    const inside = screen.getByRole('switch', { name: 'Launch on system startup' }) as HTMLButtonElement;
    await waitFor(() => expect(inside.disabled).toBe(false));
    fireEvent.click(inside);
    await waitFor(() => expect(toastTexts()).toContain('Launch on startup is now on'));
    expect(inside.getAttribute('aria-checked')).toBe('true');
    expect(host.callsOf('autostart.enable')).toHaveLength(1);
  });
});

describe('push-to-talk shortcut', () => {
  it('captures a shortcut from the next key presses; Escape ends the capture without closing settings', () => {
    usePreferencesStore.getState().setVoiceActivationMode('open-mic');
    openSettings('audio');
    expect(screen.queryByRole('button', { name: 'Push-to-talk shortcut' })).toBeNull();
    fireEvent.click(screen.getByRole('radio', { name: 'Push to talk' }));
    const button = screen.getByRole('button', { name: 'Push-to-talk shortcut' });
    expect(button.textContent).toMatch(/Shift \+ V$/);

    fireEvent.click(button);
    expect(button.textContent).toBe('Press the key combination now...');
    fireEvent.keyDown(window, { key: 'Shift', shiftKey: true });
    expect(screen.getByRole('status').textContent).toBe('You need to add a primary key too.');
    expect(button.getAttribute('aria-pressed')).toBe('true');
    fireEvent.keyDown(window, { key: ' ', ctrlKey: true });
    expect(usePreferencesStore.getState().pushToTalkShortcut).toBe('CommandOrControl+Space');
    expect(button.getAttribute('aria-pressed')).toBe('false');

    fireEvent.click(button);
    fireEvent.keyDown(button, { key: 'Escape' });
    expect(button.getAttribute('aria-pressed')).toBe('false');
    expect(screen.getByRole('status').textContent).toBe('Shortcut capture cancelled.');
    expect(useShellPanels.getState().userSettings).not.toBeNull();
    expect(usePreferencesStore.getState().pushToTalkShortcut).toBe('CommandOrControl+Space');

    fireEvent.click(screen.getByRole('button', { name: 'Use default' }));
    expect(usePreferencesStore.getState().pushToTalkShortcut).toBe('Alt+Shift+V');
  });
});

describe('language', () => {
  it('redraws the whole view in the chosen language at once', () => {
    openSettings('audio');
    fireEvent.change(screen.getByLabelText('App language'), { target: { value: 'tr' } });
    expect(usePreferencesStore.getState().localePreference).toBe('tr');
    expect(screen.getByRole('dialog', { name: 'Kullanıcı ayarları' })).toBeTruthy();
    expect(tabButtons()).toEqual(['Profil', 'Ses ve görüntü', 'Güvenlik', 'Uygulama']);
    fireEvent.change(screen.getByLabelText('Uygulama dili'), { target: { value: 'en' } });
    expect(screen.getByRole('heading', { name: 'Voice & video' })).toBeTruthy();
  });
});
