// The home workspace's lists and panels against the local service: friend actions from the panel,
// the group dialog and the conversation list.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { conversationApi, notificationApi } from '../../api';
import type { ConversationSummary, FriendsOverview } from '../../api/types';
import { useConversationStore } from '../../stores/conversationStore';
import { loadFriendsOverview, useFriendsStore } from '../../stores/friendsStore';
import { useNotificationStore } from '../../stores/notificationStore';
import { useServerStore } from '../../stores/serverStore';
import { useVoiceStore } from '../../stores/voiceStore';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import { clearToasts, resetStores, toastTexts } from '../../test/storeHelpers';
import { useTestService } from '../../test/serviceSession';
import { ConversationList } from './ConversationList';
import { FriendsPanel } from './FriendsPanel';
import { HomeOverlays } from './HomeOverlays';
import { openDirectMessage } from '../shell/navigation';
import { useHomeDialogs } from './homeDialogs';

const svc = useTestService();

beforeEach(async () => {
  resetStores(useFriendsStore, useConversationStore, useNotificationStore, useWorkspaceStore);
  useVoiceStore.getState().resetAll();
  useServerStore.getState().reset();
  useHomeDialogs.getState().closeGroupDialog();
  clearToasts();
  await svc.signIn('deniz');
});

afterEach(() => {
  cleanup();
});

async function overviewOf(username: string): Promise<FriendsOverview> {
  return (await svc.call('GET', '/api/friends', undefined, await svc.tokenOf(username))).data as FriendsOverview;
}

async function renderPanel() {
  await loadFriendsOverview();
  render(
    <>
      <FriendsPanel />
      <HomeOverlays />
    </>,
  );
}

function section(name: string) {
  return screen.getByRole('region', { name });
}

describe('friends panel', () => {
  it('accepts an incoming request, lists the new friend and opens the direct message with them', async () => {
    await renderPanel();
    const incoming = section('Friend requests');
    expect(within(incoming).getByText('John Carter')).toBeTruthy();
    fireEvent.click(within(incoming).getByRole('button', { name: 'Accept' }));
    await waitFor(() => expect(within(section('Friends')).getByText('John Carter')).toBeTruthy());
    expect(within(section('Friend requests')).getByText('No pending requests.')).toBeTruthy();
    const john = useFriendsStore.getState().friends.find((friend) => friend.username === 'john')!;
    const workspace = useWorkspaceStore.getState();
    expect(workspace.activeWorkspace).toBe('friends');
    expect(workspace.selectedDirectContact?.userId ?? null).toBe(john.directConversationId ? null : john.userId);
    expect(toastTexts()).toContain('Friend request accepted');
    expect((await overviewOf('john')).friends.map((friend) => friend.username)).toContain('deniz');
  });

  it('finds a user after two characters and sends them a request; the result turns into a withdraw', async () => {
    await renderPanel();
    const search = screen.getByRole('searchbox', { name: 'Search users' });
    fireEvent.change(search, { target: { value: 'o' } });
    expect(screen.getByText('Type at least 2 characters.')).toBeTruthy();
    fireEvent.change(search, { target: { value: 'oliv' } });
    const results = await screen.findByRole('button', { name: 'Send request' }, { timeout: 2000 });
    fireEvent.click(results);
    await waitFor(() => expect(within(section('Sent requests')).getByText('Oliver Smith')).toBeTruthy());
    expect(await within(section('Find a user')).findByRole('button', { name: 'Withdraw' })).toBeTruthy();
    expect(toastTexts()).toContain('Friend request sent');
    expect((await overviewOf('oliver')).incomingRequests.map((request) => request.user.username)).toEqual(['deniz']);
  });

  it('withdraws an outgoing request and rejects an incoming one', async () => {
    await renderPanel();
    fireEvent.click(within(section('Sent requests')).getByRole('button', { name: 'Withdraw' }));
    await waitFor(() => expect(within(section('Sent requests')).getByText('No sent requests.')).toBeTruthy());
    fireEvent.click(within(section('Friend requests')).getByRole('button', { name: 'Reject' }));
    await waitFor(() => expect(within(section('Friend requests')).getByText('No pending requests.')).toBeTruthy());
    expect(toastTexts()).toEqual(expect.arrayContaining(['Friend request withdrawn', 'Friend request rejected']));
    expect((await overviewOf('emma')).incomingRequests).toEqual([]);
  });

  it('asks before removing a friend; keeps the friend and reports the failure when removing is refused; a second press while busy sends nothing', async () => {
    await svc.call('POST', '/__test/failures', {
      path: '/api/friends/*',
      method: 'DELETE',
      status: 500,
      delayMs: 150,
      count: 1,
    });
    await loadFriendsOverview();
    const mert = useFriendsStore.getState().friends.find((friend) => friend.username === 'mert')!;
    useWorkspaceStore.getState().setSelectedDirectContact({ ...mert, directConversationId: null });
    render(<FriendsPanel />);
    const spy = vi.spyOn(globalThis, 'fetch');
    // Cancelling the question sends nothing.
    fireEvent.click(within(section('Mert Kaya')).getByRole('button', { name: 'Remove friend' }));
    const question = await screen.findByRole('alertdialog', { name: 'Remove Mert Kaya from your friends?' });
    fireEvent.click(within(question).getByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
    expect(spy.mock.calls.filter(([, init]) => init?.method === 'DELETE')).toHaveLength(0);

    fireEvent.click(within(section('Mert Kaya')).getByRole('button', { name: 'Remove friend' }));
    const remove = within(await screen.findByRole('alertdialog')).getByRole('button', { name: 'Remove friend' });
    fireEvent.click(remove);
    fireEvent.click(remove);
    await waitFor(() => expect(toastTexts()).toContain('The friend could not be removed.'));
    const deletes = spy.mock.calls.filter(([, init]) => init?.method === 'DELETE');
    expect(deletes).toHaveLength(1);
    await waitFor(() => expect(useFriendsStore.getState().overviewLoading).toBe(false));
    expect(useFriendsStore.getState().friends.map((friend) => friend.username)).toContain('mert');
    spy.mockRestore();
  });

  it('invites a friend to a server the user can invite to from the friend menu', async () => {
    const lounge = await svc.serverNamed(await svc.signIn('deniz'), 'Corvane Lounge');
    useServerStore.getState().setServers([lounge]);
    await renderPanel();
    const row = within(section('Friends')).getByText('Ayşe Demir').closest('li')!;
    fireEvent.click(within(row as HTMLElement).getByRole('button', { name: 'More actions for Ayşe Demir' }));
    fireEvent.click(await screen.findByRole('menuitem', { name: /Invite to a server/ }));
    fireEvent.click(await screen.findByRole('menuitem', { name: 'Corvane Lounge' }));
    await waitFor(() =>
      expect(toastTexts().some((text) => text.includes('Corvane Lounge') && text.includes('Ayşe Demir'))).toBe(true),
    );
  });

  it('blocks a friend from the selected person and unblocks them from the blocked list', async () => {
    await loadFriendsOverview();
    const ayse = useFriendsStore.getState().friends.find((friend) => friend.username === 'ayse')!;
    useWorkspaceStore.getState().setSelectedDirectContact({ ...ayse, directConversationId: null });
    render(<FriendsPanel />);
    fireEvent.click(within(section('Ayşe Demir')).getByRole('button', { name: 'Block' }));
    await waitFor(() => expect(within(section('Blocked users')).getByText('Ayşe Demir')).toBeTruthy());
    expect(useFriendsStore.getState().friends.some((friend) => friend.userId === ayse.userId)).toBe(false);
    fireEvent.click(within(section('Blocked users')).getByRole('button', { name: 'Unblock' }));
    await waitFor(() =>
      expect(within(section('Blocked users')).getByText('You have not blocked anyone.')).toBeTruthy(),
    );
  });
});

describe('group dialog', () => {
  it('creates a group from picked friends with a trimmed name and opens it', async () => {
    await renderPanel();
    fireEvent.click(screen.getAllByRole('button', { name: 'Create group' })[0]);
    const dialog = await screen.findByRole('dialog', { name: 'Create a new group' });
    const confirm = within(dialog).getByRole('button', { name: 'Create group' }) as HTMLButtonElement;
    expect(confirm.disabled).toBe(true);
    // Friends by display name.
    expect(
      within(dialog)
        .getAllByRole('checkbox')
        .map((box) => box.closest('label')!.textContent),
    ).toEqual([expect.stringContaining('Ayşe Demir'), expect.stringContaining('Mert Kaya')]);
    fireEvent.change(within(dialog).getByRole('textbox', { name: /Group name/ }), {
      target: { value: '  Film gecesi  ' },
    });
    fireEvent.click(within(dialog).getAllByRole('checkbox')[1]);
    expect(within(dialog).getByText('1 selected')).toBeTruthy();
    fireEvent.click(confirm);
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    const selected = useWorkspaceStore.getState().selectedConversationId!;
    const group = useConversationStore.getState().summaries[selected];
    expect(group).toMatchObject({ type: 'group', name: 'Film gecesi' });
    expect(group.members.map((member) => member.username).sort()).toEqual(['deniz', 'mert']);
    expect(toastTexts()).toContain('Group created');
  });

  it('stays open with the choice when the service refuses, and cannot be closed while sending', async () => {
    await svc.call('POST', '/__test/failures', {
      path: '/api/conversations/group',
      status: 500,
      delayMs: 200,
      count: 1,
    });
    await renderPanel();
    useHomeDialogs.getState().openGroupDialog();
    const dialog = await screen.findByRole('dialog', { name: 'Create a new group' });
    fireEvent.click(within(dialog).getAllByRole('checkbox')[0]);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Create group' }));
    fireEvent.keyDown(dialog, { key: 'Escape' });
    expect(screen.getByRole('dialog')).toBeTruthy();
    await waitFor(() => expect(toastTexts()).toContain('The group could not be created.'));
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect((within(dialog).getAllByRole('checkbox')[0] as HTMLInputElement).checked).toBe(true);
    expect(Object.values(useConversationStore.getState().summaries)).toEqual([]);
  });
});

describe('conversation list', () => {
  async function loadInbox() {
    const conversations = await conversationApi.getAll();
    useConversationStore.getState().setConversationSummaries(conversations);
    useNotificationStore.getState().applyCenterSnapshot(await notificationApi.getCenter());
    return conversations;
  }

  it('lists conversations newest first with unread badges and selects one on click', async () => {
    const conversations = await loadInbox();
    // A message in the older conversation makes it the newest.
    const sorted = [...conversations].sort(
      (a, b) => Date.parse(b.lastMessageAt ?? b.updatedAt) - Date.parse(a.lastMessageAt ?? a.updatedAt),
    );
    const older = sorted[sorted.length - 1];
    const answer = await conversationApi.sendMessage(older.id, 'en   yeni\nmesaj');
    useConversationStore.getState().upsertConversationSummary({
      ...older,
      lastMessage: answer,
      lastMessageAt: answer.createdAt,
    } as ConversationSummary);
    render(<ConversationList />);
    const rows = screen.getAllByRole('button').filter((button) => button.classList.contains('conversation-row'));
    expect(rows.map((row) => row.dataset.conversationId)).toEqual([older.id, ...sorted.slice(0, -1).map((c) => c.id)]);
    expect(within(rows[0]).getByText(/en yeni mesaj$/)).toBeTruthy();
    const unread = useNotificationStore.getState().notifications.filter((item) => item.conversationId && !item.isRead);
    for (const conversation of conversations) {
      const count = unread.filter((item) => item.conversationId === conversation.id).length;
      const row = rows.find((entry) => entry.dataset.conversationId === conversation.id)!;
      expect(row.querySelector('.ui-badge')?.textContent ?? '0').toBe(String(count));
    }
    fireEvent.click(rows[1]);
    expect(useWorkspaceStore.getState().selectedConversationId).toBe(rows[1].dataset.conversationId);
  });

  it('filters by type and text, and says when nothing matches', async () => {
    await loadInbox();
    render(<ConversationList />);
    fireEvent.click(screen.getByRole('button', { name: 'Groups' }));
    expect(
      screen
        .getAllByRole('button')
        .filter((b) => b.classList.contains('conversation-row'))
        .map((b) => b.textContent),
    ).toEqual([expect.stringContaining('Hafta sonu planı')]);
    fireEvent.click(screen.getByRole('button', { name: 'All' }));
    fireEvent.change(screen.getByRole('searchbox', { name: 'Search conversations' }), { target: { value: 'HAFTA' } });
    expect(screen.getAllByRole('button').filter((b) => b.classList.contains('conversation-row'))).toHaveLength(1);
    fireEvent.change(screen.getByRole('searchbox', { name: 'Search conversations' }), { target: { value: 'zzzz' } });
    expect(screen.getByText('No conversation matches this search.')).toBeTruthy();
  });

  it('shows the draft row of a person without a conversation', async () => {
    await loadInbox();
    useWorkspaceStore.getState().setSelectedDirectContact({
      userId: 'u-x',
      username: 'oliver',
      displayName: 'Oliver Smith',
      avatarUrl: null,
      status: 'online',
      directConversationId: null,
    });
    render(<ConversationList />);
    const draft = screen.getAllByRole('button').find((b) => b.classList.contains('is-draft'))!;
    expect(within(draft).getByText('Oliver Smith')).toBeTruthy();
    expect(within(draft).getByText('New direct message')).toBeTruthy();
    expect(within(draft).getByText('No shared servers')).toBeTruthy();
  });
});

describe('opening a direct message', () => {
  it("selects the friend entry's conversation, else a direct conversation in the inbox, else a draft", async () => {
    await loadFriendsOverview();
    const conversations = await conversationApi.getAll();
    useConversationStore.getState().setConversationSummaries(conversations);
    const mert = useFriendsStore.getState().friends.find((friend) => friend.username === 'mert')!;
    const direct = conversations.find((conversation) => conversation.type === 'direct')!;
    const cases: [
      string,
      Parameters<typeof openDirectMessage>[0],
      { conversation: string | null; draft: string | null },
    ][] = [
      [
        'a friend with a conversation',
        { ...mert, directConversationId: null },
        { conversation: mert.directConversationId, draft: null },
      ],
      [
        'a person whose direct conversation is only in the inbox',
        { userId: mert.userId, username: 'mert', displayName: 'Mert', avatarUrl: null },
        { conversation: direct.id, draft: null },
      ],
      [
        'a person without any conversation',
        { userId: 'u-new', username: 'new', displayName: 'New', avatarUrl: null },
        { conversation: null, draft: 'u-new' },
      ],
    ];
    for (const [name, person, expected] of cases) {
      useWorkspaceStore.getState().reset();
      if (name.includes('only in the inbox')) useFriendsStore.getState().removeFriend(mert.userId);
      openDirectMessage(person);
      const state = useWorkspaceStore.getState();
      expect(
        {
          workspace: state.activeWorkspace,
          conversation: state.selectedConversationId,
          draft: state.selectedDirectContact?.userId ?? null,
        },
        name,
      ).toEqual({ workspace: 'friends', ...expected });
    }
  });
});
