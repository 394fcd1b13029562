// The message search and the quick switcher's openings against the local service: the debounce
// and the three-character rule, the scopes, failures, answers that arrive out of order, paging,
// and opening hits and servers that were not opened yet.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { conversationApi } from '../../api';
import type { ChannelRecord, ServerRecord } from '../../api/types';
import { useConversationStore } from '../../stores/conversationStore';
import { useMessageStore } from '../../stores/messageStore';
import { useReadStateStore } from '../../stores/readStateStore';
import { openServer, useServerStore } from '../../stores/serverStore';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import { useShellOverlays } from '../shell/globalKeys';
import { clearHubCalls, hubGroups as hub } from '../../test/chatHubStub';
import { clearToasts, resetStores, toastTexts } from '../../test/storeHelpers';
import { useTestService, type LoggedRequest } from '../../test/serviceSession';
import { SearchHost } from './SearchHost';

vi.mock('../../realtime/chatHub', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  ...(await import('../../test/chatHubStub')).hubGroups,
}));

vi.setConfig({ testTimeout: 20000 });

const svc = useTestService();
let token: string;
let servers: ServerRecord[];

beforeEach(async () => {
  resetStores(useServerStore, useReadStateStore, useMessageStore, useWorkspaceStore);
  clearToasts();
  clearHubCalls();
  token = await svc.signIn('deniz');
  servers = (await svc.call('GET', '/api/servers', undefined, token)).data as ServerRecord[];
  useServerStore.getState().setServers(servers);
  useConversationStore.getState().setConversationSummaries(await conversationApi.getAll());
  await svc.call('DELETE', '/__test/requests');
});

afterEach(() => {
  act(() => useShellOverlays.getState().closeOverlays());
  cleanup();
});

const named = (name: string) => servers.find((server) => server.name === name)!;

async function channelsOf(serverName: string): Promise<ChannelRecord[]> {
  return (await svc.call('GET', `/api/servers/${named(serverName).id}/channels`, undefined, token))
    .data as ChannelRecord[];
}

async function requests(path: string): Promise<LoggedRequest[]> {
  return (await svc.requests()).filter((entry) => entry.path === path);
}

function openSearch() {
  render(<SearchHost />);
  act(() => useShellOverlays.getState().toggleSearch());
  return screen.getByRole('searchbox');
}

const hitRows = () =>
  screen.queryAllByRole('button').filter((button) => button.classList.contains('message-search__hit'));
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

describe('message search', () => {
  it('sends nothing under three characters and one request 300 ms after the last keystroke', async () => {
    const input = openSearch();
    expect(document.activeElement).toBe(input);
    fireEvent.change(input, { target: { value: ' st ' } });
    await sleep(450);
    expect(await requests('/api/search')).toHaveLength(0);

    for (const text of ['sta', 'stage', 'stage ev', 'stage event']) {
      fireEvent.change(input, { target: { value: text } });
      await sleep(40);
    }
    expect(screen.getByText('Loading...')).toBeTruthy();
    await waitFor(() => expect(hitRows()).toHaveLength(1));
    const sent = await requests('/api/search');
    expect(sent.map((entry) => entry.query)).toEqual([{ q: 'stage event', scope: 'all', limit: '25' }]);
    const hit = hitRows()[0];
    expect(within(hit).getByText('Corvane Lounge / #general')).toBeTruthy();
    expect(hit.textContent).toContain('Is the stage event still on for Friday?');

    fireEvent.change(input, { target: { value: 'st' } });
    expect(hitRows()).toHaveLength(0);
    expect(screen.queryByText('No results.')).toBeNull();
  });

  it('shows mentions in channel excerpts by name', async () => {
    const input = openSearch();
    fireEvent.change(input, { target: { value: 'slides from yesterday' } });
    await waitFor(() => expect(hitRows()).toHaveLength(1));
    expect(hitRows()[0].querySelector('.message-search__excerpt')?.textContent).toBe(
      '@Deniz Yılmaz can you share the slides from yesterday?',
    );
  });

  it('offers this server and this channel only in an open server, and narrows the request to them', async () => {
    useWorkspaceStore.getState().setActiveWorkspace('friends');
    const input = openSearch();
    const scopes = () =>
      within(screen.getByRole('group'))
        .getAllByRole('button')
        .map((button) => button.textContent);
    expect(scopes()).toEqual(['Everywhere', 'Direct messages']);

    fireEvent.click(screen.getByRole('button', { name: 'Direct messages' }));
    fireEvent.change(input, { target: { value: 'raid tonight' } });
    await waitFor(() => expect(hitRows()).toHaveLength(1));
    expect(within(hitRows()[0]).getByText('Direct message')).toBeTruthy();
    expect((await requests('/api/search')).at(-1)?.query).toMatchObject({ scope: 'dm', q: 'raid tonight' });

    const lounge = named('Corvane Lounge');
    await act(async () => {
      useWorkspaceStore.getState().setActiveWorkspace('server');
      await openServer(lounge.id);
    });
    const general = useServerStore.getState().channels[lounge.id]!.find((channel) => channel.name === 'general')!;
    act(() => useServerStore.getState().setActiveChannel(general.id));
    expect(scopes()).toEqual(['Everywhere', 'This server', 'This channel', 'Direct messages']);

    fireEvent.click(screen.getByRole('button', { name: 'This channel' }));
    fireEvent.change(input, { target: { value: 'friday' } });
    await waitFor(() => expect(hitRows().length).toBeGreaterThan(0));
    expect((await requests('/api/search')).at(-1)?.query).toMatchObject({
      scope: 'channel',
      channelId: general.id,
      q: 'friday',
    });
    for (const row of hitRows()) expect(row.textContent).toContain('Corvane Lounge / #general');

    fireEvent.click(screen.getByRole('button', { name: 'This server' }));
    await waitFor(async () =>
      expect((await requests('/api/search')).at(-1)?.query).toMatchObject({ scope: 'server', serverId: lounge.id }),
    );
  });

  it('shows the failure toast, and ignores an older answer that arrives after a newer one', async () => {
    const input = openSearch();
    await svc.call('POST', '/__test/failures', { method: 'GET', path: '/api/search', status: 500, count: 1 });
    fireEvent.change(input, { target: { value: 'stage event' } });
    await waitFor(() => expect(toastTexts()).toContain('The search could not be run.'));
    expect(screen.getByText('No results.')).toBeTruthy();

    await svc.call('POST', '/__test/failures', { method: 'GET', path: '/api/search', delayMs: 900, count: 1 });
    fireEvent.change(input, { target: { value: 'stage events' } });
    await sleep(400); // the slow request is on its way
    fireEvent.change(input, { target: { value: 'raid tonight' } });
    await waitFor(() => expect(hitRows()).toHaveLength(1));
    await waitFor(async () => expect(await requests('/api/search')).toHaveLength(3), { timeout: 3000 });
    await sleep(50);
    expect(hitRows()).toHaveLength(1);
    expect(hitRows()[0].textContent).toContain('Are you joining the raid tonight?');
  });

  it('loads the next page on request, adding only hits not listed yet', async () => {
    const input = openSearch();
    fireEvent.change(input, { target: { value: 'the' } });
    await waitFor(() => expect(hitRows()).toHaveLength(25));
    fireEvent.click(screen.getByRole('button', { name: 'Load more' }));
    await waitFor(() => expect(hitRows().length).toBeGreaterThan(25));
    const ids = hitRows().map((row) => row.closest('li')!.getAttribute('data-message-id'));
    expect(new Set(ids).size).toBe(ids.length);
    const sent = await requests('/api/search');
    expect(sent).toHaveLength(2);
    expect(sent[1].query.cursor).toBeTruthy();
  });

  it('opens a hit in a server not opened yet at its channel, with a jump to the message queued', async () => {
    const clips = (await channelsOf('Game Night')).find((channel) => channel.name === 'clips')!;
    const mert = await svc.signIn('mert');
    const posted = (
      await svc.call(
        'POST',
        `/api/channels/${clips.id}/messages`,
        { content: 'zeppelin sighting over the harbour' },
        mert,
      )
    ).data as { id: string };
    await svc.signIn('deniz');

    const input = openSearch();
    fireEvent.change(input, { target: { value: 'zeppelin' } });
    await waitFor(() => expect(hitRows()).toHaveLength(1));
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(useShellOverlays.getState().searchOpen).toBe(false);

    const gameNight = named('Game Night');
    await waitFor(() => expect(useServerStore.getState().activeChannelId).toBe(clips.id));
    expect(useServerStore.getState()).toMatchObject({ activeServerId: gameNight.id, activeTextChannelId: clips.id });
    expect(useServerStore.getState().channels[gameNight.id]?.length).toBeGreaterThan(0);
    expect(useWorkspaceStore.getState().activeWorkspace).toBe('server');
    expect(hub.joinServer).toHaveBeenCalledWith(gameNight.id);
    expect(useMessageStore.getState().pendingJumpTarget).toEqual({
      serverId: gameNight.id,
      channelId: clips.id,
      messageId: posted.id,
      source: 'search',
    });
  });

  it("drops the queued jump when the hit's server cannot be opened", async () => {
    const lobby = (await channelsOf('Game Night')).find((channel) => channel.name === 'lobby')!;
    await svc.call(
      'POST',
      `/api/channels/${lobby.id}/messages`,
      { content: 'lobby lantern test' },
      await svc.signIn('mert'),
    );
    await svc.signIn('deniz');
    await svc.call('POST', '/__test/failures', {
      method: 'GET',
      path: `/api/servers/${named('Game Night').id}/channels`,
      status: 500,
      count: 1,
    });

    const input = openSearch();
    fireEvent.change(input, { target: { value: 'lobby lantern' } });
    await waitFor(() => expect(hitRows()).toHaveLength(1));
    fireEvent.click(hitRows()[0]);
    await waitFor(() => expect(toastTexts().length).toBeGreaterThan(0));
    await waitFor(() => expect(useMessageStore.getState().pendingJumpTarget).toBeNull());
    expect(useMessageStore.getState().jumpLoading).toBe(false);
  });

  it('opens a conversation hit in the home workspace, fetching a conversation the list does not hold yet', async () => {
    const summaries = Object.values(useConversationStore.getState().summaries);
    const group = summaries.find((summary) => summary.name === 'Hafta sonu planı')!;
    useConversationStore.getState().setConversationSummaries(summaries.filter((summary) => summary.id !== group.id));
    const input = openSearch();
    fireEvent.change(input, { target: { value: 'piknik' } });
    await waitFor(() => expect(hitRows()).toHaveLength(1));
    expect(within(hitRows()[0]).getByText('Hafta sonu planı')).toBeTruthy();
    fireEvent.click(hitRows()[0]);
    await waitFor(() =>
      expect(useWorkspaceStore.getState()).toMatchObject({
        activeWorkspace: 'friends',
        selectedConversationId: group.id,
      }),
    );
    expect(useConversationStore.getState().summaries[group.id]?.name).toBe('Hafta sonu planı');
  });
});

describe('quick switcher openings', () => {
  it('opens a server never opened the way the rail does, and only selects one already loaded', async () => {
    const lounge = named('Corvane Lounge');
    const club = named('Kod Kulübü');
    await act(async () => {
      await openServer(lounge.id);
    });
    useWorkspaceStore.getState().setActiveWorkspace('friends');
    await svc.call('DELETE', '/__test/requests');
    render(<SearchHost />);

    act(() => useShellOverlays.getState().toggleQuickSwitcher());
    fireEvent.change(screen.getByRole('combobox'), { target: { value: 'kod' } });
    fireEvent.keyDown(screen.getByRole('combobox'), { key: 'Enter' });
    await waitFor(() => expect(useServerStore.getState().channels[club.id]?.length).toBeGreaterThan(0));
    await waitFor(() => expect(useServerStore.getState().activeTextChannelId).not.toBeNull());
    expect(useServerStore.getState().activeServerId).toBe(club.id);
    expect(useWorkspaceStore.getState().activeWorkspace).toBe('server');
    expect(hub.joinServer).toHaveBeenCalledWith(club.id);

    await svc.call('DELETE', '/__test/requests');
    hub.joinServer.mockClear();
    act(() => useShellOverlays.getState().toggleQuickSwitcher());
    fireEvent.change(screen.getByRole('combobox'), { target: { value: 'corvane lounge' } });
    fireEvent.keyDown(screen.getByRole('combobox'), { key: 'Enter' });
    expect(useServerStore.getState().activeServerId).toBe(lounge.id);
    await sleep(100);
    expect(await requests(`/api/servers/${lounge.id}/channels`)).toHaveLength(0);
    expect(hub.joinServer).not.toHaveBeenCalled();
  });

  it('opens a text channel: it becomes the active channel and its unread count is cleared', async () => {
    const lounge = named('Corvane Lounge');
    await act(async () => {
      await openServer(lounge.id);
    });
    const channels = useServerStore.getState().channels[lounge.id]!;
    const unread = channels.find(
      (channel) =>
        channel.type === 'text' &&
        (useReadStateStore.getState().counts[channel.id] ?? 0) > 0 &&
        channel.id !== useServerStore.getState().activeChannelId,
    )!;
    expect(unread).toBeTruthy();
    useWorkspaceStore.getState().setActiveWorkspace('friends');
    render(<SearchHost />);
    act(() => useShellOverlays.getState().toggleQuickSwitcher());
    fireEvent.change(screen.getByRole('combobox'), { target: { value: unread.name } });
    const row = screen.getAllByRole('option').find((option) => option.getAttribute('data-kind') === 'channel')!;
    fireEvent.click(row);
    expect(useServerStore.getState()).toMatchObject({
      activeServerId: lounge.id,
      activeChannelId: unread.id,
      activeTextChannelId: unread.id,
    });
    expect(useWorkspaceStore.getState().activeWorkspace).toBe('server');
    expect(useReadStateStore.getState().counts[unread.id]).toBe(0);
    // Its notifications are marked read on the service too.
    await waitFor(async () =>
      expect((await requests('/api/notifications/read')).map((entry) => entry.body)).toContainEqual({
        channelId: unread.id,
      }),
    );
  });
});
