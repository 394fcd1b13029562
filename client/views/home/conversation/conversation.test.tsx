// The conversation view against the local service: opening a conversation (read marks, hub group,
// history), paging older messages in, the first message to a person without a conversation, a
// refused send, and invite cards.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useConversationStore } from '../../../stores/conversationStore';
import { loadFriendsOverview, useFriendsStore } from '../../../stores/friendsStore';
import { useReadStateStore } from '../../../stores/readStateStore';
import { useServerStore } from '../../../stores/serverStore';
import { useWorkspaceStore, type DirectContact } from '../../../stores/workspaceStore';
import { clearToasts, errorToastShown, resetStores, toastTexts } from '../../../test/storeHelpers';
import { shownRow } from '../../../test/virtualList';
import { seedOlderMessages, useTestService } from '../../../test/serviceSession';
import { HomeCentre } from '../HomeCentre';
import { inviteState } from './conversationModel';
import { forgetInviteLookups } from './InviteCard';

const hub = vi.hoisted(() => ({
  startSignalR: vi.fn(async () => {}),
  joinConversation: vi.fn(async (_conversationId: string) => {}),
  leaveConversation: vi.fn(async (_conversationId: string) => {}),
  sendConversationTyping: vi.fn((_conversationId: string) => {}),
}));
vi.mock('../../../realtime/chatHub', async (importOriginal) => ({ ...(await importOriginal<object>()), ...hub }));

const svc = useTestService();
let token: string;
let users: { id: string; username: string }[];
let conversations: { id: string; type: string; name: string; memberIds: string[] }[];

const userId = (name: string) => users.find((user) => user.username === name)!.id;
const directWith = (name: string) =>
  conversations.find((c) => c.type === 'direct' && c.memberIds.includes(userId(name)))!;

beforeEach(async () => {
  await svc.call('DELETE', '/__test/failures');
  for (const fn of Object.values(hub)) fn.mockClear();
  resetStores(useConversationStore, useFriendsStore, useReadStateStore, useServerStore, useWorkspaceStore);
  clearToasts();
  forgetInviteLookups();
  token = await svc.signIn('deniz');
  users = (await svc.call('GET', '/__test/users')).data as typeof users;
  conversations = (await svc.call('GET', '/__test/conversations')).data as typeof conversations;
  await svc.call('DELETE', '/__test/requests');
});

afterEach(() => {
  cleanup();
});

function composer(): HTMLTextAreaElement {
  return document.querySelector<HTMLTextAreaElement>('.conversation-composer textarea')!;
}

function typeAndSend(text: string) {
  fireEvent.change(composer(), { target: { value: text } });
  fireEvent.keyDown(composer(), { key: 'Enter' });
}

describe('opening a conversation', () => {
  it('joins its hub group, marks its notifications read, shows its history and leaves the group when another opens', async () => {
    const direct = directWith('mert');
    const group = conversations.find((c) => c.type === 'group')!;
    useWorkspaceStore.getState().setSelectedConversationId(direct.id);
    render(<HomeCentre />);

    expect(await screen.findByText('Are you joining the raid tonight?')).toBeTruthy();
    expect(screen.getByRole('heading', { level: 1 }).textContent).toMatch(/mert/i);
    expect(useConversationStore.getState().activeConversationId).toBe(direct.id);
    expect(hub.joinConversation).toHaveBeenCalledWith(direct.id);
    expect(composer().placeholder).toBe('Send a message to @mert');
    const log = await svc.requests();
    expect(
      log.some(
        (r) => r.method === 'POST' && r.path === '/api/notifications/read' && r.body?.conversationId === direct.id,
      ),
    ).toBe(true);
    expect(
      log.some(
        (r) => r.method === 'GET' && r.path === `/api/conversations/${direct.id}/messages` && r.query?.limit === '50',
      ),
    ).toBe(true);
    // Everything fits one page: the lead block stands above the first message.
    expect(screen.getByText('This is the beginning of your conversation.')).toBeTruthy();
    // Read at its end, so arrivals keep only the newest messages; closed, it is no longer watched.
    expect(useReadStateStore.getState().viewports[direct.id]).toBe(true);

    useWorkspaceStore.getState().setSelectedConversationId(group.id);
    expect(await screen.findByText(/3 members \/ group chat/)).toBeTruthy();
    await waitFor(() => expect(hub.leaveConversation).toHaveBeenCalledWith(direct.id));
    expect(direct.id in useReadStateStore.getState().viewports).toBe(false);
    expect(useReadStateStore.getState().viewports[group.id]).toBe(true);
    expect(useConversationStore.getState().activeConversationId).toBe(group.id);
    expect(composer().placeholder).toBe('Send a message to Hafta sonu planı');
  });

  it('pages older messages in with the oldest id as cursor until the start is reached', async () => {
    const direct = directWith('mert');
    seedOlderMessages(svc, direct.id, 60, (n) => `Older line ${n}`);
    useWorkspaceStore.getState().setSelectedConversationId(direct.id);
    render(<HomeCentre />);

    const loadMore = await screen.findByRole('button', { name: 'Load more' }, { timeout: 5000 });
    const firstPage = useConversationStore.getState().messages[direct.id];
    expect(firstPage).toHaveLength(50);
    expect(screen.queryByText('Older line 1')).toBeNull();

    fireEvent.click(loadMore);
    expect(await screen.findByText('Older line 1', {}, { timeout: 5000 })).toBeTruthy();
    expect(useConversationStore.getState().messages[direct.id]).toHaveLength(64);
    expect(screen.queryByRole('button', { name: 'Load more' })).toBeNull();
    expect(screen.getByText('This is the beginning of your conversation.')).toBeTruthy();
    const paged = (await svc.requests()).filter(
      (r) => r.path === `/api/conversations/${direct.id}/messages` && r.query?.before,
    );
    expect(paged.map((r) => r.query?.before)).toEqual([firstPage[0].id]);
  });

  it('says so when the history cannot be loaded', async () => {
    const direct = directWith('mert');
    await svc.call('POST', '/__test/failures', { path: `/api/conversations/${direct.id}/messages`, status: 500 });
    useWorkspaceStore.getState().setSelectedConversationId(direct.id);
    render(<HomeCentre />);
    await waitFor(() => expect(toastTexts()).toContain('Conversation history could not be loaded.'));
  });
});

describe('sending', () => {
  it('creates the direct conversation with a draft contact on the first message, selects it and shows the message', async () => {
    const ayse: DirectContact = {
      userId: userId('ayse'),
      username: 'ayse',
      displayName: 'Ayşe',
      avatarUrl: null,
      status: 'online',
      directConversationId: null,
    };
    useWorkspaceStore.getState().setSelectedDirectContact(ayse);
    render(<HomeCentre />);
    expect(composer().placeholder).toBe('Start a chat with @ayse');
    expect(document.querySelector('.conversation-lead__line')?.textContent).toBe('@ayse · New conversation');

    typeAndSend('  Hello Ayşe  ');
    const log = () => svc.requests();
    await waitFor(async () =>
      expect(
        (await log()).some((r) => r.method === 'POST' && r.path === `/api/conversations/direct/${ayse.userId}`),
      ).toBe(true),
    );
    await waitFor(() => expect(useWorkspaceStore.getState().selectedConversationId).not.toBeNull());
    const created = useWorkspaceStore.getState().selectedConversationId!;
    expect(useWorkspaceStore.getState().selectedDirectContact?.directConversationId).toBe(created);
    expect(useConversationStore.getState().summaries[created]?.type).toBe('direct');
    await waitFor(() =>
      expect(useConversationStore.getState().messages[created]?.map((m) => m.content)).toEqual(['Hello Ayşe']),
    );
    expect(composer().value).toBe('');
    const sends = (await log()).filter(
      (r) => r.method === 'POST' && r.path === `/api/conversations/${created}/messages`,
    );
    expect(sends.map((r) => r.body?.content)).toEqual(['Hello Ayşe']);
    await waitFor(async () =>
      expect((await log()).some((r) => r.method === 'GET' && r.path === '/api/friends')).toBe(true),
    );
  });

  it('sends the resolved preview of the first link, or asks for none once the user dismissed it', async () => {
    const direct = directWith('mert');
    useWorkspaceStore.getState().setSelectedConversationId(direct.id);
    render(<HomeCentre />);
    await screen.findByText('Deal!');
    const sends = async () =>
      (await svc.requests())
        .filter((r) => r.method === 'POST' && r.path === `/api/conversations/${direct.id}/messages`)
        .map((r) => r.body);

    fireEvent.change(composer(), { target: { value: 'read https://corvane.test/blog/hello' } });
    await screen.findByText('Merhaba Corvane', {}, { timeout: 3000 });
    fireEvent.keyDown(composer(), { key: 'Enter' });
    await waitFor(async () => expect(await sends()).toHaveLength(1));

    fireEvent.change(composer(), { target: { value: 'again https://corvane.test/blog/hello' } });
    fireEvent.click(await screen.findByRole('button', { name: 'Hide link preview' }, { timeout: 3000 }));
    fireEvent.keyDown(composer(), { key: 'Enter' });
    await waitFor(async () => expect(await sends()).toHaveLength(2));

    const [withPreview, dismissed] = await sends();
    expect(withPreview).toMatchObject({
      content: 'read https://corvane.test/blog/hello',
      linkPreview: { title: 'Merhaba Corvane', url: 'https://corvane.test/blog/hello' },
    });
    expect(dismissed).toEqual({ content: 'again https://corvane.test/blog/hello', suppressLinkPreview: true });
  });

  it('puts the text back and reloads the friends overview when the service refuses with 403', async () => {
    const direct = directWith('mert');
    useWorkspaceStore.getState().setSelectedConversationId(direct.id);
    render(<HomeCentre />);
    await screen.findByText('Are you joining the raid tonight?');
    await svc.call('POST', '/__test/failures', {
      method: 'POST',
      path: `/api/conversations/${direct.id}/messages`,
      status: 403,
      code: 'messages.direct_message_blocked',
      message: 'You cannot message this user.',
    });
    await svc.call('DELETE', '/__test/requests');

    typeAndSend('are you there?');
    await waitFor(() => expect(composer().value).toBe('are you there?'));
    expect(errorToastShown()).toBe(true);
    await waitFor(async () =>
      expect((await svc.requests()).some((r) => r.method === 'GET' && r.path === '/api/friends')).toBe(true),
    );
    expect(useConversationStore.getState().messages[direct.id]?.some((m) => m.content === 'are you there?')).toBe(
      false,
    );
  });
});

describe('rows', () => {
  it("shows another person's message without mention pills, with its links, and offers only the conversation actions", async () => {
    const direct = directWith('mert');
    const mertToken = await svc.tokenOf('mert');
    await svc.call(
      'POST',
      `/api/conversations/${direct.id}/messages`,
      { content: `ping <@${userId('deniz')}> at https://example.com/raid` },
      mertToken,
    );
    useWorkspaceStore.getState().setSelectedConversationId(direct.id);
    render(<HomeCentre />);

    const row = await shownRow('https://example.com/raid');
    const link = within(row).getByText('https://example.com/raid');
    expect(link.className).toBe('message-inline-link');
    expect(row.textContent).toContain(`<@${userId('deniz')}>`);
    expect(row.querySelector('.message-mention-pill')).toBeNull();
    expect(row.className).not.toContain('is-self');
    fireEvent.mouseEnter(row);
    const actions = Array.from(row.querySelectorAll<HTMLElement>('.message-actions button')).map(
      (button) => button.dataset.action,
    );
    expect(actions).toEqual(['react', 'copy', 'report']);

    // Reporting goes to the conversation family.
    fireEvent.click(within(row).getByRole('button', { name: 'Report' }));
    const dialog = await screen.findByRole('dialog');
    fireEvent.change(within(dialog).getByRole('textbox'), { target: { value: ' spam ' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Send report' }));
    await waitFor(() => expect(toastTexts()).toContain('Message reported'));
    const reports = (await svc.requests()).filter(
      (r) =>
        r.method === 'POST' &&
        r.path.startsWith(`/api/conversations/${direct.id}/messages/`) &&
        r.path.endsWith('/report'),
    );
    expect(reports.map((r) => r.body)).toEqual([{ reason: 'spam' }]);
  });

  it('deletes an own message only when the service agrees', async () => {
    const direct = directWith('mert');
    useWorkspaceStore.getState().setSelectedConversationId(direct.id);
    render(<HomeCentre />);
    const row = await shownRow('Deal!');
    fireEvent.mouseEnter(row);
    const messageId = row.dataset.messageId!;
    const path = `/api/conversations/${direct.id}/messages/${messageId}`;

    await svc.call('POST', '/__test/failures', {
      method: 'DELETE',
      path,
      status: 403,
      code: 'messages.operation_forbidden',
      message: 'refused',
      count: 1,
    });
    fireEvent.click(within(row).getByRole('button', { name: 'Delete' }));
    fireEvent.click(within(await screen.findByRole('alertdialog')).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(errorToastShown()).toBe(true));
    expect(useConversationStore.getState().messages[direct.id]?.some((m) => m.id === messageId)).toBe(true);

    fireEvent.click(within(screen.getByRole('alertdialog')).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(screen.queryByText('Deal!')).toBeNull());
    expect(useConversationStore.getState().messages[direct.id]?.some((m) => m.id === messageId)).toBe(false);
    expect((await svc.requests()).filter((r) => r.method === 'DELETE' && r.path === path)).toHaveLength(2);
  });
});

describe('editing', () => {
  it('ArrowUp in the empty composer edits the last own message through the conversation family', async () => {
    const direct = directWith('mert');
    useWorkspaceStore.getState().setSelectedConversationId(direct.id);
    render(<HomeCentre />);
    await screen.findByText('Deal!');

    fireEvent.change(composer(), { target: { value: 'draft' } });
    fireEvent.keyDown(composer(), { key: 'ArrowUp' });
    expect(document.querySelector('.message-edit__input')).toBeNull();
    fireEvent.change(composer(), { target: { value: '' } });
    fireEvent.keyDown(composer(), { key: 'ArrowUp' });

    const editor = await waitFor(() => {
      const found = document.querySelector<HTMLTextAreaElement>('.message-edit__input');
      expect(found?.value).toBe('Deal!');
      return found!;
    });
    fireEvent.change(editor, { target: { value: 'Deal, see you there!' } });
    fireEvent.keyDown(editor, { key: 'Enter' });
    const row = await waitFor(() => {
      const shown = screen
        .getByText('Deal, see you there!', { selector: '.message-row__content span' })
        .closest<HTMLElement>('.message-row')!;
      expect(within(shown).getByText('(Edited)')).toBeTruthy();
      return shown;
    });
    expect(row.className).toContain('is-self');
    const patched = (await svc.requests()).filter(
      (r) => r.method === 'PATCH' && r.path.startsWith(`/api/conversations/${direct.id}/messages/`),
    );
    expect(patched.map((r) => r.body?.content)).toEqual(['Deal, see you there!']);
  });
});

describe('people in a conversation', () => {
  it('turns a direct conversation into a new group with a friend, then its owner renames it', async () => {
    await loadFriendsOverview();
    const direct = directWith('mert');
    const group = conversations.find((c) => c.type === 'group')!;
    useWorkspaceStore.getState().setSelectedConversationId(group.id);
    render(<HomeCentre />);
    // Deniz neither owns the seeded group nor has a friend outside it: no people actions there.
    await screen.findByText(/3 members \/ group chat/);
    expect(screen.queryByRole('button', { name: 'Add people' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Rename group' })).toBeNull();

    useWorkspaceStore.getState().setSelectedConversationId(direct.id);
    fireEvent.click(await screen.findByRole('button', { name: 'Add people' }));
    const picker = await screen.findByRole('dialog', { name: 'Convert direct chat to a group' });
    fireEvent.click(within(picker).getByRole('checkbox', { name: /Ayşe Demir/ }));
    fireEvent.click(within(picker).getByRole('button', { name: 'Create group' }));

    await waitFor(() => expect(useWorkspaceStore.getState().selectedConversationId).not.toBe(direct.id));
    const upgraded = useWorkspaceStore.getState().selectedConversationId!;
    expect(useConversationStore.getState().summaries[upgraded]?.type).toBe('group');
    expect(toastTexts()).toContain('The chat is now a group.');
    const added = (await svc.requests()).find(
      (r) => r.method === 'POST' && r.path === `/api/conversations/${direct.id}/members`,
    );
    expect(added?.body).toEqual({ userIds: [userId('ayse')] });

    fireEvent.click(await screen.findByRole('button', { name: 'Rename group' }));
    const rename = await screen.findByRole('dialog', { name: 'Rename group' });
    const field = within(rename).getByRole('textbox');
    fireEvent.change(field, { target: { value: '   ' } });
    expect((within(rename).getByRole('button', { name: 'Rename' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(field, { target: { value: '  Raid crew ' } });
    fireEvent.click(within(rename).getByRole('button', { name: 'Rename' }));
    await waitFor(() => expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Raid crew'));
    expect(toastTexts()).toContain('Group renamed.');
    expect(
      (await svc.requests()).find((r) => r.method === 'PATCH' && r.path === `/api/conversations/${upgraded}`)?.body,
    ).toEqual({ name: 'Raid crew' });
  });
});

describe('invite cards', () => {
  it.each([
    ['an expiry in the past', 'expired', { expiresAt: '2020-01-01T00:00:00Z', maxUses: null, useCount: 0 }],
    ['a use count at its limit', 'maxUsesReached', { expiresAt: null, maxUses: 3, useCount: 3 }],
    ['an expiry ahead', 'temporary', { expiresAt: '2999-01-01T00:00:00Z', maxUses: 3, useCount: 1 }],
    ['no expiry and no limit', 'permanent', { expiresAt: null, maxUses: null, useCount: 9 }],
  ] as const)('%s reads %s', (_name, state, invite) => {
    expect(inviteState(invite)).toBe(state);
  });

  it('shows the server with a join button for an invite message, and plain text for a bare prefix', async () => {
    const server = (
      (await svc.call('GET', '/api/servers', undefined, token)).data as { id: string; name: string }[]
    )[0];
    const invite = (await svc.call('POST', `/api/servers/${server.id}/invites`, { expiresInHours: 24 }, token))
      .data as { code: string };
    const direct = directWith('mert');
    const mertToken = await svc.tokenOf('mert');
    await svc.call(
      'POST',
      `/api/conversations/${direct.id}/messages`,
      { content: `corvane-invite:${invite.code}` },
      mertToken,
    );
    await svc.call('POST', `/api/conversations/${direct.id}/messages`, { content: 'corvane-invite:' }, mertToken);
    useWorkspaceStore.getState().setSelectedConversationId(direct.id);
    render(<HomeCentre />);

    const card = await screen.findByRole('group', { name: 'Server invite' });
    await within(card).findByText(server.name);
    expect(within(card).getByText('24-hour invite')).toBeTruthy();
    // deniz is not in the server store here, so the card offers to join.
    expect(within(card).getByRole('button', { name: 'Join' })).toBeTruthy();
    expect(screen.getByText('corvane-invite:')).toBeTruthy();
  });
});
