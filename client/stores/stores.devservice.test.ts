// @vitest-environment node
// The server load, the channel timeline and read reporting against the real local service.
import { afterAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { installMemoryStorage } from '../test/devservice';
import { resetStores } from '../test/storeHelpers';
import { DEMO_PASSWORD, seedOlderMessages, useTestService } from '../test/serviceSession';
import { authApi, messageApi, serverApi } from '../api';
import type { ChannelRecord, ServerRecord } from '../api/types';
import { clearStoredSession, writeSignedInSession } from '../session/tokenStorage';
import { useMessageStore, openChannelTimeline, loadOlderMessages } from './messageStore';
import { createReadReporter, markMessageUnread, useReadStateStore } from './readStateStore';
import {
  isTextLikeChannel,
  loadInviteMemberLists,
  loadServer,
  openServer,
  reloadServerStructure,
  reorderChannelLayout,
  selectChannel,
  useServerStore,
} from './serverStore';
import { useToastStore } from './toastStore';
import { useVoiceStore } from './voiceStore';

installMemoryStorage();

const svc = useTestService();
const { control } = svc;
let servers: ServerRecord[];
let lounge: ServerRecord;
let club: ServerRecord;

/** Makes the service answer matching requests with a failure (or a delay) for a while. */
function inject(path: string, failure: { status?: number; delayMs?: number; count?: number; method?: string }) {
  return control('POST', '/__test/failures', { path, ...failure });
}

async function signIn(username: string) {
  const session = await authApi.login(username, DEMO_PASSWORD);
  writeSignedInSession(session);
  return session;
}

afterAll(() => {
  clearStoredSession();
});

beforeEach(async () => {
  await control('DELETE', '/__test/failures');
  resetStores(useServerStore, useMessageStore, useReadStateStore);
  useVoiceStore.getState().resetAll();
  await signIn('deniz');
  servers = await serverApi.getAll();
  useServerStore.getState().setServers(servers);
  lounge = servers.find((server) => server.name === 'Corvane Lounge')!;
  club = servers.find((server) => server.name === 'Kod Kulübü')!;
});

describe('loadServer', () => {
  it('fills the structure, the text channels\u2019 read states and the voice rosters, and resolves with the channels', async () => {
    const channels = await loadServer(lounge.id);
    const state = useServerStore.getState();
    expect(state.channels[lounge.id]).toBe(channels);
    expect(channels.map((c) => c.name)).toEqual(
      expect.arrayContaining(['announcements', 'general', 'Lounge', 'Town Hall', 'ideas']),
    );
    expect(state.categories[lounge.id].map((c) => c.name)).toEqual(['Information', 'Chat', 'Voice']);
    expect(state.members[lounge.id].length).toBeGreaterThan(1);
    expect(state.memberDirectory[lounge.id].length).toBeGreaterThan(1);
    expect(state.memberDirectoryState[lounge.id]).toEqual({ nextCursor: null, loading: false });
    expect(state.roles[lounge.id].some((role) => role.name === '@everyone')).toBe(true);
    expect(state.commands[lounge.id]).toEqual(expect.any(Array));

    const counts = useReadStateStore.getState().counts;
    const textIds = channels.filter(isTextLikeChannel).map((c) => c.id);
    expect(Object.keys(counts).sort()).toEqual(textIds.sort());
    // The demo user left a few messages unread in every text channel.
    expect(textIds.every((id) => counts[id] > 0)).toBe(true);
    expect(useReadStateStore.getState().lastReadMessageId[textIds[0]]).toEqual(expect.any(String));

    const voiceIds = channels.filter((c) => c.type === 'voice' || c.type === 'stage').map((c) => c.id);
    expect(Object.keys(useVoiceStore.getState().channelParticipants).sort()).toEqual(voiceIds.sort());
  });

  it('changes no store when one of the nine requests fails', async () => {
    await loadServer(lounge.id);
    const before = [useServerStore.getState(), useReadStateStore.getState(), useVoiceStore.getState()];
    await inject(`/api/servers/${lounge.id}/roles`, { status: 500, count: 1 });
    await expect(loadServer(lounge.id)).rejects.toMatchObject({ status: 500 });
    expect([useServerStore.getState(), useReadStateStore.getState(), useVoiceStore.getState()]).toEqual(before);
    expect(useServerStore.getState()).toBe(before[0]);
    expect(useReadStateStore.getState()).toBe(before[1]);
  });

  it('fills a server that the list does not hold without adding it to the list', async () => {
    useServerStore.getState().setServers(servers.filter((server) => server.id !== club.id));
    await loadServer(club.id);
    const state = useServerStore.getState();
    expect(state.servers.some((server) => server.id === club.id)).toBe(false);
    expect(state.channels[club.id].length).toBeGreaterThan(0);
    expect(state.roles[club.id].length).toBeGreaterThan(0);
  });

  it('a load that ends after the server was removed stores nothing, so its unread counts do not come back', async () => {
    await inject(`/api/servers/${club.id}/read-states`, { delayMs: 300, count: 1 });
    const slow = loadServer(club.id);
    await new Promise((resolve) => setTimeout(resolve, 50));
    useServerStore.getState().removeServer(club.id);
    await slow;
    const state = useServerStore.getState();
    for (const map of [state.categories, state.channels, state.members, state.roles, state.memberDirectory])
      expect(club.id in map).toBe(false);
    expect(useReadStateStore.getState().counts).toEqual({});
  });

  it('a reload that no longer finds a channel drops its unread count', async () => {
    const channels = await loadServer(lounge.id);
    const random = channels.find((c) => c.name === 'random')!;
    expect(useReadStateStore.getState().counts[random.id]).toBeGreaterThan(0);
    await serverApi.deleteChannel(lounge.id, random.id);
    await loadServer(lounge.id);
    const readState = useReadStateStore.getState();
    for (const map of [
      readState.counts,
      readState.firstUnreadAt,
      readState.firstUnreadMessageId,
      readState.lastReadAt,
      readState.lastReadMessageId,
    ]) {
      expect(random.id in map).toBe(false);
    }
  });
});

describe('opening and reloading servers', () => {
  it('opens on the first text-like channel and keeps a still existing text channel when the server is opened again', async () => {
    await openServer(lounge.id);
    let state = useServerStore.getState();
    const channels = state.channels[lounge.id];
    // The first channel is an announcement channel: text-like, so the server opens there.
    expect(state.activeTextChannelId).toBe(channels[0].id);
    expect(channels[0].type).toBe('announcement');
    expect(state.activeChannelId).toBe(channels[0].id);

    const general = channels.find((c) => c.name === 'general')!;
    state.setActiveTextChannel(general.id);
    state.setActiveChannel(general.id);
    await openServer(lounge.id);
    state = useServerStore.getState();
    expect(state.activeTextChannelId).toBe(general.id);
    expect(state.activeChannelId).toBe(general.id);
  });

  it('a server load that ends after the user moved on leaves the newer selection alone', async () => {
    await inject(`/api/servers/${lounge.id}/channels`, { delayMs: 400, count: 1, method: 'GET' });
    const slow = openServer(lounge.id);
    await openServer(club.id);
    const clubState = useServerStore.getState();
    const clubText = clubState.channels[club.id].find((c) => c.name === 'sohbet')!;
    clubState.setActiveTextChannel(clubText.id);
    clubState.setActiveChannel(clubText.id);

    await slow;
    const state = useServerStore.getState();
    expect(state.activeServerId).toBe(club.id);
    expect(state.activeTextChannelId).toBe(clubText.id);
    expect(state.activeChannelId).toBe(clubText.id);
    // The late answer is still stored for when the user comes back.
    expect(state.channels[lounge.id].length).toBeGreaterThan(0);
  });

  it('a reload after the active channel was deleted moves the selection to the first text-like channel', async () => {
    await openServer(lounge.id);
    const channels = useServerStore.getState().channels[lounge.id];
    const random = channels.find((c) => c.name === 'random')!;
    useServerStore.getState().setActiveTextChannel(random.id);
    useServerStore.getState().setActiveChannel(random.id);
    await serverApi.deleteChannel(lounge.id, random.id);
    await reloadServerStructure(lounge.id);
    const state = useServerStore.getState();
    expect(state.activeTextChannelId).toBe(channels[0].id);
    expect(state.activeChannelId).toBe(channels[0].id);
  });

  it('a reload of another server leaves the active selection alone, and a failed reload changes nothing', async () => {
    await openServer(lounge.id);
    await loadServer(club.id);
    const before = useServerStore.getState();
    await reloadServerStructure(club.id);
    const after = useServerStore.getState();
    expect(after.activeServerId).toBe(lounge.id);
    expect(after.activeChannelId).toBe(before.activeChannelId);
    expect(after.activeTextChannelId).toBe(before.activeTextChannelId);

    await inject(`/api/servers/${lounge.id}`, { status: 503, count: 1 });
    const beforeFailure = useServerStore.getState();
    await expect(reloadServerStructure(lounge.id)).resolves.toBeUndefined();
    expect(useServerStore.getState()).toBe(beforeFailure);
  });
});

describe('channel selection, invite member lists and sidebar order', () => {
  async function requestLog() {
    return await svc.requests();
  }

  it('selecting a text channel clears its count, marks its notifications read and selects it; a voice channel is joined', async () => {
    await openServer(lounge.id);
    const channels = useServerStore.getState().channels[lounge.id];
    const general = channels.find((c) => c.name === 'general')!;
    const voice = channels.find((c) => c.type === 'voice')!;
    expect(useReadStateStore.getState().counts[general.id]).toBeGreaterThan(0);
    await control('DELETE', '/__test/requests');
    const marked: string[] = [];
    const joined: string[] = [];
    selectChannel(general, {
      markChannelNotificationsAsRead: (id) => marked.push(id),
      joinVoiceChannel: (id) => joined.push(id),
    });
    expect(useReadStateStore.getState().counts[general.id]).toBe(0);
    expect(marked).toEqual([general.id]);
    expect([useServerStore.getState().activeChannelId, useServerStore.getState().activeTextChannelId]).toEqual([
      general.id,
      general.id,
    ]);
    await vi.waitFor(async () =>
      expect((await requestLog()).some((entry) => entry.path === '/api/notifications/read')).toBe(true),
    );

    selectChannel(voice, { joinVoiceChannel: (id) => joined.push(id) });
    await vi.waitFor(() => expect(joined).toEqual([voice.id]));
    expect([useServerStore.getState().activeChannelId, useServerStore.getState().activeTextChannelId]).toEqual([
      voice.id,
      general.id,
    ]);
  });

  it('fetches the member lists of servers where the user may invite and none is stored', async () => {
    await loadServer(lounge.id);
    const stored = useServerStore.getState().members[lounge.id];
    await control('DELETE', '/__test/requests');
    await loadInviteMemberLists();
    const state = useServerStore.getState();
    expect(state.members[lounge.id]).toBe(stored);
    for (const server of servers) expect(state.members[server.id]?.length ?? 0).toBeGreaterThan(0);
    const fetched = (await requestLog())
      .filter((entry) => /^\/api\/servers\/[^/]+\/members$/.test(entry.path))
      .map((entry) => entry.path);
    expect(fetched.sort()).toEqual(
      servers
        .filter((s) => s.id !== lounge.id)
        .map((s) => `/api/servers/${s.id}/members`)
        .sort(),
    );
  });

  it('a refused channel order shows an error and reads the structure again', async () => {
    await loadServer(lounge.id);
    const state = useServerStore.getState();
    const saved = state.channels[lounge.id];
    const reversed = [...saved].reverse().map((channel, position) => ({ ...channel, position }));
    await inject(`/api/servers/${lounge.id}/channels/layout`, { status: 403, count: 1 });
    await expect(reorderChannelLayout(lounge.id, state.categories[lounge.id], reversed)).resolves.toBe(false);
    expect(useToastStore.getState().toasts.at(-1)).toMatchObject({ type: 'error' });
    expect(useServerStore.getState().channels[lounge.id].map((c) => c.id)).toEqual(saved.map((c) => c.id));

    await expect(reorderChannelLayout(lounge.id, state.categories[lounge.id], reversed)).resolves.toBe(true);
    await loadServer(lounge.id);
    const positions = new Map(useServerStore.getState().channels[lounge.id].map((c) => [c.id, c.position]));
    expect(reversed.every((c) => positions.get(c.id) === c.position)).toBe(true);
  });
});

describe('channel timeline', () => {
  let general: ChannelRecord;

  beforeEach(async () => {
    const channels = await loadServer(lounge.id);
    general = channels.find((c) => c.name === 'general')!;
    seedOlderMessages(svc, general.id, 120, (n) => `Older message ${n}`);
  });

  it('opens on the newest page, pages back without duplicates and stops at the start', async () => {
    expect(useReadStateStore.getState().counts[general.id]).toBeGreaterThan(0);
    await expect(openChannelTimeline(general.id)).resolves.toEqual({ status: 'latest' });
    let state = useMessageStore.getState();
    expect(useReadStateStore.getState().counts[general.id]).toBe(0);
    const firstPage = state.messages[general.id];
    expect(firstPage.length).toBe(50);
    expect(state.hasMore[general.id]).toBe(true);
    expect(state.oldestId[general.id]).toBe(firstPage[0].id);
    expect(state.loading[general.id]).toBe(false);

    let pages = 0;
    while (await loadOlderMessages(general.id)) pages += 1;
    state = useMessageStore.getState();
    const all = state.messages[general.id];
    expect(pages).toBeGreaterThan(0);
    expect(state.hasMore[general.id]).toBe(false);
    expect(new Set(all.map((m) => m.id)).size).toBe(all.length);
    expect(all.slice(-50)).toEqual(firstPage);
    const times = all.map((m) => Date.parse(m.createdAt));
    expect(times).toEqual([...times].sort((a, b) => a - b));
    // Nothing left to load: no request goes out.
    await expect(loadOlderMessages(general.id)).resolves.toBe(false);
  });

  it('a failed older page leaves the list unchanged and clears the loading flag', async () => {
    await openChannelTimeline(general.id);
    const before = useMessageStore.getState().messages[general.id];
    await inject(`/api/channels/${general.id}/messages`, { status: 500, count: 1 });
    await expect(loadOlderMessages(general.id)).resolves.toBe(false);
    expect(useMessageStore.getState().messages[general.id]).toBe(before);
    expect(useMessageStore.getState().loading[general.id]).toBe(false);
  });

  it('a failed first page keeps the previous list', async () => {
    await openChannelTimeline(general.id);
    const before = useMessageStore.getState().messages[general.id];
    await inject(`/api/channels/${general.id}/messages`, { status: 500, count: 1 });
    await expect(openChannelTimeline(general.id)).resolves.toMatchObject({ status: 'failed' });
    expect(useMessageStore.getState().messages[general.id]).toBe(before);
    expect(useMessageStore.getState().loading[general.id]).toBe(false);
  });

  it('a jump loads the context around the message, highlights it and keeps jumpLoading until the view shows it', async () => {
    const page = await messageApi.getMessages(general.id, { limit: 100 });
    const target = page.messages[10];
    useMessageStore.getState().queueJumpTarget({ channelId: general.id, messageId: target.id, source: 'search' });
    await expect(openChannelTimeline(general.id)).resolves.toEqual({ status: 'jumped', messageId: target.id });
    const state = useMessageStore.getState();
    const list = state.messages[general.id];
    expect(list.some((m) => m.id === target.id)).toBe(true);
    expect(list.length).toBeLessThanOrEqual(51);
    expect(state.oldestId[general.id]).toBe(list[0].id);
    expect(state.hasMore[general.id]).toBe(true);
    expect(state.highlightedMessageId).toBe(target.id);
    expect(state.pendingJumpTarget).toBeNull();
    expect(state.jumpLoading).toBe(true);
  });

  it('a failed context load falls back to the newest page without a highlight', async () => {
    const page = await messageApi.getMessages(general.id, { limit: 100 });
    const target = page.messages[5];
    useMessageStore.getState().setHighlightedMessageId('earlier');
    useMessageStore.getState().queueJumpTarget({ channelId: general.id, messageId: target.id, source: 'notification' });
    await inject(`/api/channels/${general.id}/messages/${target.id}/context`, { status: 404, count: 1 });
    await expect(openChannelTimeline(general.id)).resolves.toEqual({ status: 'latest' });
    const state = useMessageStore.getState();
    expect(state.messages[general.id].length).toBe(50);
    expect(state.highlightedMessageId).toBeNull();
    expect(state.pendingJumpTarget).toBeNull();
    expect(state.jumpLoading).toBe(false);
  });
});

describe('read reporting', () => {
  it('reports the newest message once, and never reports backwards after a jump', async () => {
    const channels = await loadServer(lounge.id);
    const general = channels.find((c) => c.name === 'general')!;
    seedOlderMessages(svc, general.id, 120, (n) => `Older message ${n}`);
    await openChannelTimeline(general.id);
    const reporter = createReadReporter({ channelId: general.id });
    const list = useMessageStore.getState().messages[general.id];
    reporter.check({ messages: list, atBottom: true });
    reporter.check({ messages: list, atBottom: true });
    await reporter.idle();
    const readState = useReadStateStore.getState();
    expect(readState.lastReadMessageId[general.id]).toBe(list[list.length - 1].id);
    expect(readState.counts[general.id]).toBe(0);
    const snapshot = await serverApi.getChannelReadStates(lounge.id);
    expect(snapshot.find((s) => s.channelId === general.id)).toMatchObject({
      unreadCount: 0,
      lastReadMessageId: list[list.length - 1].id,
    });

    // Jump far back: the window's newest message is older than the read pointer.
    const page = await messageApi.getMessages(general.id, { before: list[0].id, limit: 50 });
    useMessageStore
      .getState()
      .queueJumpTarget({ channelId: general.id, messageId: page.messages[0].id, source: 'search' });
    await openChannelTimeline(general.id);
    const window = useMessageStore.getState().messages[general.id];
    expect(window[window.length - 1].id).not.toBe(list[list.length - 1].id);
    await control('DELETE', '/__test/requests');
    reporter.check({ messages: window, atBottom: true, scrolled: true });
    await reporter.idle();
    const log = await svc.requests();
    expect(log.filter((entry) => entry.path.endsWith('/read-state'))).toEqual([]);
    expect(useReadStateStore.getState().lastReadMessageId[general.id]).toBe(list[list.length - 1].id);
  });

  it('marking a message unread applies the service\u2019s snapshot, and the reporter does not undo it', async () => {
    const channels = await loadServer(lounge.id);
    const general = channels.find((c) => c.name === 'general')!;
    await openChannelTimeline(general.id);
    const list = useMessageStore.getState().messages[general.id];
    const reporter = createReadReporter({ channelId: general.id });
    reporter.check({ messages: list, atBottom: true });
    await reporter.idle();

    const from = list.length - 3;
    await expect(markMessageUnread(general.id, list[from].id)).resolves.toBe(true);
    const readState = useReadStateStore.getState();
    const deniz = [...svc.service.context.world.users.values()].find((user) => user.username === 'deniz')!;
    const othersUnread = list.slice(from).filter((m) => m.authorId !== deniz.id).length;
    expect(othersUnread).toBeGreaterThan(0);
    expect(readState.counts[general.id]).toBe(othersUnread);
    expect(readState.lastReadMessageId[general.id]).toBe(list[list.length - 4].id);
    reporter.check({ messages: list, atBottom: true, scrolled: true });
    await reporter.idle();
    expect(useReadStateStore.getState().counts[general.id]).toBe(othersUnread);
  });
});
