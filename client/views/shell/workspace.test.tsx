// The signed-in workspace against the local service: the first load and its failure, leaving and
// deleting servers, and joining servers by invite.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import type { ChannelRecord } from '../../api/types';
import { useAuthStore } from '../../stores/authStore';
import { loadServer, useServerStore } from '../../stores/serverStore';
import { useReadStateStore } from '../../stores/readStateStore';
import { useVoiceStore } from '../../stores/voiceStore';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import { hubGroups } from '../../test/chatHubStub';
import { clearToasts, errorToastShown, resetStores, toastTexts } from '../../test/storeHelpers';
import { useTestService } from '../../test/serviceSession';
import {
  forgetOpenedInvites,
  joinInvite,
  selectHome,
  leaveVoiceFromView as onLeaveVoiceChannel,
  openInvite,
  selectChannel as onSelectChannel,
} from './navigation';
import { LAST_PLACE_KEY } from '../../stores/lastPlace';
import { useShellData } from './shellData';
import { useNotificationStore } from '../../stores/notificationStore';
import { setShellVoiceControls } from './voiceControls';
import { Workspace } from './Workspace';

const hubConnection = vi.hoisted(() => ({
  startSignalR: vi.fn(async () => {}),
  stopSignalR: vi.fn(async () => {}),
  restartSignalR: vi.fn(async () => {}),
  sendTyping: vi.fn(),
}));
vi.mock('../../realtime/chatHub', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  ...(await import('../../test/chatHubStub')).hubGroups,
  ...hubConnection,
}));
const hub = { ...hubConnection, ...hubGroups };

const svc = useTestService();
let token: string;

beforeEach(async () => {
  for (const fn of Object.values(hub)) fn.mockClear();
  resetStores(useServerStore, useReadStateStore);
  useVoiceStore.getState().resetAll();
  resetStores(useWorkspaceStore, useShellData);
  clearToasts();
  forgetOpenedInvites();
  setShellVoiceControls(null);
  token = await svc.signIn('deniz');
});

afterEach(() => {
  cleanup();
});

async function renderLoaded() {
  render(<Workspace />);
  await waitFor(() => expect(useShellData.getState().phase).toBe('ready'), { timeout: 5000 });
  return screen.getByRole('navigation', { name: 'Servers' });
}

/** A server's rail button; its name may go on with the server's mention count ("Corvane Lounge, 1 mention"). */
function railButton(name: string) {
  const named = (accessibleName: string) => accessibleName === name || accessibleName.startsWith(`${name}, `);
  return within(screen.getByRole('navigation', { name: 'Servers' })).getByRole('button', { name: named });
}

async function openServerMenu(name: string, item: string) {
  fireEvent.contextMenu(railButton(name), { clientX: 40, clientY: 120 });
  fireEvent.click(await screen.findByRole('menuitem', { name: item }));
  return screen.findByRole('alertdialog');
}

// The service answers in-process; under a loaded machine a few round trips can take seconds.
vi.setConfig({ testTimeout: 20000 });

describe('first load', () => {
  it('opens the first server with its structure and starts the hub', async () => {
    await renderLoaded();
    const servers = useServerStore.getState().servers;
    expect(servers.map((server) => server.name)).toEqual(['Corvane Lounge', 'Kod Kulübü', 'Game Night']);
    for (const server of servers) expect(railButton(server.name)).toBeTruthy();
    const state = useServerStore.getState();
    expect(state.activeServerId).toBe(servers[0].id);
    expect(state.channels[servers[0].id]?.length).toBeGreaterThan(0);
    expect(state.activeTextChannelId).not.toBeNull();
    expect(hub.startSignalR).toHaveBeenCalledTimes(1);
    expect(hub.joinServer).toHaveBeenCalledWith(servers[0].id);
    expect(useNotificationStore.getState().unreadCount).toBeGreaterThan(0);
  });

  it('asks for the remembered server and channel beside the server list, opens them with those answers and waits for no hub', async () => {
    const server = await svc.serverNamed(token, 'Kod Kulübü');
    const channels = (await svc.call('GET', `/api/servers/${server.id}/channels`, undefined, token))
      .data as ChannelRecord[];
    const channel = channels.filter((entry) => entry.type === 'text').at(-1)!;
    localStorage.setItem(
      LAST_PLACE_KEY,
      JSON.stringify({
        [useAuthStore.getState().user!.id]: { serverId: server.id, channels: { [server.id]: channel.id } },
      }),
    );
    // The server list answers late, and the hub never connects.
    await svc.call('POST', '/__test/failures', { method: 'GET', path: '/api/servers', delayMs: 700, count: 1 });
    hub.startSignalR.mockImplementationOnce(() => new Promise<void>(() => {}));
    await svc.call('DELETE', '/__test/requests');

    await renderLoaded();
    expect(useServerStore.getState().activeServerId).toBe(server.id);
    expect(useServerStore.getState().activeTextChannelId).toBe(channel.id);
    expect(hub.joinServer).toHaveBeenCalledWith(server.id);
    const log = (await svc.requests()).map((entry) => `${entry.method} ${entry.path}`);
    const answered = (path: string) => log.indexOf(`GET ${path}`);
    expect(answered('/api/servers')).toBeGreaterThan(-1);
    // Both were asked at once and answered while the list was still on its way...
    expect(answered(`/api/servers/${server.id}/channels`)).toBeLessThan(answered('/api/servers'));
    expect(answered(`/api/channels/${channel.id}/messages`)).toBeLessThan(answered('/api/servers'));
    // ...and opening the server used that structure instead of asking for it again.
    expect(log.filter((entry) => entry === `GET /api/servers/${server.id}/channels`)).toHaveLength(1);
  });

  it('leaves the user at home when they went there while the load was still running', async () => {
    hub.startSignalR.mockImplementationOnce(async () => {
      selectHome();
    });
    render(<Workspace />);
    await waitFor(() => expect(useShellData.getState().phase).toBe('ready'), { timeout: 5000 });
    expect(useWorkspaceStore.getState().activeWorkspace).toBe('friends');
    expect(useServerStore.getState().activeServerId).toBeNull();
  });

  it('shows why the server list failed, offers a retry and does not start the hub', async () => {
    await svc.call('POST', '/__test/failures', { method: 'GET', path: '/api/servers', drop: true, count: 1 });
    render(<Workspace />);
    const card = await screen.findByRole('alert', {}, { timeout: 5000 });
    expect(card.className).toContain('load-error-card');
    const reason = useShellData.getState().loadError;
    expect(reason).toBeTruthy();
    expect(toastTexts()).toContain(reason);
    expect(within(card).getByText(reason!)).toBeTruthy();
    expect(hub.startSignalR).not.toHaveBeenCalled();
    expect(useServerStore.getState().servers).toEqual([]);

    fireEvent.click(within(card).getByRole('button', { name: 'Retry' }));
    await waitFor(() => expect(useShellData.getState().phase).toBe('ready'), { timeout: 5000 });
    expect(screen.queryByRole('alert')).toBeNull();
    expect(railButton('Game Night')).toBeTruthy();
    expect(hub.startSignalR).toHaveBeenCalledTimes(1);
    expect(useServerStore.getState().channels[useServerStore.getState().servers[0].id]?.length).toBeGreaterThan(0);
  });
});

describe('right column drawer', () => {
  it('opens over the centre from its edge tab, names what it shows and closes with Escape', async () => {
    await renderLoaded();
    const toggle = screen.getByRole('button', { name: 'Show members' });
    const column = document.querySelector('.workspace-page__right')!;
    expect(column.classList.contains('is-drawer-open')).toBe(false);
    fireEvent.click(toggle);
    expect(column.classList.contains('is-drawer-open')).toBe(true);
    expect(toggle.getAttribute('aria-expanded')).toBe('true');
    expect(toggle.getAttribute('aria-label')).toBe('Hide panel');
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(column.classList.contains('is-drawer-open')).toBe(false);
    useWorkspaceStore.getState().setActiveWorkspace('friends');
    expect(await screen.findByRole('button', { name: 'Show friends' })).toBeTruthy();
  });
});

describe('selecting channels', () => {
  it('opens a text channel with its unread count and notifications cleared, and joins a voice channel without losing the text channel', async () => {
    await renderLoaded();
    const serverId = useServerStore.getState().activeServerId!;
    const channels = useServerStore.getState().channels[serverId]!;
    const text = channels.filter((channel) => channel.type === 'text')[1];
    const voice = channels.find((channel) => channel.type === 'voice')!;
    const join = vi.fn();
    setShellVoiceControls({
      joinVoiceChannel: join,
      joinConversationVoice: vi.fn(),
      leaveVoiceChannel: vi.fn(),
      readResumableSession: () => null,
    });
    useReadStateStore.setState({ counts: { ...useReadStateStore.getState().counts, [text.id]: 4 } });
    await svc.call('DELETE', '/__test/requests');

    onSelectChannel(text);
    expect(useReadStateStore.getState().counts[text.id]).toBe(0);
    expect(useServerStore.getState()).toMatchObject({ activeChannelId: text.id, activeTextChannelId: text.id });
    await waitFor(
      async () => {
        const { data } = await svc.call('GET', '/__test/requests');
        const log = data as { method: string; path: string; body?: { channelId?: string } }[];
        expect(
          log.some(
            (entry) =>
              entry.method === 'POST' && entry.path === '/api/notifications/read' && entry.body?.channelId === text.id,
          ),
        ).toBe(true);
      },
      { timeout: 5000 },
    );

    onSelectChannel(voice);
    expect(join).toHaveBeenCalledWith(voice.id);
    expect(useServerStore.getState()).toMatchObject({ activeChannelId: voice.id, activeTextChannelId: text.id });
    await onLeaveVoiceChannel();
    expect(useServerStore.getState().activeChannelId).toBe(text.id);
  });
});

describe('outside links', () => {
  it('a link in a forum post asks for confirmation at once, and the confirmation never follows the user elsewhere', async () => {
    await renderLoaded();
    const serverId = useServerStore.getState().activeServerId!;
    const channels = useServerStore.getState().channels[serverId]!;
    const ideas = channels.find((channel) => channel.type === 'forum')!;
    const general = channels.find((channel) => channel.name === 'general')!;
    await svc.call(
      'POST',
      `/api/channels/${ideas.id}/forum/posts`,
      { name: 'Reading list', content: 'See https://example.com/forum-guide first', tagIds: [] },
      await svc.tokenOf('mert'),
    );

    onSelectChannel(ideas);
    fireEvent.click(await screen.findByText('Reading list', {}, { timeout: 5000 }));
    const link = await screen.findByRole('link', { name: 'https://example.com/forum-guide' }, { timeout: 5000 });
    fireEvent.click(link);
    const dialog = screen.getByRole('dialog', { name: 'You are leaving Corvane' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('dialog')).toBeNull();

    onSelectChannel(general);
    await waitFor(
      () =>
        expect(
          document.querySelector(`.timeline-scroller[data-channel-id="${general.id}"] .message-row`),
        ).not.toBeNull(),
      { timeout: 5000 },
    );
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('leaving and deleting servers', () => {
  it('leaves the voice room of a server that is not the open one before leaving it', async () => {
    await renderLoaded();
    const gameNight = useServerStore.getState().servers.find((server) => server.name === 'Game Night')!;
    const channels: ChannelRecord[] = await loadServer(gameNight.id);
    const voice = channels.find((channel) => channel.type === 'voice')!;
    useVoiceStore.setState({ activeScope: 'channel', activeChannelId: voice.id });
    const seenBeforeLeaving: string[] = [];
    const leave = vi.fn(async () => {
      const { data } = await svc.call('GET', '/__test/requests');
      for (const entry of data as { method: string; path: string }[])
        seenBeforeLeaving.push(`${entry.method} ${entry.path}`);
      useVoiceStore.setState({ activeScope: null, activeChannelId: null });
    });
    setShellVoiceControls({
      joinVoiceChannel: vi.fn(),
      joinConversationVoice: vi.fn(),
      leaveVoiceChannel: leave,
      readResumableSession: () => null,
    });

    const dialog = await openServerMenu('Game Night', 'Leave server');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Leave server' }));
    await waitFor(() => expect(toastTexts()).toContain('You left the server'), { timeout: 5000 });
    expect(leave).toHaveBeenCalledTimes(1);
    expect(seenBeforeLeaving.some((line) => line.startsWith('DELETE') && line.includes('/membership'))).toBe(false);
    expect(hub.leaveServer).toHaveBeenCalledWith(gameNight.id);
    expect(useServerStore.getState().servers.some((server) => server.id === gameNight.id)).toBe(false);
    expect(useServerStore.getState().activeServerId).toBe(useServerStore.getState().servers[0].id);
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });

  it('keeps the dialog open and the server listed when leaving fails', async () => {
    await renderLoaded();
    const kulup = useServerStore.getState().servers.find((server) => server.name === 'Kod Kulübü')!;
    await svc.call('POST', '/__test/failures', {
      method: 'DELETE',
      path: `/api/servers/${kulup.id}/membership`,
      status: 500,
    });
    const dialog = await openServerMenu('Kod Kulübü', 'Leave server');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Leave server' }));
    await waitFor(() => expect(errorToastShown()).toBe(true), { timeout: 5000 });
    expect(screen.getByRole('alertdialog')).toBeTruthy();
    expect(within(dialog).getByRole('button', { name: 'Leave server' })).toHaveProperty('disabled', false);
    expect(useServerStore.getState().servers.some((server) => server.id === kulup.id)).toBe(true);
    expect(hub.leaveServer).not.toHaveBeenCalled();
  });

  it('deletes the open server only after its exact name is typed, then opens the first remaining one', async () => {
    await renderLoaded();
    const lounge = useServerStore.getState().servers[0];
    const dialog = await openServerMenu('Corvane Lounge', 'Delete server');
    const confirm = within(dialog).getByRole('button', { name: 'Delete server' });
    const field = within(dialog).getByLabelText('Type the server name to confirm');
    expect(document.activeElement).toBe(field);
    fireEvent.change(field, { target: { value: 'corvane lounge' } });
    expect(confirm).toHaveProperty('disabled', true);
    fireEvent.change(field, { target: { value: 'Corvane Lounge  ' } });
    expect(confirm).toHaveProperty('disabled', false);
    fireEvent.keyDown(field, { key: 'Enter' });
    await waitFor(() => expect(toastTexts()).toContain('Server deleted'), { timeout: 5000 });
    const state = useServerStore.getState();
    expect(state.servers.map((server) => server.name)).toEqual(['Kod Kulübü', 'Game Night']);
    await waitFor(() => expect(useServerStore.getState().channels[state.servers[0].id]?.length).toBeGreaterThan(0), {
      timeout: 5000,
    });
    expect(useServerStore.getState().activeServerId).toBe(state.servers[0].id);
    const { status } = await svc.call('GET', `/api/servers/${lounge.id}`, undefined, token);
    expect(status).toBe(404);
  });
});

describe('joining servers', () => {
  async function inviteFromMert(serverName: string): Promise<{ code: string; serverId: string }> {
    const mertToken = await svc.tokenOf('mert');
    const server = await svc.serverNamed(mertToken, serverName);
    const invite = await svc.call(
      'POST',
      `/api/servers/${server.id}/invites`,
      { expiresInHours: 24, isUnlimited: false },
      mertToken,
    );
    return { code: (invite.data as { code: string }).code, serverId: server.id };
  }

  it('opens a server joined with a pasted invite link with its channels loaded', async () => {
    const { code, serverId } = await inviteFromMert('Game Night');
    await svc.call('DELETE', `/api/servers/${serverId}/membership`, undefined, token);
    await renderLoaded();
    useWorkspaceStore.getState().setActiveWorkspace('friends');

    fireEvent.click(screen.getByRole('button', { name: 'Add server' }));
    fireEvent.click(await screen.findByRole('tab', { name: 'Join' }));
    fireEvent.change(screen.getByLabelText('Invite code'), {
      target: { value: `  corvane://invite/${code}?from=chat ` },
    });
    fireEvent.click(screen.getByRole('button', { name: 'Join server' }));

    await waitFor(() => expect(useServerStore.getState().activeServerId).toBe(serverId), { timeout: 5000 });
    await waitFor(() => expect(useServerStore.getState().channels[serverId]?.length).toBeGreaterThan(0), {
      timeout: 5000,
    });
    expect(useWorkspaceStore.getState().activeWorkspace).toBe('server');
    expect(useServerStore.getState().activeTextChannelId).not.toBeNull();
    expect(hub.joinServer).toHaveBeenCalledWith(serverId);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('opens a server joined from the directory with its channels loaded', async () => {
    const gameNight = await svc.serverNamed(token, 'Game Night');
    await svc.call('DELETE', `/api/servers/${gameNight.id}/membership`, undefined, token);
    await renderLoaded();
    fireEvent.click(screen.getByRole('button', { name: 'Discover servers' }));
    const dialog = await screen.findByRole('dialog');
    const card = (await within(dialog).findByText('Game Night', {}, { timeout: 5000 })).closest('li')!;
    fireEvent.click(within(card).getByRole('button', { name: 'Join' }));
    await waitFor(() => expect(useServerStore.getState().activeServerId).toBe(gameNight.id), { timeout: 5000 });
    await waitFor(() => expect(useServerStore.getState().channels[gameNight.id]?.length).toBeGreaterThan(0), {
      timeout: 5000,
    });
    expect(useServerStore.getState().activeTextChannelId).not.toBeNull();
    expect(hub.joinServer).toHaveBeenCalledWith(gameNight.id);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('shows an invite that waited for sign-in once the first load is done, joins it only when accepted, and leaves its server open', async () => {
    const { code, serverId } = await inviteFromMert('Game Night');
    await svc.call('DELETE', `/api/servers/${serverId}/membership`, undefined, token);
    useAuthStore.setState({ pendingInviteCode: code });
    render(<Workspace />);
    const prompt = await screen.findByRole('dialog', { name: 'You were invited to a server' }, { timeout: 10000 });
    await within(prompt).findByText('Game Night', {}, { timeout: 5000 });
    expect(within(prompt).getByText('Mert Kaya invited you')).toBeTruthy();
    expect(useServerStore.getState().servers.some((server) => server.id === serverId)).toBe(false);
    fireEvent.click(within(prompt).getByRole('button', { name: 'Join server' }));
    await waitFor(() => expect(toastTexts()).toContain('Invite accepted'), { timeout: 10000 });
    expect(screen.queryByRole('dialog')).toBeNull();
    await waitFor(() => expect(useServerStore.getState().channels[serverId]?.length).toBeGreaterThan(0), {
      timeout: 5000,
    });
    expect(useServerStore.getState().activeServerId).toBe(serverId);
    expect(useAuthStore.getState().pendingInviteCode).toBeNull();
    expect(useShellData.getState().phase).toBe('ready');
  });

  it('shows an invalid invite inline and keeps the dialog', async () => {
    await renderLoaded();
    fireEvent.click(screen.getByRole('button', { name: 'Add server' }));
    fireEvent.click(await screen.findByRole('tab', { name: 'Join' }));
    fireEvent.change(screen.getByLabelText('Invite code'), { target: { value: 'nosuchcode' } });
    fireEvent.click(screen.getByRole('button', { name: 'Join server' }));
    const error = await within(screen.getByRole('dialog')).findByRole('alert', {}, { timeout: 5000 });
    expect(error.textContent).toBeTruthy();
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it('opens the server of an invite the user already belongs to, once per run unless asked from a card', async () => {
    const { code, serverId } = await inviteFromMert('Game Night');
    await renderLoaded();
    await expect(openInvite(code)).resolves.toBe(true);
    expect(toastTexts()).toContain('You were already in this server, so it opened directly');
    expect(useServerStore.getState().activeServerId).toBe(serverId);
    expect(useServerStore.getState().channels[serverId]?.length).toBeGreaterThan(0);

    await expect(openInvite(code)).resolves.toBe(false);
    await expect(joinInvite(code)).resolves.toBe(true);
  });

  it('lets a failed invite be tried again', async () => {
    await renderLoaded();
    await expect(openInvite('missing-code')).resolves.toBe(false);
    expect(errorToastShown()).toBe(true);
    const { data: before } = await svc.call('GET', '/__test/requests');
    await openInvite('missing-code');
    const { data: after } = await svc.call('GET', '/__test/requests');
    expect((after as unknown[]).length).toBeGreaterThan((before as unknown[]).length);
  });
});
