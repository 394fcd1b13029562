import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChannelRecord, RoleRecord, ServerRecord } from '../../api/types';
import { installFetch, json, empty, settle, type RecordedRequest } from '../../session/testFetch';
import { usePreferencesStore } from '../../stores/preferencesStore';
import { usePopoutStore } from '../../stores/popoutStore';
import { useReadStateStore } from '../../stores/readStateStore';
import { useServerStore } from '../../stores/serverStore';
import { useToastStore } from '../../stores/toastStore';
import { useVoiceStore, type VoiceParticipant } from '../../stores/voiceStore';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import {
  categoryRecord,
  channelRecord,
  memberRecord,
  memberWithRoles,
  roleRecord,
  serverRecord,
} from '../../test/records';
import { meUser, signInStored } from '../../test/storedSession';
import { ChannelSidebar } from './ChannelSidebar';
import { useShellPanels } from '../shell/shellPanels';
import { clearToasts, toastTexts } from '../../test/storeHelpers';

const ME = 'u-me';
const OWNER = 'u-owner';

const category = (id: string, name: string, position: number) => categoryRecord(id, 's1', name, position);
const channel = (id: string, categoryId: string | null, position: number, type: ChannelRecord['type'] = 'text') =>
  channelRecord(id, 's1', { type, categoryId, position, effectivePermissions: ['ViewChannel'] });

const CATEGORIES = [category('k-chat', 'Chat', 0), category('k-voice', 'Voice', 1)];
const CHANNELS = [
  channel('general', 'k-chat', 0),
  channel('random', 'k-chat', 1),
  channel('ideas', 'k-chat', 2),
  channel('lounge', 'k-voice', 0, 'voice'),
];

function serverWith(permissions: string[], ownerId = OWNER): ServerRecord {
  return serverRecord('s1', { name: 'Night Owls', ownerId, memberCount: 3, currentUserPermissions: permissions });
}

/** A small stand-in for the service: answers the structure reads and records every request. */
function installService(options: { refuseLayout?: boolean; server: ServerRecord }) {
  return installFetch((request: RecordedRequest) => {
    const { method, path } = request;
    if (method === 'PUT' && path === '/servers/s1/channels/layout') {
      return options.refuseLayout ? json({ code: 'servers.forbidden', message: 'No.' }, 403) : empty();
    }
    if (method === 'GET' && path === '/servers/s1') return json(options.server);
    if (method === 'GET' && path === '/servers/s1/channels/categories') return json(CATEGORIES);
    if (method === 'GET' && path === '/servers/s1/channels') return json(CHANNELS);
    if (method === 'GET' && path === '/servers/s1/members/directory') return json({ members: [], nextCursor: null });
    if (method === 'GET' && /^\/servers\/s1\/(members|read-states|roles|commands|voice-state)$/.test(path))
      return json([]);
    if (method === 'POST' && path === '/servers/s1/channels') {
      const body = request.body as { name: string; categoryId: string | null; type: string };
      return json({ ...channel('fresh', body.categoryId, 0, body.type as ChannelRecord['type']), name: body.name });
    }
    if (method === 'POST' && path === '/servers/s1/invites')
      return json({ id: 'i1', code: 'AbC123', expiresAt: '2030-01-02T10:30:00Z', maxUses: null });
    if (method === 'PUT' && path.startsWith('/channels/')) return json({});
    if (method === 'GET' && path === '/friends') {
      const friend = (userId: string, displayName: string) => ({
        userId,
        username: userId,
        displayName,
        avatarUrl: null,
        status: 'online',
        directConversationId: null,
        friendsSince: '2026-01-01T00:00:00Z',
      });
      return json({
        friends: [friend('f-in', 'Already Here'), friend('f-out', 'Not Yet')],
        incomingRequests: [],
        outgoingRequests: [],
        blockedUsers: [],
        blockedByUsers: [],
      });
    }
    return json({});
  });
}

function showSidebar(permissions: string[], options: { ownerId?: string; refuseLayout?: boolean } = {}) {
  const server = serverWith(permissions, options.ownerId);
  const service = installService({ server, refuseLayout: options.refuseLayout });
  const store = useServerStore.getState();
  store.setServers([server]);
  store.setCategories('s1', CATEGORIES);
  store.setChannels('s1', CHANNELS);
  store.setActiveServer('s1');
  store.setActiveChannel('general');
  const view = render(<ChannelSidebar userPanel={false} />);
  return { service, view };
}

function row(name: string): HTMLElement {
  return document.querySelector<HTMLElement>(`[data-row-id="${name}"]`)!;
}

function menuItems(): string[] {
  const menu = screen.queryByRole('menu');
  if (!menu) return [];
  return Array.from(menu.querySelectorAll<HTMLElement>('[data-menu-item]')).map(
    (item) => item.dataset.menuItem! + (item.getAttribute('aria-disabled') === 'true' ? ':off' : ''),
  );
}

function order(): string[] {
  return Array.from(document.querySelectorAll<HTMLElement>('[data-row-id]')).map((element) => element.dataset.rowId!);
}

beforeEach(() => {
  usePreferencesStore.getState().setLocalePreference('en');
  signInStored(meUser(ME), 'refresh-1');
});

afterEach(() => {
  cleanup();
  useServerStore.getState().reset();
  useReadStateStore.getState().reset();
  clearToasts();
  useWorkspaceStore.getState().reset();
  vi.unstubAllGlobals();
});

const NOTIFY_AND_MUTE = [
  'level-Default',
  'level-AllMessages',
  'level-MentionsOnly',
  'level-Nothing',
  'mute-m15',
  'mute-h1',
  'mute-h8',
  'mute-d1',
  'mute-forever',
  'mute-clear',
];

describe('permission-gated menus', () => {
  const cases: {
    who: string;
    permissions: string[];
    owner?: boolean;
    server: string[];
    channel: string[];
    categoryMenu: boolean;
    toolbar: boolean;
  }[] = [
    {
      who: 'a member without rights',
      permissions: [],
      server: ['leave-server'],
      channel: NOTIFY_AND_MUTE,
      categoryMenu: false,
      toolbar: false,
    },
    {
      who: 'a member who may only create invites',
      permissions: ['CreateInvites'],
      server: ['settings', 'invite', 'leave-server'],
      channel: NOTIFY_AND_MUTE,
      categoryMenu: false,
      toolbar: false,
    },
    {
      who: 'a channel editor',
      permissions: ['EditChannels'],
      server: ['settings', 'leave-server'],
      channel: ['settings', 'permissions', ...NOTIFY_AND_MUTE],
      categoryMenu: true,
      toolbar: false,
    },
    {
      who: 'a member who may only delete channels',
      permissions: ['DeleteChannels'],
      server: ['leave-server'],
      channel: ['settings:off', 'permissions:off', ...NOTIFY_AND_MUTE, 'delete'],
      categoryMenu: true,
      toolbar: false,
    },
    {
      who: 'a channel creator',
      permissions: ['CreateChannels'],
      server: ['create-channel', 'create-category', 'leave-server'],
      channel: NOTIFY_AND_MUTE,
      categoryMenu: true,
      toolbar: true,
    },
    {
      who: 'the owner with an empty list',
      permissions: [],
      owner: true,
      server: ['settings', 'invite', 'create-channel', 'create-category', 'delete-server'],
      channel: ['settings', 'permissions', ...NOTIFY_AND_MUTE, 'delete'],
      categoryMenu: true,
      toolbar: true,
    },
    {
      who: 'an administrator',
      permissions: ['Administrator'],
      server: ['settings', 'invite', 'create-channel', 'create-category', 'leave-server'],
      channel: ['settings', 'permissions', ...NOTIFY_AND_MUTE, 'delete'],
      categoryMenu: true,
      toolbar: true,
    },
  ];

  it.each(cases)('$who', ({ permissions, owner, server, channel: channelItems, categoryMenu, toolbar }) => {
    showSidebar(permissions, { ownerId: owner ? ME : OWNER });

    fireEvent.click(screen.getByRole('button', { name: /Night Owls/ }));
    expect(menuItems()).toEqual(server);
    fireEvent.keyDown(screen.getByRole('menu'), { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();

    fireEvent.contextMenu(row('random'));
    expect(menuItems()).toEqual(channelItems);
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('menu')).toBeNull();

    fireEvent.contextMenu(row('k-chat'));
    expect(screen.queryByRole('menu') !== null).toBe(categoryMenu);
    fireEvent.mouseDown(document.body);

    expect(screen.queryByRole('button', { name: 'Add channel' }) !== null).toBe(toolbar);
    // Only holders of the channel-order right (the owner and administrators here) may drag rows.
    expect(document.querySelectorAll('.is-draggable').length > 0).toBe(
      owner === true || permissions.includes('Administrator'),
    );
  });

  it('the server header toggles its menu, and a press elsewhere, a scroll or a resize closes it', () => {
    showSidebar([]);
    const trigger = screen.getByRole('button', { name: /Night Owls/ });
    const press = () => {
      fireEvent.mouseDown(trigger);
      fireEvent.click(trigger);
    };
    press();
    expect(trigger.getAttribute('aria-expanded')).toBe('true');
    press();
    expect(screen.queryByRole('menu')).toBeNull();
    press();
    fireEvent.scroll(document.querySelector('.channel-tree')!);
    expect(screen.queryByRole('menu')).toBeNull();
    press();
    act(() => {
      window.dispatchEvent(new Event('resize'));
    });
    expect(screen.queryByRole('menu')).toBeNull();
    fireEvent.contextMenu(trigger);
    expect(menuItems()).toEqual(['leave-server']);
  });

  it('a member without rights can set the notification level and mute a channel', async () => {
    const { service } = showSidebar([]);
    fireEvent.contextMenu(row('random'));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Only mentions' }));
    await act(() => settle());
    fireEvent.contextMenu(row('random'));
    const before = Date.now();
    fireEvent.click(screen.getByRole('menuitem', { name: 'Until I turn it back on' }));
    await act(() => settle());

    const level = service.requests.find((r) => r.path === '/channels/random/notification-preference');
    expect(level).toMatchObject({ method: 'PUT', body: { level: 'MentionsOnly' } });
    const mute = service.requests.find((r) => r.path === '/channels/random/mute')!;
    const until = Date.parse((mute.body as { mutedUntil: string }).mutedUntil);
    const hundredYears = 100 * 365 * 24 * 3600 * 1000;
    expect(until - before).toBeGreaterThanOrEqual(hundredYears - 1000);
    expect(until - before).toBeLessThan(hundredYears + 60_000);
    expect(toastTexts()).toEqual(['You will be notified only of mentions', 'Channel muted']);
  });

  it('the settings entry of a member who may only create invites asks the shell for the server settings', () => {
    showSidebar(['CreateInvites']);
    fireEvent.click(screen.getByRole('button', { name: /Night Owls/ }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Server settings' }));
    expect(useShellPanels.getState().serverPanel).toEqual({ serverId: expect.any(String), panel: 'settings' });
    act(() => useShellPanels.getState().closeServerPanel());
  });
});

describe('deleting the server from its header', () => {
  it('needs the exact name (surrounding spaces aside), then removes the server and goes home', async () => {
    const { service } = showSidebar([], { ownerId: ME });
    useWorkspaceStore.getState().setActiveWorkspace('server');
    fireEvent.click(screen.getByRole('button', { name: /Night Owls/ }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Delete server' }));
    const dialog = screen.getByRole('alertdialog');
    const confirm = () => within(dialog).getByRole('button', { name: 'Delete server' }) as HTMLButtonElement;
    const field = within(dialog).getByLabelText('Type the server name to confirm');
    for (const [typed, ready] of [
      ['night owls', false],
      ['Night Owl', false],
      ['  Night Owls ', true],
    ] as const) {
      fireEvent.change(field, { target: { value: typed } });
      expect(confirm().disabled).toBe(!ready);
    }
    fireEvent.click(confirm());
    await act(() => settle());
    expect(service.requests.find((r) => r.method === 'DELETE')?.path).toBe('/servers/s1');
    expect(useServerStore.getState().servers).toEqual([]);
    expect(useWorkspaceStore.getState().activeWorkspace).toBe('friends');
    expect(toastTexts()).toEqual(['Server deleted']);
  });
});

describe('channel rows', () => {
  it('marks unread text channels except the active one and caps mention badges', () => {
    useReadStateStore.getState().setServerSnapshots(
      ['general', 'random', 'ideas'],
      [
        {
          channelId: 'general',
          unreadCount: 4,
          firstUnreadAt: null,
          firstUnreadMessageId: null,
          lastReadAt: null,
          lastReadMessageId: null,
        },
        {
          channelId: 'random',
          unreadCount: 2,
          firstUnreadAt: null,
          firstUnreadMessageId: null,
          lastReadAt: null,
          lastReadMessageId: null,
        },
      ],
    );
    showSidebar([]);
    expect(row('general').className).toContain('is-active');
    expect(row('general').className).not.toContain('is-unread');
    expect(row('random').className).toContain('is-unread');
    expect(row('ideas').className).not.toContain('is-unread');

    cleanup();
    render(<ChannelSidebar userPanel={false} channelTagCounts={{ random: 150, ideas: 3 }} />);
    expect(row('random').querySelector('.channel-row__mentions')?.textContent).toBe('99+');
    expect(row('ideas').querySelector('.channel-row__mentions')?.textContent).toBe('3');
  });

  it('a click selects the channel and clears its unread count', () => {
    useReadStateStore.getState().setServerSnapshots(
      ['random'],
      [
        {
          channelId: 'random',
          unreadCount: 2,
          firstUnreadAt: null,
          firstUnreadMessageId: null,
          lastReadAt: null,
          lastReadMessageId: null,
        },
      ],
    );
    showSidebar([]);
    fireEvent.click(row('random'));
    expect(useServerStore.getState().activeChannelId).toBe('random');
    expect(useServerStore.getState().activeTextChannelId).toBe('random');
    expect(useReadStateStore.getState().counts.random).toBe(0);
    expect(row('random').className).toContain('is-active');
  });

  it('categories collapse and expand, hiding their channels', () => {
    showSidebar([]);
    const header = row('k-chat');
    expect(header.getAttribute('aria-expanded')).toBe('true');
    fireEvent.click(header);
    expect(header.getAttribute('aria-expanded')).toBe('false');
    expect(row('general')).toBeNull();
    expect(row('lounge')).not.toBeNull();
    fireEvent.click(header);
    expect(order()).toEqual(['k-chat', 'general', 'random', 'ideas', 'k-voice', 'lounge']);
  });
});

/** Drags one row onto another with the pointer (past the start threshold). */
function dragOnto(from: HTMLElement, to: HTMLElement) {
  fireEvent.pointerDown(from, { button: 0, buttons: 1, clientX: 10, clientY: 10, pointerId: 1 });
  fireEvent.pointerMove(from, { buttons: 1, clientX: 12, clientY: 12, pointerId: 1 });
  fireEvent.pointerMove(to, { buttons: 1, clientX: 10, clientY: 60, pointerId: 1 });
  fireEvent.pointerUp(to, { button: 0, buttons: 0, clientX: 10, clientY: 60, pointerId: 1 });
}

describe('reordering', () => {
  it('applies the move at once and saves the whole layout', async () => {
    const { service } = showSidebar(['ManageChannelOrder']);
    dragOnto(row('ideas'), row('general'));
    // The click that ends the drag does not select the dragged channel.
    fireEvent.click(row('ideas'));
    expect(useServerStore.getState().activeChannelId).toBe('general');
    expect(order()).toEqual(['k-chat', 'ideas', 'general', 'random', 'k-voice', 'lounge']);
    expect(document.querySelector('.channel-tree')?.className).toContain('is-reordering');
    await act(() => settle());
    const save = service.requests.find((r) => r.path === '/servers/s1/channels/layout')!;
    expect(save.method).toBe('PUT');
    expect((save.body as { channels: unknown[] }).channels).toEqual([
      { id: 'ideas', categoryId: 'k-chat', position: 0 },
      { id: 'general', categoryId: 'k-chat', position: 1 },
      { id: 'random', categoryId: 'k-chat', position: 2 },
      { id: 'lounge', categoryId: 'k-voice', position: 0 },
    ]);
    expect(document.querySelector('.channel-tree')?.className).not.toContain('is-reordering');
    fireEvent.click(row('ideas'));
    expect(useServerStore.getState().activeChannelId).toBe('ideas');
  });

  it('rolls back with a toast and a reload when the service refuses the layout', async () => {
    const { service } = showSidebar(['ManageChannelOrder'], { refuseLayout: true });
    dragOnto(row('lounge'), row('general'));
    expect(order()).toEqual(['k-chat', 'lounge', 'general', 'random', 'ideas', 'k-voice']);
    await act(() => settle(40));
    expect(useToastStore.getState().toasts.map((toast) => toast.type)).toEqual(['error']);
    expect(service.requests.some((r) => r.method === 'GET' && r.path === '/servers/s1/channels')).toBe(true);
    expect(order()).toEqual(['k-chat', 'general', 'random', 'ideas', 'k-voice', 'lounge']);
  });

  it('a category dropped among the channels of another category lands after that category, never inside it', async () => {
    const { service } = showSidebar(['ManageChannelOrder']);
    dragOnto(row('k-voice'), row('random'));
    await act(() => settle());
    expect(order()).toEqual(['k-chat', 'general', 'random', 'ideas', 'k-voice', 'lounge']);
    expect(service.requests.some((r) => r.path === '/servers/s1/channels/layout')).toBe(false);

    dragOnto(row('k-chat'), row('lounge'));
    expect(order()).toEqual(['k-voice', 'lounge', 'k-chat', 'general', 'random', 'ideas']);
    await act(() => settle());
    const save = service.requests.find((r) => r.path === '/servers/s1/channels/layout')!;
    expect((save.body as { categories: unknown[] }).categories).toEqual([
      { id: 'k-voice', position: 0 },
      { id: 'k-chat', position: 1 },
    ]);
    expect(
      (save.body as { channels: { id: string; categoryId: string | null }[] }).channels.find((c) => c.id === 'lounge')
        ?.categoryId,
    ).toBe('k-voice');
  });

  it('Alt+Shift+Arrow moves the focused row within its list', async () => {
    const { service } = showSidebar(['ManageChannelOrder']);
    fireEvent.keyDown(row('general'), { key: 'ArrowUp', altKey: true, shiftKey: true });
    fireEvent.keyDown(row('general'), { key: 'ArrowDown', shiftKey: true });
    expect(service.requests).toHaveLength(0);
    fireEvent.keyDown(row('general'), { key: 'ArrowDown', altKey: true, shiftKey: true });
    expect(order()).toEqual(['k-chat', 'random', 'general', 'ideas', 'k-voice', 'lounge']);
    await act(() => settle());
    fireEvent.keyDown(row('k-voice'), { key: 'ArrowUp', altKey: true, shiftKey: true });
    expect(order()).toEqual(['k-voice', 'lounge', 'k-chat', 'random', 'general', 'ideas']);
    await act(() => settle());
    expect(service.requests.filter((r) => r.path === '/servers/s1/channels/layout')).toHaveLength(2);
  });

  it('a press that moves less than the threshold is a plain click', () => {
    const { service } = showSidebar(['ManageChannelOrder']);
    fireEvent.pointerDown(row('random'), { button: 0, buttons: 1, clientX: 10, clientY: 10 });
    fireEvent.pointerMove(row('random'), { buttons: 1, clientX: 13, clientY: 14 });
    fireEvent.pointerUp(row('random'), { button: 0, clientX: 13, clientY: 14 });
    fireEvent.click(row('random'));
    expect(useServerStore.getState().activeChannelId).toBe('random');
    expect(document.body.classList.contains('is-channel-dragging')).toBe(false);
    expect(service.requests).toHaveLength(0);
  });
});

describe('creating and inviting', () => {
  it('a channel created in a category lands at its end and the layout is saved', async () => {
    const { service } = showSidebar(['CreateChannels']);
    fireEvent.contextMenu(row('k-chat'));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Create channel' }));
    const dialog = screen.getByRole('dialog');
    expect(within(dialog).getByText('Add a new channel inside "Chat".')).toBeTruthy();
    const create = within(dialog).getByRole('button', { name: 'Create channel' }) as HTMLButtonElement;
    expect(create.disabled).toBe(true);
    fireEvent.change(within(dialog).getByLabelText('Name'), { target: { value: '  builds  ' } });
    fireEvent.change(within(dialog).getByLabelText('Topic'), { target: { value: '  CI news ' } });
    fireEvent.click(create);
    await act(() => settle(40));

    expect(service.requests.find((r) => r.method === 'POST')?.body).toEqual({
      name: 'builds',
      topic: 'CI news',
      type: 'text',
      categoryId: 'k-chat',
    });
    const save = service.requests.find((r) => r.path === '/servers/s1/channels/layout')!;
    expect((save.body as { channels: unknown[] }).channels).toContainEqual({
      id: 'fresh',
      categoryId: 'k-chat',
      position: 3,
    });
    expect(order()).toEqual(['k-chat', 'general', 'random', 'ideas', 'fresh', 'k-voice', 'lounge']);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('without the manage right the invite dialog offers no permanent toggle and creates a 24-hour invite', async () => {
    const { service } = showSidebar(['CreateInvites']);
    fireEvent.click(screen.getByRole('button', { name: /Night Owls/ }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Create invite' }));
    await act(() => settle());
    const dialog = screen.getByRole('dialog');
    expect(within(dialog).queryByRole('checkbox')).toBeNull();
    expect(within(dialog).getByText(/standard 24-hour invite/)).toBeTruthy();
    expect(service.requests.find((r) => r.path === '/servers/s1/invites')?.body).toEqual({
      expiresInHours: 24,
      isUnlimited: false,
    });
    expect((within(dialog).getByRole('textbox') as HTMLInputElement).value).toBe(
      'http://127.0.0.1:8787/en/invite/AbC123',
    );
  });

  it('with both invite rights the permanent toggle creates a new unlimited invite, and copying confirms', async () => {
    const writeText = vi.fn(async () => {});
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } });
    const { service } = showSidebar(['CreateInvites', 'ManageInvites']);
    fireEvent.click(screen.getByRole('button', { name: /Night Owls/ }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Create invite' }));
    await act(() => settle());
    fireEvent.click(screen.getByRole('checkbox'));
    await act(() => settle());
    const bodies = service.requests.filter((r) => r.path === '/servers/s1/invites').map((r) => r.body);
    expect(bodies).toEqual([
      { expiresInHours: 24, isUnlimited: false },
      { expiresInHours: null, isUnlimited: true },
    ]);
    fireEvent.click(screen.getByRole('button', { name: 'Copy code' }));
    await act(() => settle());
    expect(writeText).toHaveBeenCalledWith('AbC123');
    expect(screen.getByRole('button', { name: 'Copied' })).toBeTruthy();
  });
});

describe('invite preparation', () => {
  it('keeps the close button disabled while preparing, yet Escape still leaves a request that never settles', async () => {
    const server = serverWith(['CreateInvites']);
    installFetch(() => new Promise<Response>(() => {}));
    const store = useServerStore.getState();
    store.setServers([server]);
    store.setCategories('s1', CATEGORIES);
    store.setChannels('s1', CHANNELS);
    store.setActiveServer('s1');
    render(<ChannelSidebar userPanel={false} />);
    fireEvent.click(screen.getByRole('button', { name: /Night Owls/ }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Create invite' }));
    await act(() => settle());
    const dialog = screen.getByRole('dialog');
    expect(within(dialog).getByText('Preparing code...')).toBeTruthy();
    expect((within(dialog).getByRole('button', { name: 'Close' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.keyDown(dialog, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('a refused invite shows the reason inline', async () => {
    const server = serverWith(['CreateInvites']);
    installFetch(() => json({ code: 'invites.rate_limited', message: 'Slow down.' }, 500));
    const store = useServerStore.getState();
    store.setServers([server]);
    store.setCategories('s1', CATEGORIES);
    store.setChannels('s1', CHANNELS);
    store.setActiveServer('s1');
    render(<ChannelSidebar userPanel={false} />);
    fireEvent.click(screen.getByRole('button', { name: /Night Owls/ }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Create invite' }));
    await act(() => settle(40));
    const dialog = screen.getByRole('dialog');
    expect(within(dialog).getByRole('alert').textContent).not.toBe('');
    expect((within(dialog).getByRole('button', { name: 'Close' }) as HTMLButtonElement).disabled).toBe(false);
    expect(within(dialog).queryByRole('button', { name: 'Copy link' })).toBeNull();
  });
});

describe('sending an invite to a friend', () => {
  it('lists friends who are not members yet and hands the chosen one to the workspace', async () => {
    const sent: string[] = [];
    const onInviteToServer = vi.fn(async (person: { userId: string }, target: ServerRecord) => {
      sent.push(`${person.userId}@${target.id}`);
    });
    const server = serverWith(['CreateInvites']);
    installService({ server });
    const store = useServerStore.getState();
    store.setServers([server]);
    store.setCategories('s1', CATEGORIES);
    store.setChannels('s1', CHANNELS);
    store.setActiveServer('s1');
    store.setMembers('s1', [memberRecord('f-in', { displayName: 'Already Here' })]);
    render(<ChannelSidebar userPanel={false} onInviteToServer={onInviteToServer} />);
    fireEvent.click(screen.getByRole('button', { name: /Night Owls/ }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Create invite' }));
    await act(() => settle());
    const friends = screen.getByRole('region', { name: 'Send to a friend' });
    expect(within(friends).queryByText('Already Here')).toBeNull();
    fireEvent.click(within(friends).getByRole('button', { name: 'Send' }));
    await act(() => settle());
    expect(sent).toEqual(['f-out@s1']);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('voice participants', () => {
  const roles: RoleRecord[] = [
    roleRecord('r-high', 'High', 5),
    roleRecord('r-mid', 'Mid', 3),
    roleRecord('r-low', 'Low', 1),
  ];
  const participant = (userId: string, extra: Partial<VoiceParticipant> = {}): VoiceParticipant => ({
    userId,
    displayName: userId.toUpperCase(),
    avatarUrl: null,
    isMuted: false,
    isSpeaking: false,
    isScreenSharing: false,
    screenShareLabel: null,
    ...extra,
  });

  function seatPeople(permissions: string[]) {
    useServerStore
      .getState()
      .setMembers('s1', [
        memberWithRoles(ME, ['r-mid']),
        memberWithRoles('peer', ['r-mid']),
        memberWithRoles('junior', ['r-low'], { isMuted: true }),
        memberWithRoles('boss', ['r-high']),
        memberWithRoles('bot', [], { isBot: true }),
      ]);
    useServerStore.getState().setRoles('s1', roles);
    useVoiceStore.getState().setChannelParticipantsSnapshot(['lounge'], {
      lounge: [
        participant(ME),
        participant('peer', { isSpeaking: true }),
        participant('junior', { isSpeaking: true }),
        participant('boss'),
        participant('bot'),
      ],
    });
    return showSidebar(permissions);
  }

  const personRow = (userId: string) =>
    document.querySelector<HTMLElement>(`.voice-participant[data-user-id="${userId}"]`)!;

  afterEach(() => useVoiceStore.getState().resetAll());

  it('shows the roster with its count; live state only for the channel the user is in', () => {
    seatPeople([]);
    expect(row('lounge').querySelector('.channel-row__count')?.textContent).toBe('5');
    expect(personRow('bot').querySelector('.bot-badge')?.textContent).toBe('BOT');
    expect(document.querySelectorAll('.voice-participant.is-speaking')).toHaveLength(0);
    expect(personRow('junior').querySelector('[aria-label="Muted by the server"]')).toBeNull();

    act(() => {
      const voice = useVoiceStore.getState();
      voice.setActiveChannel('lounge');
      voice.setParticipants([
        participant(ME),
        participant('peer', { isSpeaking: true }),
        participant('junior', { isSpeaking: true, isMuted: true }),
      ]);
    });
    useVoiceStore.setState({ activeScope: 'channel' });
    expect(row('lounge').className).toContain('is-connected');
    expect(row('lounge').querySelector('.channel-row__live')?.textContent).toBe('Connected');
    expect(row('lounge').querySelector('.channel-row__count')?.textContent).toBe('3');
    expect(personRow('peer').className).toContain('is-speaking');
    // A muted speaker is not shown as speaking; the server mute wins over the own microphone icon.
    expect(personRow('junior').className).not.toContain('is-speaking');
    expect(personRow('junior').querySelector('[aria-label="Muted by the server"]')).not.toBeNull();
  });

  it('with the move right only people ranked below the user, and the user, can be dragged', () => {
    seatPeople(['MoveMembers']);
    expect(personRow(ME).className).toContain('is-draggable');
    expect(personRow('junior').className).toContain('is-draggable');
    expect(personRow('peer').className).not.toContain('is-draggable');
    expect(personRow('boss').className).not.toContain('is-draggable');
  });

  it('without the move right nobody can be dragged', () => {
    seatPeople([]);
    expect(document.querySelectorAll('.voice-participant.is-draggable')).toHaveLength(0);
  });

  it('the voice member menu offers people actions only for others, and the local mute is remembered per server', () => {
    useServerStore
      .getState()
      .setMembers('s1', [
        memberWithRoles(ME, []),
        memberWithRoles('peer', []),
        memberWithRoles('bot', [], { isBot: true }),
      ]);
    useVoiceStore.getState().setChannelParticipantsSnapshot(['lounge'], {
      lounge: [participant(ME), participant('peer'), participant('bot')],
    });
    const server = serverWith([]);
    installService({ server });
    const store = useServerStore.getState();
    store.setServers([server]);
    store.setCategories('s1', CATEGORIES);
    store.setChannels('s1', CHANNELS);
    store.setActiveServer('s1');
    render(<ChannelSidebar userPanel={false} onOpenDirectMessage={() => {}} onUpdateBlockedUser={async () => {}} />);

    fireEvent.contextMenu(personRow(ME));
    expect(menuItems()).toEqual(['open-profile']);
    fireEvent.click(screen.getByRole('menuitem', { name: 'Open profile' }));
    expect(usePopoutStore.getState().popout).toMatchObject({ serverId: 's1', userId: ME, source: 'member-list' });

    fireEvent.contextMenu(personRow('bot'));
    expect(menuItems()).toEqual(['open-profile', 'local-mute']);
    fireEvent.mouseDown(document.body);

    fireEvent.contextMenu(personRow('peer'));
    expect(menuItems()).toEqual(['open-profile', 'message', 'block', 'local-mute']);
    fireEvent.click(screen.getByRole('menuitemcheckbox', { name: 'Mute only for me' }));
    expect(usePreferencesStore.getState().localMutedUsersByServer.s1).toEqual(['peer']);
    expect(useToastStore.getState().toasts.at(-1)?.message).toBe('PEER is now muted only for you');
    fireEvent.contextMenu(personRow('peer'));
    expect(screen.getByRole('menuitemcheckbox', { name: 'Mute only for me' }).getAttribute('aria-checked')).toBe(
      'true',
    );
    usePreferencesStore.getState().setMemberLocallyMuted('s1', 'peer', false);
  });

  it('dropping a person on another voice channel asks the service to move them', async () => {
    const { service } = seatPeople(['MoveMembers']);
    act(() => useServerStore.getState().setChannels('s1', [...CHANNELS, channel('den', 'k-voice', 1, 'voice')]));
    dragOnto(personRow('junior'), row('den'));
    await act(() => settle());
    const move = service.requests.find((r) => r.path === '/servers/s1/members/junior/voice-channel');
    expect(move).toMatchObject({ method: 'PUT', body: { channelId: 'den' } });
    expect(service.requests.some((r) => r.path.endsWith('/channels/layout'))).toBe(false);
  });
});

describe('channel dialogs', () => {
  it('settings send the trimmed name, the topic and the slow mode of a text channel, then reload', async () => {
    const { service } = showSidebar(['EditChannels']);
    fireEvent.contextMenu(row('random'));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Settings' }));
    const dialog = screen.getByRole('dialog');
    fireEvent.change(within(dialog).getByLabelText('Name'), { target: { value: ' random-talk ' } });
    fireEvent.change(within(dialog).getByLabelText('Topic'), { target: { value: '   ' } });
    fireEvent.change(within(dialog).getByLabelText('Slow mode'), { target: { value: '120' } });
    expect(within(dialog).getByRole('option', { name: '2 min' })).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save' }));
    await act(() => settle(40));
    expect(service.requests.find((r) => r.method === 'PATCH')).toMatchObject({
      path: '/servers/s1/channels/random',
      body: { name: 'random-talk', topic: null, slowmodeSeconds: 120 },
    });
    expect(service.requests.some((r) => r.method === 'GET' && r.path === '/servers/s1/channels')).toBe(true);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('a refused delete keeps the dialog open with the error toast', async () => {
    const server = serverWith(['DeleteChannels']);
    installFetch((request) =>
      request.method === 'DELETE' ? json({ code: 'servers.forbidden', message: 'No.' }, 403) : json({}),
    );
    const store = useServerStore.getState();
    store.setServers([server]);
    store.setCategories('s1', CATEGORIES);
    store.setChannels('s1', CHANNELS);
    store.setActiveServer('s1');
    render(<ChannelSidebar userPanel={false} />);
    fireEvent.contextMenu(row('k-chat'));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Delete' }));
    const dialog = screen.getByRole('alertdialog');
    expect(
      within(dialog).getByText('When the category is deleted, its channels are kept and moved to the main list.'),
    ).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Delete' }));
    await act(() => settle());
    expect(screen.getByRole('alertdialog')).toBeTruthy();
    expect(useToastStore.getState().toasts.map((toast) => toast.type)).toEqual(['error']);
    expect((within(dialog).getByRole('button', { name: 'Delete' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it('the permissions editor starts with @everyone, adds a role rule once, and saves only rules that set something', async () => {
    const server = serverWith(['EditChannels']);
    const { requests } = installFetch((request) => {
      if (request.method === 'GET' && request.path === '/servers/s1/channels/random/permissions') {
        return json([
          {
            id: 'o1',
            targetType: 'Member',
            targetRoleId: null,
            targetUserId: 'u-gone',
            allowPermissions: [],
            denyPermissions: ['SendMessages'],
          },
        ]);
      }
      return empty();
    });
    const store = useServerStore.getState();
    store.setServers([server]);
    store.setCategories('s1', CATEGORIES);
    store.setChannels('s1', CHANNELS);
    store.setRoles('s1', [
      {
        id: 'r-mod',
        name: 'Moderator',
        colorHex: null,
        permissions: [],
        position: 2,
        displaySeparately: false,
        mentionable: false,
      },
    ]);
    store.setActiveServer('s1');
    render(<ChannelSidebar userPanel={false} />);
    fireEvent.contextMenu(row('random'));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Permissions' }));
    await act(() => settle());
    const dialog = screen.getByRole('dialog');
    const rules = () =>
      Array.from(dialog.querySelectorAll<HTMLElement>('.permission-rule')).map((element) => element.dataset.rule);
    expect(rules()).toEqual(['everyone', 'member:u-gone']);
    // A rule for a member who is not in the list still shows, under the generic label.
    expect(within(dialog).getByText('Member')).toBeTruthy();

    fireEvent.change(within(dialog).getByLabelText('Add role rule'), { target: { value: 'r-mod' } });
    fireEvent.change(within(dialog).getByLabelText('Add role rule'), { target: { value: 'r-mod' } });
    expect(rules()).toEqual(['everyone', 'member:u-gone', 'role:r-mod']);

    const modRule = dialog.querySelector<HTMLElement>('[data-rule="role:r-mod"]')!;
    const allow = within(modRule.querySelector<HTMLElement>('.is-allow')!);
    const deny = within(modRule.querySelector<HTMLElement>('.is-deny')!);
    fireEvent.click(allow.getByRole('button', { name: 'Send messages' }));
    fireEvent.click(deny.getByRole('button', { name: 'Send messages' }));
    expect(allow.getByRole('button', { name: 'Send messages' }).getAttribute('aria-pressed')).toBe('false');
    expect(deny.getByRole('button', { name: 'Send messages' }).getAttribute('aria-pressed')).toBe('true');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save' }));
    await act(() => settle());

    const save = requests.find((r) => r.method === 'PUT')!;
    expect(save.path).toBe('/servers/s1/channels/random/permissions');
    expect(save.body).toEqual({
      overrides: [
        {
          targetType: 'Member',
          targetRoleId: null,
          targetUserId: 'u-gone',
          allowPermissions: [],
          denyPermissions: ['SendMessages'],
        },
        {
          targetType: 'Role',
          targetRoleId: 'r-mod',
          targetUserId: null,
          allowPermissions: [],
          denyPermissions: ['SendMessages'],
        },
      ],
    });
    expect(toastTexts()).toEqual(['Permissions updated']);
  });

  it('right-clicking empty tree space offers creating at the end of the list', () => {
    showSidebar(['CreateChannels']);
    fireEvent.contextMenu(document.querySelector('.channel-tree__end')!);
    expect(menuItems()).toEqual(['create-channel', 'create-category']);
    fireEvent.click(screen.getByRole('menuitem', { name: 'Create category' }));
    expect(screen.getByRole('dialog').textContent).toContain('Categories group related channels together.');
  });
});
