// The server rail without a service: buttons in store order with initials, the active server,
// the home badge, and the server menu's entries by ownership and permissions.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import type { ServerRecord } from '../../api/types';
import { normalizeUser, useAuthStore } from '../../stores/authStore';
import { usePreferencesStore } from '../../stores/preferencesStore';
import { useReadStateStore } from '../../stores/readStateStore';
import { useServerStore } from '../../stores/serverStore';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import { ServerRail } from './ServerRail';
import { useNotificationStore } from '../../stores/notificationStore';
import { useShellPanels } from './shellPanels';
import { channelMessageRecord, channelRecord, serverRecord } from '../../test/records';
import { receiveNewMessage, useMessageStore } from '../../stores/messageStore';

usePreferencesStore.getState().setLocalePreference('en');

const server = (id: string, name: string, ownerId: string, currentUserPermissions: string[] = []): ServerRecord =>
  serverRecord(id, { name, ownerId, memberCount: 3, currentUserPermissions });

beforeEach(() => {
  useAuthStore.setState({ user: normalizeUser({ id: 'me', username: 'me' }), isAuthenticated: true });
  useServerStore.getState().reset();
  useServerStore
    .getState()
    .setServers([
      server('s1', 'Night Owls Club', 'me'),
      server('s2', 'kod kulübü', 'other', ['ManageRoles']),
      server('s3', 'Plain', 'other', ['SendMessages']),
    ]);
  useWorkspaceStore.getState().reset();
  useNotificationStore.getState().reset();
  useReadStateStore.getState().reset();
  useMessageStore.getState().reset();
  useShellPanels.getState().closeServerPanel();
});

afterEach(cleanup);

function menuItems(serverName: string): string[] {
  fireEvent.contextMenu(screen.getByRole('button', { name: serverName }), { clientX: 30, clientY: 200 });
  const items = within(screen.getByRole('menu'))
    .getAllByRole('menuitem')
    .map((item) => item.textContent ?? '');
  fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
  return items;
}

describe('ServerRail', () => {
  it('lists the servers in store order with the initials of their first two words, and marks the active one', () => {
    useServerStore.getState().setActiveServer('s2');
    render(<ServerRail />);
    const buttons = within(screen.getByRole('list')).getAllByRole('button');
    expect(
      buttons.map((button) => [
        button.getAttribute('aria-label'),
        button.querySelector('.ui-avatar__initials')?.getAttribute('data-initials'),
      ]),
    ).toEqual([
      ['Night Owls Club', 'NO'],
      ['kod kulübü', 'KK'],
      ['Plain', 'P'],
    ]);
    expect(buttons.map((button) => button.getAttribute('aria-current'))).toEqual([null, 'page', null]);
    act(() => useWorkspaceStore.getState().setActiveWorkspace('friends'));
    expect(screen.getByRole('button', { name: 'kod kulübü' }).getAttribute('aria-current')).toBeNull();
    expect(screen.getByRole('button', { name: 'Home' }).getAttribute('aria-current')).toBe('page');
  });

  it('counts notifications and positive channel unread counts on the home badge', () => {
    useServerStore
      .getState()
      .setChannels('s1', [channelRecord('a', 's1'), channelRecord('b', 's1', { type: 'announcement' })]);
    useServerStore.getState().setChannels('s2', [channelRecord('c', 's2')]);
    render(<ServerRail />);
    const home = screen.getByRole('button', { name: /Home$/ });
    expect(home.querySelector('.ui-badge')).toBeNull();
    act(() => {
      useNotificationStore.getState().applyCenterSnapshot({ notifications: [], unreadCount: 2, channelTagCounts: {} });
      useReadStateStore.setState({ counts: { a: 3, b: 0, c: 95 } });
    });
    expect(home.querySelector('.ui-badge')?.textContent).toBe('99+');
  });

  it('leaves thread and forum-post messages out of the home badge; they count on their own thread', () => {
    useServerStore
      .getState()
      .setChannels('s1', [channelRecord('text', 's1'), channelRecord('forum', 's1', { type: 'forum' })]);
    render(<ServerRail />);
    const home = screen.getByRole('button', { name: 'Home' });
    const arrive = (id: string, channelId: string) => receiveNewMessage(channelMessageRecord(id, { channelId }), 'me');
    act(() => {
      arrive('m1', 'text');
      arrive('m2', 'thread-1');
      arrive('m3', 'thread-1');
      arrive('m4', 'forum-post-1');
    });
    expect(home.querySelector('.ui-badge')?.textContent).toBe('1');
    expect(useReadStateStore.getState().counts).toEqual({ text: 1, 'thread-1': 2, 'forum-post-1': 1 });
  });

  it('shows each server its mention count and marks servers with unread channels', () => {
    useServerStore.getState().setChannels('s1', [channelRecord('a', 's1'), channelRecord('b', 's1')]);
    useServerStore
      .getState()
      .setChannels('s2', [channelRecord('c', 's2'), channelRecord('v', 's2', { type: 'voice' })]);
    render(<ServerRail />);
    act(() => {
      useNotificationStore
        .getState()
        .applyCenterSnapshot({ notifications: [], unreadCount: 0, channelTagCounts: { a: 2, b: 120 } });
      useReadStateStore.setState({ counts: { a: 1, c: 0, v: 4 } });
    });
    const owls = screen.getByRole('button', { name: 'Night Owls Club, 122 mentions' });
    expect(owls.querySelector('.ui-badge')?.textContent).toBe('99+');
    expect(owls.closest('li')?.classList.contains('has-unread')).toBe(true);
    // No mentions and nothing unread in a text channel (a voice channel's count does not show).
    const club = screen.getByRole('button', { name: 'kod kulübü' });
    expect(club.querySelector('.ui-badge')).toBeNull();
    expect(club.closest('li')?.classList.contains('has-unread')).toBe(false);
  });

  it('offers settings to owners and managers, delete to the owner and leave to everyone else', () => {
    render(<ServerRail />);
    expect(menuItems('Night Owls Club')).toEqual([
      'Server settings',
      'Notification settings',
      'Events',
      'Delete server',
    ]);
    expect(menuItems('kod kulübü')).toEqual(['Server settings', 'Notification settings', 'Events', 'Leave server']);
    expect(menuItems('Plain')).toEqual(['Notification settings', 'Events', 'Leave server']);
  });

  it('asks for the server settings view of the chosen server', () => {
    render(<ServerRail />);
    fireEvent.contextMenu(screen.getByRole('button', { name: 'Plain' }), { clientX: 30, clientY: 200 });
    fireEvent.click(screen.getByRole('menuitem', { name: 'Events' }));
    expect(useShellPanels.getState().serverPanel).toEqual({ serverId: 's3', panel: 'events' });
    expect(screen.queryByRole('menu')).toBeNull();
  });
});
