import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ServerRecord } from '../../api/types';
import { empty, installFetch, json, settle as settleOnce, type RecordedRequest } from '../../session/testFetch';
import { usePreferencesStore } from '../../stores/preferencesStore';
import { useServerStore } from '../../stores/serverStore';
import { useToastStore } from '../../stores/toastStore';
import { memberWithRoles, roleRecord, serverRecord, type RoleEntry } from '../../test/records';
import { meUser, signInStored } from '../../test/storedSession';
import { useShellPanels, type ServerPanel } from '../shell/shellPanels';
import { ServerSettingsHost } from './ServerSettingsHost';
import { clearToasts } from '../../test/storeHelpers';

const ME = 'u-me';
const OWNER = 'u-owner';

// Admin ranks above me, Moderator is my own top role, Helper and Member are below me.
const ROLES: RoleEntry[] = [
  roleRecord('r-admin', 'Admin', 4),
  roleRecord('r-mod', 'Moderator', 3),
  roleRecord('r-helper', 'Helper', 2),
  roleRecord('r-member', 'Member', 1),
  roleRecord('r-everyone', '@everyone', 0, { isSystemDefault: true }),
];

function serverWith(permissions: string[], ownerId = OWNER): ServerRecord {
  return serverRecord('s1', { name: 'Night Owls', ownerId, memberCount: 1234, currentUserPermissions: permissions });
}

type Handler = (request: RecordedRequest) => Response | undefined;

/** A small stand-in for the service: structure reads from the fixtures, the rest from the test. */
function installService(server: ServerRecord, handler: Handler = () => undefined) {
  return installFetch((request) => {
    const answer = handler(request);
    if (answer) return answer;
    const { method, path } = request;
    if (method === 'GET' && path === '/servers/s1') return json(server);
    if (method === 'GET' && path === '/servers/s1/roles') return json(ROLES);
    if (method === 'GET' && path === '/servers/s1/members') return json([memberWithRoles(ME, ['r-mod'])]);
    if (method === 'GET' && path === '/servers/s1/members/directory') return json({ members: [], nextCursor: null });
    if (method === 'GET') return json([]);
    return empty();
  });
}

function open(server: ServerRecord, panel: ServerPanel = 'settings', handler?: Handler) {
  const service = installService(server, handler);
  const store = useServerStore.getState();
  store.setServers([server]);
  store.setRoles('s1', ROLES);
  store.setMembers('s1', [memberWithRoles(ME, ['r-mod'])]);
  store.setChannels('s1', []);
  store.setCategories('s1', []);
  render(<ServerSettingsHost />);
  act(() => useShellPanels.getState().openServerPanel('s1', panel));
  return service;
}

/** Lets chains of several requests (upload, create, reload) run to their end. */
async function settle() {
  for (let round = 0; round < 8; round += 1) await act(() => settleOnce());
}

const navSections = () =>
  Array.from(document.querySelectorAll<HTMLElement>('.server-settings__section-button')).map(
    (button) => button.dataset.section,
  );
const activeSection = () => document.querySelector<HTMLElement>('.server-settings__content')?.dataset.section;
const toasts = () => useToastStore.getState().toasts.map((toast) => `${toast.type}:${toast.message}`);

beforeEach(() => {
  usePreferencesStore.getState().setLocalePreference('en');
  signInStored(meUser(ME), 'refresh-1');
});

afterEach(() => {
  cleanup();
  useShellPanels.getState().closeServerPanel();
  useServerStore.getState().reset();
  clearToasts();
  document.body.classList.remove('is-role-dragging');
  vi.unstubAllGlobals();
});

describe('the settings window', () => {
  it('shows a member who may only create invites the Invites section alone, opened directly', async () => {
    open(serverWith(['CreateInvites']));
    await settle();
    expect(navSections()).toEqual(['invites']);
    expect(activeSection()).toBe('invites');
    expect(screen.getByRole('button', { name: 'Create 24-hour invite' })).toBeTruthy();
    expect(screen.queryByText('Invite history')).toBeNull();
  });

  it('opens on General for the owner, lists every built section and closes on Escape', async () => {
    open(serverWith([], ME));
    await settle();
    expect(navSections()).toEqual(expect.arrayContaining(['general', 'roles', 'moderation', 'bans', 'invites']));
    expect(activeSection()).toBe('general');
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(useShellPanels.getState().serverPanel).toBeNull();
    expect(document.querySelector('.server-settings')).toBeNull();
  });

  it('follows permission changes: the section that is no longer allowed gives way', async () => {
    open(serverWith(['ManageRoles', 'ManageInvites']));
    await settle();
    expect(activeSection()).toBe('roles');
    act(() => useServerStore.getState().updateServer(serverWith(['ManageInvites'])));
    expect(navSections()).toEqual(['invites']);
    expect(activeSection()).toBe('invites');
  });
});

describe('unsaved edits', () => {
  it('closing or changing section with an unsaved name asks first; keeping stays, discarding goes on; each section opens at its top', async () => {
    open(serverWith([], ME));
    await settle();
    const content = document.querySelector<HTMLElement>('.server-settings__content')!;
    fireEvent.change(screen.getByLabelText('Server name'), { target: { value: 'Renamed' } });

    fireEvent.keyDown(document, { key: 'Escape' });
    const question = await screen.findByRole('alertdialog', { name: 'Discard your changes?' });
    fireEvent.click(within(question).getByRole('button', { name: 'Keep editing' }));
    await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
    expect(useShellPanels.getState().serverPanel).not.toBeNull();
    expect((screen.getByLabelText('Server name') as HTMLInputElement).value).toBe('Renamed');

    content.scrollTop = 300;
    fireEvent.click(document.querySelector<HTMLElement>('.server-settings__section-button[data-section="invites"]')!);
    fireEvent.click(within(await screen.findByRole('alertdialog')).getByRole('button', { name: 'Discard changes' }));
    await waitFor(() => expect(activeSection()).toBe('invites'));
    expect(content.scrollTop).toBe(0);

    // Nothing unsaved in the new section: closing goes at once.
    fireEvent.click(screen.getByRole('button', { name: 'Close server settings' }));
    expect(useShellPanels.getState().serverPanel).toBeNull();
  });
});

describe('general', () => {
  it('cleans the vanity code as it is typed and saves it', async () => {
    const service = open(serverWith(['ManageServerSettings']), 'settings', (request) =>
      request.method === 'PUT' && request.path === '/servers/s1/vanity'
        ? json({ ...serverWith(['ManageServerSettings']), vanityCode: 'coolserver' })
        : undefined,
    );
    const field = screen.getByLabelText('Vanity code') as HTMLInputElement;
    fireEvent.change(field, { target: { value: 'Cool Server!' } });
    expect(field.value).toBe('coolserver');
    fireEvent.click(screen.getByRole('button', { name: 'Save vanity code' }));
    await settle();
    expect(service.requests.find((r) => r.path === '/servers/s1/vanity')?.body).toEqual({ code: 'coolserver' });
    expect(useServerStore.getState().servers[0].vanityCode).toBe('coolserver');
    expect(toasts()).toContain('success:Vanity code saved');
  });

  it('keeps the window and the typed name when the rename fails, and closes after a rename that succeeds', async () => {
    let refuse = true;
    const renamed = { ...serverWith(['ManageServerSettings']), name: 'Early Birds' };
    const service = open(serverWith(['ManageServerSettings']), 'settings', (request) => {
      if (request.path !== '/servers/s1') return undefined;
      if (request.method === 'GET') return refuse ? undefined : json(renamed);
      if (refuse) return json({ code: 'common.request_invalid', message: 'Nope.' }, 400);
      return json(renamed);
    });
    const name = screen.getByLabelText('Server name') as HTMLInputElement;
    fireEvent.change(name, { target: { value: '   ' } });
    expect((screen.getByRole('button', { name: 'Save changes' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(name, { target: { value: '  Early Birds ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save changes' }));
    await settle();
    expect(toasts().some((toast) => toast.startsWith('error:'))).toBe(true);
    expect((screen.getByLabelText('Server name') as HTMLInputElement).value).toBe('  Early Birds ');
    expect(useShellPanels.getState().serverPanel).not.toBeNull();

    refuse = false;
    fireEvent.click(screen.getByRole('button', { name: 'Save changes' }));
    await settle();
    expect(service.requests.filter((r) => r.method === 'PATCH').map((r) => r.body)).toEqual([
      { name: 'Early Birds' },
      { name: 'Early Birds' },
    ]);
    expect(useServerStore.getState().servers[0].name).toBe('Early Birds');
    expect(useShellPanels.getState().serverPanel).toBeNull();
    expect(toasts()).toContain('success:Server updated');
  });
});

describe('roles', () => {
  const MANAGER = ['ManageRoles'];
  const roleButton = (name: string) =>
    document.querySelector<HTMLElement>(`.ss-role-item[data-role-id="${ROLES.find((r) => r.name === name)!.id}"]`)!;

  function drag(from: HTMLElement, over: HTMLElement, clientY = 0) {
    fireEvent.pointerDown(from, { button: 0, clientY: 100 });
    fireEvent.pointerMove(from, { clientY: 110 });
    fireEvent.pointerMove(over, { clientY });
    fireEvent.pointerUp(over, { clientY });
  }

  it('lets only roles below my own rank be dragged, and only below the roles I cannot edit', async () => {
    const service = open(serverWith(MANAGER), 'settings', (request) =>
      request.path === '/servers/s1/roles/order' ? empty() : undefined,
    );
    await settle();
    expect(
      ['Admin', 'Moderator', 'Helper', 'Member'].map((name) => roleButton(name).classList.contains('is-reorderable')),
    ).toEqual([false, false, true, true]);

    // My own role does not move.
    drag(roleButton('Moderator'), document.querySelector<HTMLElement>('[data-drop-index="4"]')!);
    await settle();
    expect(service.requests.some((r) => r.path === '/servers/s1/roles/order')).toBe(false);

    // Member dropped on the top slot lands right under the locked roles.
    drag(roleButton('Member'), document.querySelector<HTMLElement>('li[data-drop-index="0"]')!);
    await settle();
    expect(service.requests.find((r) => r.path === '/servers/s1/roles/order')?.body).toEqual({
      roleIds: ['r-admin', 'r-mod', 'r-member', 'r-helper'],
    });
    expect(toasts()).toContain('success:Role order saved');
    expect(document.body.classList.contains('is-role-dragging')).toBe(false);
  });

  it('sends nothing when a role is dropped where it was, and a short press still selects', async () => {
    const service = open(serverWith(MANAGER));
    await settle();
    drag(roleButton('Helper'), document.querySelector<HTMLElement>('li[data-drop-index="3"]')!);
    await settle();
    expect(service.requests.some((r) => r.path === '/servers/s1/roles/order')).toBe(false);
    fireEvent.pointerDown(roleButton('Member'), { button: 0, clientY: 50 });
    fireEvent.pointerUp(roleButton('Member'), { clientY: 52 });
    fireEvent.click(roleButton('Member'));
    expect(roleButton('Member').getAttribute('aria-pressed')).toBe('true');
  });

  it('edits only roles below my rank and keeps the form when saving fails', async () => {
    const service = open(serverWith(MANAGER), 'settings', (request) =>
      request.method === 'PATCH' ? json({ code: 'messages.operation_forbidden', message: 'No.' }, 403) : undefined,
    );
    await settle();
    // The first role (Admin, above me) is selected and read-only.
    expect((screen.getByLabelText('Role name') as HTMLInputElement).disabled).toBe(true);
    fireEvent.click(roleButton('Helper'));
    const name = screen.getByLabelText('Role name') as HTMLInputElement;
    expect(name.disabled).toBe(false);
    fireEvent.change(name, { target: { value: 'Helpers' } });
    fireEvent.click(screen.getByRole('button', { name: '#3498DB' }));
    fireEvent.click(screen.getByRole('switch', { name: /^Kick members/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Save role' }));
    await settle();
    expect(service.requests.find((r) => r.method === 'PATCH')?.body).toEqual({
      name: 'Helpers',
      colorHex: '#3498DB',
      permissions: ['KickMembers'],
      displaySeparately: false,
      mentionable: false,
    });
    expect(toasts().some((toast) => toast.startsWith('error:'))).toBe(true);
    expect((screen.getByLabelText('Role name') as HTMLInputElement).value).toBe('Helpers');
    expect((screen.getByRole('switch', { name: /^Kick members/ }) as HTMLInputElement).checked).toBe(true);
  });

  it('the default role keeps its name and has no display toggles or delete button', async () => {
    open(serverWith([], ME));
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Roles' }));
    fireEvent.click(screen.getByRole('button', { name: /@everyone/ }));
    const editor = document.querySelector<HTMLElement>('.ss-role-editor')!;
    expect((within(editor).getByLabelText('Role name') as HTMLInputElement).readOnly).toBe(true);
    expect(
      (within(editor).getByRole('switch', { name: /^Show members separately/ }) as HTMLInputElement).disabled,
    ).toBe(true);
    expect(within(editor).queryByRole('button', { name: 'Delete role' })).toBeNull();
  });
});

describe('notification preferences', () => {
  const PREFS = {
    server: { level: 'Default', suppressEveryone: false, suppressRoleMentions: true, mutedUntil: null },
    categories: [],
  };

  it('shows a stored default as all messages and sends the whole record with the one field changed', async () => {
    const service = open(serverWith([]), 'notifications', (request) => {
      if (request.path !== '/servers/s1/notification-preferences') return undefined;
      if (request.method === 'GET') return json(PREFS);
      return json(request.body);
    });
    await settle();
    const dialog = screen.getByRole('dialog');
    expect(within(dialog).getByRole('button', { name: 'All messages' }).getAttribute('aria-pressed')).toBe('true');
    fireEvent.click(within(dialog).getByRole('button', { name: 'For 1 hour' }));
    await settle();
    const sent = service.requests.find((r) => r.method === 'PUT')!.body as Record<string, unknown>;
    expect(sent).toMatchObject({ level: 'Default', suppressEveryone: false, suppressRoleMentions: true });
    const minutes = (Date.parse(sent.mutedUntil as string) - Date.now()) / 60_000;
    expect(minutes).toBeGreaterThan(59);
    expect(minutes).toBeLessThanOrEqual(60);
    expect(within(dialog).getByRole('button', { name: 'For 1 hour' }).getAttribute('aria-pressed')).toBe('true');
  });

  it('closes with a toast when the preferences cannot be loaded', async () => {
    open(serverWith([]), 'notifications', (request) =>
      request.path === '/servers/s1/notification-preferences'
        ? json({ code: 'common.internal', message: 'Down.' }, 500)
        : undefined,
    );
    await settle();
    expect(useShellPanels.getState().serverPanel).toBeNull();
    expect(toasts().some((toast) => toast.startsWith('error:'))).toBe(true);
  });
});

describe('channel permission rules', () => {
  const CATEGORIES = [
    { id: 'k-voice', serverId: 's1', name: 'Voice', position: 1 },
    { id: 'k-chat', serverId: 's1', name: 'Chat', position: 0 },
  ];
  const pill = (card: HTMLElement, permission: string) =>
    card.querySelector<HTMLButtonElement>(`[data-permission="${permission}"]`)!;

  function openRules(handler: Handler) {
    const service = open(serverWith(['EditChannels', 'ViewChannel', 'SendMessages']), 'settings', handler);
    act(() => useServerStore.getState().setCategories('s1', CATEGORIES));
    return service;
  }

  it('edits the first category by pills it may grant and saves every card, empty ones included', async () => {
    const service = openRules((request) => {
      if (request.path === '/servers/s1/categories/k-chat/permissions' && request.method === 'GET')
        return json([
          {
            id: 'o1',
            targetType: 'Everyone',
            targetRoleId: null,
            targetUserId: null,
            allowPermissions: ['ViewChannel'],
            denyPermissions: [],
          },
        ]);
      return undefined;
    });
    await settle();
    expect(activeSection()).toBe('permissions');
    expect(screen.getByText('Selected surface: Category · Chat')).toBeTruthy();
    const card = document.querySelector<HTMLElement>('.ss-rule')!;
    expect(pill(card, 'KickMembers').disabled).toBe(true);
    expect(pill(card, 'KickMembers').title).toBe('You cannot set a channel permission you do not hold yourself.');
    // Neutral → allow → deny.
    fireEvent.click(pill(card, 'SendMessages'));
    expect(pill(card, 'SendMessages').textContent).toMatch(/^Allow/);
    fireEvent.click(pill(card, 'SendMessages'));
    expect(pill(card, 'SendMessages').textContent).toMatch(/^Deny/);
    fireEvent.click(screen.getByRole('button', { name: 'New rule' }));
    // Edited rules are not dropped without asking.
    fireEvent.keyDown(document, { key: 'Escape' });
    fireEvent.click(
      within(await screen.findByRole('alertdialog', { name: 'Discard your changes?' })).getByRole('button', {
        name: 'Keep editing',
      }),
    );
    await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
    fireEvent.click(screen.getByRole('button', { name: 'Save permissions' }));
    await settle();
    expect(service.requests.find((r) => r.method === 'PUT')).toMatchObject({
      path: '/servers/s1/categories/k-chat/permissions',
      body: {
        overrides: [
          {
            targetType: 'Everyone',
            targetRoleId: null,
            targetUserId: null,
            allowPermissions: ['ViewChannel'],
            denyPermissions: ['SendMessages'],
          },
          {
            targetType: 'Role',
            targetRoleId: 'r-admin',
            targetUserId: null,
            allowPermissions: [],
            denyPermissions: [],
          },
        ],
      },
    });
    expect(toasts()).toContain('success:Permissions updated');
    // Saved rules close at once.
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(useShellPanels.getState().serverPanel).toBeNull();
  });

  it('does not offer to save rules it could not load, which would wipe them', async () => {
    const service = openRules((request) =>
      request.path.endsWith('/permissions') ? json({ code: 'common.internal', message: 'Down.' }, 500) : undefined,
    );
    await settle();
    expect(screen.getByText('Permissions could not be loaded.', { selector: '.ss-error' })).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Save permissions' }) as HTMLButtonElement).disabled).toBe(true);
    expect(service.requests.some((r) => r.method === 'PUT')).toBe(false);
  });
});

describe('invites', () => {
  it('creates a permanent invite, lists the history with lifetimes and deletes from it', async () => {
    const soon = new Date(Date.now() + 90 * 60_000 - 5_000).toISOString();
    let history = [
      {
        id: 'i1',
        code: 'OLDCODE',
        expiresAt: soon,
        uses: 3,
        maxUses: 10,
        creator: { displayName: 'Mert' },
        createdAt: '2026-12-01T10:00:00Z',
      },
    ];
    const service = open(serverWith(['CreateInvites', 'ManageInvites']), 'settings', (request) => {
      if (request.path === '/servers/s1/invites' && request.method === 'GET') return json(history);
      if (request.path === '/servers/s1/invites' && request.method === 'POST') {
        history = [
          {
            id: 'i2',
            code: 'NEWCODE',
            expiresAt: null as unknown as string,
            uses: 0,
            maxUses: null as unknown as number,
            creator: { displayName: 'Me' },
            createdAt: new Date().toISOString(),
          },
          ...history,
        ];
        return json(history[0], 201);
      }
      return undefined;
    });
    await settle();
    const old = () => document.querySelector<HTMLElement>('[data-invite-id="i1"]');
    expect(old()!.textContent).toContain('Created by Mert');
    expect(old()!.textContent).toContain('1h 30m left');
    expect(old()!.textContent).toContain('Uses: 3 / 10');

    fireEvent.click(screen.getByRole('switch', { name: /^Permanent invite/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Create permanent invite' }));
    await settle();
    expect(service.requests.find((r) => r.method === 'POST')?.body).toEqual({
      expiresInHours: null,
      isUnlimited: true,
    });
    expect(document.querySelector('.ss-invite-card')?.getAttribute('data-invite-code')).toBe('NEWCODE');
    expect(document.querySelector<HTMLElement>('[data-invite-id="i2"]')!.textContent).toContain('Permanent');

    fireEvent.click(within(old()!).getByRole('button', { name: 'Delete' }));
    await settle();
    expect(service.requests.some((r) => r.method === 'DELETE' && r.path === '/servers/s1/invites/i1')).toBe(true);
    expect(old()).toBeNull();
    expect(toasts()).toContain('info:Invite link deleted');
  });
});

describe('stickers', () => {
  const stickers = (count: number) =>
    Array.from({ length: count }, (_, index) => ({
      id: `st${index}`,
      name: `sticker${String(index).padStart(2, '0')}`,
      imageUrl: null,
    }));
  const pick = (name: string) =>
    fireEvent.change(screen.getByTestId('sticker-file'), {
      target: { files: [new File(['png'], name, { type: 'image/png' })] },
    });

  it('refuses a file whose name gives no sticker name, uploads a good one and stops at 30', async () => {
    const service = open(serverWith(['ManageCustomEmoji']), 'settings', (request) => {
      if (request.path === '/servers/s1/stickers' && request.method === 'GET') return json(stickers(29));
      if (request.path === '/servers/s1/stickers/upload-session')
        return json({ uploadUrl: 'http://127.0.0.1:8787/storage/upload', fields: { key: 'k1' }, objectKey: 'k1' });
      if (request.path === '/storage/upload') return empty();
      if (request.path === '/servers/s1/stickers' && request.method === 'POST')
        return json({ id: 'st-new', name: 'party', imageUrl: null }, 201);
      return undefined;
    });
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Stickers' }));
    await settle();
    expect(screen.getByText('29/30 stickers used')).toBeTruthy();

    pick('x.png');
    await settle();
    expect(toasts()).toContain('error:No valid sticker name could be derived from the file name.');
    expect(service.requests.some((r) => r.path.endsWith('/upload-session'))).toBe(false);

    pick('party!.png');
    await settle();
    expect(service.requests.find((r) => r.method === 'POST' && r.path === '/servers/s1/stickers')?.body).toEqual({
      objectKey: 'k1',
      name: 'party',
    });
    expect(screen.getByText('30/30 stickers used')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Upload a sticker' }) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe('events', () => {
  const VOICE = [
    {
      id: 'v2',
      serverId: 's1',
      name: 'Stage left',
      type: 'voice' as const,
      topic: null,
      categoryId: null,
      position: 2,
      slowmodeSeconds: 0,
      effectivePermissions: [],
    },
    {
      id: 'v1',
      serverId: 's1',
      name: 'Lobby',
      type: 'voice' as const,
      topic: null,
      categoryId: null,
      position: 1,
      slowmodeSeconds: 0,
      effectivePermissions: [],
    },
  ];
  const event = (id: string, startsAt: string, extra: Record<string, unknown> = {}) => ({
    id,
    name: id,
    startsAt,
    location: 'VoiceChannel',
    channelId: 'v1',
    isCurrentUserInterested: false,
    interestedCount: 2,
    status: 'scheduled',
    ...extra,
  });

  it('lets a manager create an event in start order, and anyone mark interest', async () => {
    const service = open(serverWith(['ManageServerSettings']), 'events', (request) => {
      if (request.path === '/servers/s1/events' && request.method === 'GET')
        return json([event('late', '2030-05-02T18:00:00Z'), event('early', '2030-05-01T18:00:00Z')]);
      if (request.path === '/servers/s1/events' && request.method === 'POST') {
        const body = request.body as { name: string; startsAt: string };
        return json(event('middle', body.startsAt, { name: body.name }), 201);
      }
      return undefined;
    });
    act(() => useServerStore.getState().setChannels('s1', VOICE));
    await settle();
    const names = () =>
      Array.from(document.querySelectorAll('.events-dialog__event .ss-row__title')).map((node) => node.textContent);
    expect(names()).toEqual(['early', 'late']);

    fireEvent.change(screen.getByLabelText('Event name'), { target: { value: '  Quiz night ' } });
    fireEvent.change(screen.getByLabelText('Starts at'), { target: { value: '2030-05-02T09:30' } });
    expect((screen.getByLabelText('Voice channel') as HTMLSelectElement).value).toBe('v1');
    fireEvent.click(screen.getByRole('button', { name: 'Create event' }));
    await settle();
    expect(service.requests.find((r) => r.method === 'POST')?.body).toEqual({
      name: 'Quiz night',
      startsAt: new Date(2030, 4, 2, 9, 30).toISOString(),
      location: 'VoiceChannel',
      channelId: 'v1',
    });
    expect(names()).toEqual(['early', 'Quiz night', 'late']);

    fireEvent.click(screen.getAllByRole('button', { name: 'Interested (2)' })[0]);
    await settle();
    expect(service.requests.some((r) => r.method === 'POST' && r.path === '/servers/s1/events/early/interest')).toBe(
      true,
    );
    expect(screen.getByRole('button', { name: 'Interested (3)' }).getAttribute('aria-pressed')).toBe('true');
  });

  it('shows members the events without the create form or delete buttons', async () => {
    open(serverWith(['CreateInvites']), 'events', (request) =>
      request.path === '/servers/s1/events' ? json([event('early', '2030-05-01T18:00:00Z')]) : undefined,
    );
    await settle();
    expect(screen.getByText('Scheduled')).toBeTruthy();
    expect(screen.queryByText('New event')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Delete event' })).toBeNull();
  });
});

describe('moderation sections', () => {
  it('lifts an active ban and keeps it listed as archived', async () => {
    const service = open(serverWith(['BanMembers']), 'settings', (request) => {
      if (request.path === '/servers/s1/bans')
        return json([
          {
            id: 'b1',
            userId: 'u-ban',
            username: 'troll',
            displayName: 'Troll',
            isActive: true,
            liftedAt: null,
            reason: 'spam',
            createdAt: '2026-12-01T10:00:00Z',
          },
        ]);
      if (request.path === '/servers/s1/moderation/logs')
        return json([
          {
            id: 'l1',
            actionType: 'ban',
            actorId: ME,
            targetUserId: 'u-ban',
            reason: 'spam',
            createdAt: '2026-12-01T10:00:00Z',
          },
        ]);
      return undefined;
    });
    await settle();
    expect(activeSection()).toBe('moderation');
    expect(document.querySelector('[data-log-id="l1"]')!.textContent).toContain('Ban');
    expect(document.querySelector('[data-log-id="l1"]')!.textContent).toContain('ME -> u-ban');
    fireEvent.click(screen.getByRole('button', { name: 'Bans' }));
    await settle();
    expect(screen.getByText('1 active')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Lift ban' }));
    await settle();
    expect(service.requests.some((r) => r.method === 'DELETE' && r.path === '/servers/s1/members/u-ban/ban')).toBe(
      true,
    );
    const row = document.querySelector<HTMLElement>('[data-ban-id="b1"]')!;
    expect(row.classList.contains('is-dimmed')).toBe(true);
    expect(within(row).getByText('Archive')).toBeTruthy();
    expect(screen.getByText('0 active')).toBeTruthy();
    expect(toasts()).toContain('success:Lifted ban for Troll');
  });
});

describe('discovery and emoji forms', () => {
  it('treats a missing listing as not listed, sends cleaned tags and becomes the listing', async () => {
    const service = open(serverWith(['ManageServerSettings']), 'settings', (request) => {
      if (request.path !== '/servers/s1/directory') return undefined;
      if (request.method === 'GET') return json({ code: 'directory.not_found', message: 'Not listed.' }, 404);
      return json({
        category: 'oyun',
        description: 'Games',
        tags: ['a', 'b'],
        status: 'Pending',
        reviewNote: null,
        canResubmitAt: null,
      });
    });
    fireEvent.click(screen.getByRole('button', { name: 'Discovery' }));
    await settle();
    expect(toasts()).toEqual([]);
    const apply = screen.getByRole('button', { name: 'Apply to the directory' }) as HTMLButtonElement;
    expect(apply.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Category'), { target: { value: 'oyun' } });
    fireEvent.change(screen.getByLabelText('Description'), { target: { value: '  Games ' } });
    fireEvent.change(screen.getByLabelText(/^Tags/), { target: { value: ' A, ,b ,c,d,e,f' } });
    fireEvent.click(apply);
    await settle();
    expect(service.requests.find((r) => r.method === 'POST')?.body).toEqual({
      category: 'oyun',
      description: 'Games',
      tags: ['a', 'b', 'c', 'd', 'e'],
    });
    expect(screen.getByText('Under review')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Apply again' })).toBeTruthy();
  });

  it('asks for a file, then a name, before uploading an emoji', async () => {
    const service = open(serverWith(['ManageCustomEmoji']));
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Add emoji' }));
    await settle();
    fireEvent.change(screen.getByTestId('emoji-file'), {
      target: { files: [new File(['gif'], 'party.gif', { type: 'image/gif' })] },
    });
    fireEvent.click(screen.getByRole('button', { name: 'Add emoji' }));
    await settle();
    expect(toasts()).toEqual(['error:Choose an image file first.', 'error:Give the emoji a name.']);
    expect(service.requests.some((r) => r.path.endsWith('/upload-session'))).toBe(false);
    expect(screen.getByText('party.gif')).toBeTruthy();
  });
});
