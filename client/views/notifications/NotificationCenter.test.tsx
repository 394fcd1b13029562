// The bell and the notification center against the local service: the list and its texts,
// opening an item's place, marking read one by one and all at once, and the panel's focus rules.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { notificationApi, serverApi } from '../../api';
import { toNotificationItem } from '../../api/notifications';
import type { NotificationItem } from '../../api/types';
import { useMessageStore } from '../../stores/messageStore';
import { useNotificationStore } from '../../stores/notificationStore';
import { useServerStore } from '../../stores/serverStore';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import { resetStores } from '../../test/storeHelpers';
import { useTestService } from '../../test/serviceSession';
import { NotificationLauncher } from './NotificationLauncher';
import { headline, placeLabel, preview } from './present';

vi.mock('../../realtime/chatHub', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  ...(await import('../../test/chatHubStub')).hubGroups,
}));

vi.setConfig({ testTimeout: 20000 });

const svc = useTestService();
let token: string;

beforeEach(async () => {
  await svc.call('DELETE', '/__test/requests');
  resetStores(useNotificationStore, useServerStore, useWorkspaceStore, useMessageStore);
  token = await svc.signIn('deniz');
  useServerStore.getState().setServers(await serverApi.getAll());
  useNotificationStore.getState().applyCenterSnapshot(await notificationApi.getCenter());
});

afterEach(() => cleanup());

const bell = () => screen.getByRole('button', { name: /Open notifications$/ });

async function serviceUnread(): Promise<number> {
  const { data } = await svc.call('GET', '/api/notifications/unread-count', undefined, token);
  return (data as { unreadCount: number }).unreadCount;
}

function openCenter() {
  fireEvent.click(bell());
  return screen.getByRole('dialog', { name: /Notifications/ });
}

describe('notification center', () => {
  it('lists the notifications with their texts, and Escape closes it with focus back on the bell', () => {
    render(<NotificationLauncher />);
    expect(within(bell()).getByText('2')).toBeTruthy();
    bell().focus();
    const panel = openCenter();
    expect(within(panel).getByText('2 unread')).toBeTruthy();
    expect(within(panel).getByText('You have unread notifications.')).toBeTruthy();
    const items = within(panel).getAllByRole('listitem');
    expect(items).toHaveLength(3);
    const mention = items.find((item) => item.textContent?.includes('mentioned you'))!;
    expect(mention.textContent).toContain('Mention');
    expect(mention.textContent).toContain('Corvane Lounge • #general');
    expect(mention.className).toContain('is-unread');
    const friend = items.find((item) => item.textContent?.includes('sent you a friend request'))!;
    expect(friend.textContent).toContain('Friend');
    expect(friend.textContent).toContain('Open to see the details.');
    expect(friend.querySelector('.notification-item__place')).toBeNull();
    expect(document.activeElement).toBe(within(panel).getByRole('button', { name: 'Close notifications' }));

    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(bell());
  });

  it("opening a mention closes the panel, marks it read here and on the service, and lands on its channel's message", async () => {
    render(<NotificationLauncher />);
    useWorkspaceStore.getState().setActiveWorkspace('friends');
    const mentionItem = useNotificationStore.getState().notifications.find((item) => item.type === 'channelTag')!;
    const panel = openCenter();
    fireEvent.click(within(panel).getByText(/mentioned you/));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(useNotificationStore.getState().unreadCount).toBe(1);

    await waitFor(() => expect(useServerStore.getState().activeChannelId).toBe(mentionItem.channelId));
    const servers = useServerStore.getState();
    expect(servers.activeServerId).toBe(mentionItem.serverId);
    expect(servers.activeTextChannelId).toBe(mentionItem.channelId);
    expect(useWorkspaceStore.getState().activeWorkspace).toBe('server');
    expect(useMessageStore.getState().pendingJumpTarget).toEqual({
      serverId: mentionItem.serverId,
      channelId: mentionItem.channelId,
      messageId: mentionItem.messageId,
      source: 'notification',
    });
    expect(useNotificationStore.getState().channelTagCounts[mentionItem.channelId!]).toBeUndefined();
    await waitFor(async () => expect(await serviceUnread()).toBe(1));
    expect(within(bell()).getByText('1')).toBeTruthy();
  });

  it('a friend request opens the home workspace; the per-item button marks one read without opening', async () => {
    render(<NotificationLauncher />);
    let panel = openCenter();
    const friendRow = within(panel)
      .getByText(/friend request/)
      .closest('li')!;
    fireEvent.click(within(friendRow).getByRole('button', { name: 'Mark this notification as read' }));
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect(friendRow.className).not.toContain('is-unread');
    expect(useNotificationStore.getState().unreadCount).toBe(1);
    await waitFor(async () => expect(await serviceUnread()).toBe(1));

    // Opening the item, which is read now, does not mark it again.
    fireEvent.click(within(friendRow).getByText(/friend request/));
    expect(useWorkspaceStore.getState().activeWorkspace).toBe('friends');
    const { data: log } = await svc.call('GET', '/__test/requests');
    expect(
      (log as Array<{ method: string; path: string }>).filter(
        (entry) => entry.method === 'POST' && entry.path === '/api/notifications/read',
      ),
    ).toHaveLength(1);
    expect(useNotificationStore.getState().unreadCount).toBe(1);
    panel = openCenter();
    expect(within(panel).getByText('1 unread')).toBeTruthy();
  });

  it('"Mark as read" reads everything and is then disabled; an empty list says so', async () => {
    render(<NotificationLauncher />);
    const panel = openCenter();
    const markAll = within(panel).getByRole('button', { name: 'Mark as read' }) as HTMLButtonElement;
    fireEvent.click(markAll);
    expect(useNotificationStore.getState()).toMatchObject({ unreadCount: 0, channelTagCounts: {} });
    expect(markAll.disabled).toBe(true);
    expect(within(panel).getByText('You are all caught up.')).toBeTruthy();
    expect(within(panel).queryByText(/unread$/)).toBeNull();
    expect(bell().querySelector('.ui-badge')).toBeNull();
    await waitFor(async () => expect(await serviceUnread()).toBe(0));

    act(() => useNotificationStore.getState().reset());
    expect(within(panel).getByText('No notifications')).toBeTruthy();
    expect(markAll.disabled).toBe(true);
  });

  it('the bell shows 99+ above 99 and Tab stays inside the open panel', () => {
    useNotificationStore.getState().setUnreadCount(150);
    render(<NotificationLauncher />);
    expect(within(bell()).getByText('99+')).toBeTruthy();
    const panel = openCenter();
    const close = within(panel).getByRole('button', { name: 'Close notifications' });
    const focusable = panel.querySelectorAll<HTMLElement>('button:not([disabled])');
    const last = focusable[focusable.length - 1];
    last.focus();
    fireEvent.keyDown(last, { key: 'Tab' });
    expect(document.activeElement).toBe(close);
    fireEvent.keyDown(close, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(last);
    fireEvent.click(close);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

function item(fields: Partial<NotificationItem>): NotificationItem {
  return {
    ...toNotificationItem({ id: 'x', type: 'reply_received', createdAt: '2026-01-01T00:00:00.000Z' })!,
    ...fields,
  };
}

describe('notification texts', () => {
  const t = (key: string, params?: Record<string, string | number>) => `${key}${params ? JSON.stringify(params) : ''}`;

  it.each([
    ['a title wins', item({ title: '  Pinned  ', actorDisplayName: 'Mert' }), 'Pinned'],
    ['a reply names its actor', item({ actorDisplayName: ' Mert ' }), 'notifications.headline.reply{"actor":"Mert"}'],
    ['a reply without an actor', item({}), 'notifications.headline.reply{"actor":"notifications.actor.someone"}'],
    ['a conversation by its name', item({ type: 'conversation', conversationName: 'Plans' }), 'Plans'],
    [
      'a conversation without a name',
      item({ type: 'conversation', title: ' ' }),
      'notifications.headline.conversationDefault',
    ],
    ['a call without a name', item({ type: 'conversationVoicePing' }), 'notifications.headline.callDefault'],
    ['another kind by its actor', item({ type: 'system', actorDisplayName: 'Ayşe' }), 'Ayşe'],
    ['another kind without an actor', item({ type: 'system' }), 'notifications.headline.default'],
    [
      'a friend request still waiting',
      item({ type: 'friendRequest', actorId: 'u2', actorDisplayName: 'Mert' }),
      'notifications.headline.friendRequest{"actor":"Mert"}',
    ],
    [
      'a friend request accepted since',
      item({ type: 'friendRequest', actorId: 'u3', actorDisplayName: 'Ayşe' }),
      'notifications.headline.friendRequestAccepted{"actor":"Ayşe"}',
    ],
  ])('headline: %s', (_label, entry, expected) => {
    expect(headline(entry, t, new Set(['u3']))).toBe(expected);
  });

  it('previews fall back by kind, and places fall back to the stored names', () => {
    expect(preview(item({ preview: ' ', body: ' hello ' }), t)).toBe('hello');
    expect(preview(item({ type: 'channelTag' }), t)).toBe('notifications.preview.tag');
    expect(preview(item({}), t)).toBe('notifications.preview.default');
    expect(preview(item({ type: 'conversation', body: ' corvane-invite:AbC123 ' }), t)).toBe(
      'notifications.preview.invite',
    );
    const servers = [{ id: 's1', name: 'Lounge' }];
    const channels = { s1: [{ id: 'c1', name: 'general' }] };
    expect(placeLabel(item({ serverId: 's1', channelId: 'c1' }), servers, channels, t)).toBe('Lounge • #general');
    expect(placeLabel(item({ serverId: 's1', serverName: 'Named', channelName: 'news' }), servers, channels, t)).toBe(
      'Named • #news',
    );
    expect(placeLabel(item({ conversationName: 'Plans', serverId: 's1' }), servers, channels, t)).toBe('Plans');
    expect(placeLabel(item({ serverId: 'gone', channelId: 'gone' }), servers, channels, t)).toBe(
      'notifications.place.unknownServer',
    );
    expect(placeLabel(item({ type: 'friendRequest' }), servers, channels, t)).toBe('');
    expect(placeLabel(item({ type: 'conversation', conversationId: 'dm1' }), servers, channels, t)).toBe(
      'notifications.place.directMessage',
    );
  });
});
