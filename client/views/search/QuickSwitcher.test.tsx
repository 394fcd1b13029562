// The quick switcher as the user drives it: toggled through the shell's overlay state, arrow keys,
// the mouse, typing, a list that shrinks under the highlight, Enter and Escape.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { ChannelRecord, ConversationSummary, ServerRecord } from '../../api/types';
import { useAuthStore } from '../../stores/authStore';
import { useConversationStore } from '../../stores/conversationStore';
import { usePreferencesStore } from '../../stores/preferencesStore';
import { useServerStore } from '../../stores/serverStore';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import { useShellOverlays } from '../shell/globalKeys';
import { SearchHost } from './SearchHost';
import { channelRecord, serverRecord } from '../../test/records';

const lounge: ServerRecord = serverRecord('s1', { name: 'Lounge', ownerId: 'me', memberCount: 2 });
const channel = (id: string, name: string, type: ChannelRecord['type']): ChannelRecord =>
  channelRecord(id, 's1', { name, type, effectivePermissions: ['ViewChannel'] });
const direct = (id: string, name: string, at: string): ConversationSummary => ({
  id,
  type: 'direct',
  name: null,
  members: [
    { userId: 'me', username: 'me', displayName: 'Me', avatarUrl: null, status: 'online', isOwner: false },
    {
      userId: `u-${id}`,
      username: name.toLowerCase(),
      displayName: name,
      avatarUrl: null,
      status: 'online',
      isOwner: false,
    },
  ],
  lastMessage: null,
  lastMessageAt: at,
  updatedAt: at,
});

beforeEach(() => {
  usePreferencesStore.getState().setLocalePreference('en');
  useAuthStore.setState({ user: { id: 'me' } as never });
  useServerStore.getState().reset();
  useServerStore.getState().setServers([lounge]);
  useServerStore.getState().setChannels('s1', [channel('c1', 'general', 'text'), channel('c2', 'Hangout', 'voice')]);
  useConversationStore
    .getState()
    .setConversationSummaries([
      direct('d1', 'Mert', '2026-01-02T00:00:00Z'),
      direct('d2', 'Mehmet', '2026-01-01T00:00:00Z'),
    ]);
  useWorkspaceStore.getState().reset();
});

afterEach(() => {
  act(() => useShellOverlays.getState().closeOverlays());
  cleanup();
  useConversationStore.getState().reset();
  useServerStore.getState().reset();
});

function openSwitcher() {
  render(<SearchHost />);
  act(() => useShellOverlays.getState().toggleQuickSwitcher());
  return screen.getByRole('combobox');
}

const rows = () => screen.getAllByRole('option');
const rowNames = () => rows().map((row) => row.querySelector('.quick-switcher__name')?.textContent);
const highlighted = () =>
  screen
    .getAllByRole('option')
    .find((row) => row.getAttribute('aria-selected') === 'true')
    ?.querySelector('.quick-switcher__name')?.textContent;

describe('quick switcher', () => {
  it('opens focused on an empty query listing everything in order, and Escape closes it and forgets the query', () => {
    const input = openSwitcher();
    expect(document.activeElement).toBe(input);
    expect(rowNames()).toEqual(['Lounge', 'general', 'Hangout', 'Mert', 'Mehmet']);
    expect(rows()[3].textContent).toContain('Direct message');
    fireEvent.change(input, { target: { value: 'me' } });
    fireEvent.keyDown(input, { key: 'Escape' });
    expect(useShellOverlays.getState().quickSwitcherOpen).toBe(false);
    expect(screen.queryByRole('dialog')).toBeNull();
    act(() => useShellOverlays.getState().toggleQuickSwitcher());
    expect((screen.getByRole('combobox') as HTMLInputElement).value).toBe('');
  });

  it('moves the highlight with the arrows (wrapping), the mouse and typing', () => {
    const input = openSwitcher();
    expect(highlighted()).toBe('Lounge');
    fireEvent.keyDown(input, { key: 'ArrowUp' });
    expect(highlighted()).toBe('Mehmet');
    fireEvent.keyDown(input, { key: 'ArrowDown' });
    expect(highlighted()).toBe('Lounge');
    fireEvent.keyDown(input, { key: 'ArrowDown' });
    fireEvent.keyDown(input, { key: 'ArrowDown' });
    expect(highlighted()).toBe('Hangout');
    fireEvent.mouseMove(rows()[3]);
    expect(highlighted()).toBe('Mert');
    expect(input.getAttribute('aria-activedescendant')).toBe(rows()[3].id);

    fireEvent.change(input, { target: { value: 'me' } });
    expect(rowNames()).toEqual(['Mert', 'Mehmet']);
    expect(highlighted()).toBe('Mert');
    fireEvent.change(input, { target: { value: 'nothing like it' } });
    expect(screen.queryAllByRole('option')).toHaveLength(0);
    expect(screen.getByText('No results.')).toBeTruthy();
  });

  it('keeps the highlight on the last row when the list shrinks under it', () => {
    const input = openSwitcher();
    fireEvent.keyDown(input, { key: 'ArrowUp' });
    expect(highlighted()).toBe('Mehmet');
    act(() => useConversationStore.getState().setConversationSummaries([direct('d1', 'Mert', '2026-01-02T00:00:00Z')]));
    expect(rowNames()).toEqual(['Lounge', 'general', 'Hangout', 'Mert']);
    expect(highlighted()).toBe('Mert');
  });

  it('Enter on a conversation opens it in the home workspace and closes', () => {
    const input = openSwitcher();
    fireEvent.change(input, { target: { value: 'mehm' } });
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(useShellOverlays.getState().quickSwitcherOpen).toBe(false);
    expect(useWorkspaceStore.getState()).toMatchObject({ activeWorkspace: 'friends', selectedConversationId: 'd2' });
  });

  it('a click on a voice channel shows that channel without joining its room', () => {
    useWorkspaceStore.getState().setActiveWorkspace('friends');
    openSwitcher();
    fireEvent.click(rows()[2]);
    expect(useWorkspaceStore.getState().activeWorkspace).toBe('server');
    expect(useServerStore.getState()).toMatchObject({ activeServerId: 's1', activeChannelId: 'c2' });
    expect(useShellOverlays.getState().quickSwitcherOpen).toBe(false);
  });
});
