// The signed-in workspace's first load, a graph rather than a chain: the server list, the
// notification center, the friends overview, the conversation list (with each conversation's
// voice roster) and the own presence in parallel, and beside them, from the first moment, the
// structure of the server the user had open last and the newest page of its last channel. Once
// the list is in, the chat hub starts (nothing waits for it: the groups are joined when it is
// connected, and the open timelines catch up then), a voice session of the previous page load
// resumes, or the server the user had open last (else the first) opens with what was asked for
// ahead. Only the server list can fail the load: then the workspace keeps the reason, shows it as
// a toast and offers to run the load again, and the hub is not started.
import { conversationApi, friendsApi, notificationApi, presenceApi, serverApi } from '../../api';
import type { ConversationSummary, ServerRecord } from '../../api/types';
import { describeApiError } from '../../session/describeApiError';
import { startSignalR } from '../../realtime/chatHub';
import { keepLastPlace, readLastPlace, restoreLastPlace } from '../../stores/lastPlace';
import { prefetchNewestMessages } from '../../stores/messageStore';
import { dropPrefetchedStructures, prefetchServerStructure, useServerStore } from '../../stores/serverStore';
import { toast } from '../../stores/toastStore';
import { participantFromService, useVoiceStore } from '../../stores/voiceStore';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import { isServerRecord, selectChannel, selectServer } from './navigation';
import { useShellData } from './shellData';
import { asFriendsOverview, emptyFriendsOverview, useFriendsStore } from '../../stores/friendsStore';
import { useConversationStore } from '../../stores/conversationStore';
import { useNotificationStore } from '../../stores/notificationStore';
import { usePresenceStore } from '../../stores/presenceStore';
import { shellVoiceControls, voiceJoinConversation } from './voiceControls';

async function loadConversations(): Promise<ConversationSummary[]> {
  let conversations: ConversationSummary[];
  try {
    const answer: unknown = await conversationApi.getAll();
    // An answer that is not a list counts as no conversations, like a failure.
    conversations = Array.isArray(answer) ? (answer as ConversationSummary[]) : [];
  } catch {
    return [];
  }
  const rosters = await Promise.all(
    conversations.map(async (conversation) => {
      try {
        return [
          conversation.id,
          (await conversationApi.getVoiceParticipants(conversation.id)).map(participantFromService),
        ] as const;
      } catch {
        return null;
      }
    }),
  );
  const byConversation = Object.fromEntries(rosters.filter((entry) => entry !== null));
  useVoiceStore.getState().setConversationParticipantsSnapshot(Object.keys(byConversation), byConversation);
  return conversations;
}

async function resumeVoice(
  servers: readonly ServerRecord[],
  conversations: readonly ConversationSummary[],
): Promise<boolean> {
  const controls = shellVoiceControls();
  let saved;
  try {
    saved = controls?.readResumableSession() ?? null;
  } catch {
    saved = null;
  }
  if (!saved) return false;
  if (saved.kind === 'conversation') {
    if (!conversations.some((conversation) => conversation.id === saved.id)) return false;
    const workspace = useWorkspaceStore.getState();
    workspace.setActiveWorkspace('friends');
    workspace.setSelectedConversationId(saved.id);
    await voiceJoinConversation(saved.id);
    return true;
  }
  if (!saved.serverId || !servers.some((server) => server.id === saved.serverId)) return false;
  await selectServer(saved.serverId);
  const channel = useServerStore.getState().channels[saved.serverId]?.find((entry) => entry.id === saved.id);
  if (channel?.type === 'voice') selectChannel(channel);
  // The server was opened either way: the first server does not replace it.
  return true;
}

let running: Promise<void> | null = null;
let generation = 0;
/** The generation whose load has ended (a new sign-in or workspace starts a new generation). */
let ended = -1;

/** Stops a running load from applying anything more (the workspace went away). */
export function abandonFirstLoad(): void {
  generation += 1;
  running = null;
}

/**
 * Runs the first load unless one already ran for this workspace: the root view starts it as soon
 * as a user is signed in, and the workspace, mounting later, must neither run it twice nor hide a
 * failure by loading again (only the retry button does that).
 */
export function ensureFirstLoad(): Promise<void> {
  if (running || ended !== generation) return runFirstLoad();
  return Promise.resolve();
}

/** Runs the first load; a second call while one runs joins it. */
export function runFirstLoad(): Promise<void> {
  if (!running) {
    const own = ++generation;
    running = firstLoad(own).finally(() => {
      if (generation !== own) return;
      running = null;
      ended = own;
    });
  }
  return running;
}

async function firstLoad(own: number): Promise<void> {
  const data = useShellData.getState();
  data.setPhase('loading');
  const current = () => generation === own;
  try {
    await loadAll(current);
  } finally {
    // A structure asked for ahead and not opened by now is not kept (it would only grow stale);
    // a channel's page waits for its timeline, which opens once the workspace has drawn it.
    if (current()) dropPrefetchedStructures();
  }
}

async function loadAll(current: () => boolean): Promise<void> {
  const data = useShellData.getState();
  const remembered = readLastPlace();
  if (remembered.serverId !== null) prefetchServerStructure(remembered.serverId);
  if (remembered.channelId !== null) prefetchNewestMessages(remembered.channelId);

  const [servers, center, friends, conversations, presence] = await Promise.all([
    serverApi.getAll().then(
      (list: unknown) =>
        Array.isArray(list)
          ? { ok: true as const, list: list.filter(isServerRecord) }
          : { ok: false as const, failure: new Error('the server list answer is not a list') },
      (failure: unknown) => ({ ok: false as const, failure }),
    ),
    notificationApi.getCenter().catch(() => ({ notifications: [], unreadCount: 0, channelTagCounts: {} })),
    friendsApi.getOverview().then(asFriendsOverview, () => emptyFriendsOverview()),
    loadConversations(),
    presenceApi.getMine().catch(() => null),
  ]);
  if (!current()) return;

  useFriendsStore.getState().applyOverview(friends);
  useConversationStore.getState().setConversationSummaries(conversations);
  if (presence) usePresenceStore.getState().applyServerState(presence);
  if (!servers.ok) {
    const reason = describeApiError(servers.failure, 'app.page.serversLoadFailed');
    data.setPhase('failed', reason);
    toast.error(reason);
    return;
  }

  useNotificationStore.getState().applyCenterSnapshot(center);
  useServerStore.getState().setServers(servers.list);
  const lastServerId = restoreLastPlace();
  keepLastPlace();

  startSignalR().catch((failure: unknown) => {
    // The connection banner reports it and offers to reconnect.
    console.warn('[app] the chat hub did not start', failure);
  });

  let resumed = false;
  try {
    resumed = await resumeVoice(servers.list, conversations);
  } catch (failure) {
    console.warn('[voice] resuming the previous session failed', failure);
  }
  if (!current()) return;
  // The rail is usable while the load runs: when the user already went home or opened a server,
  // the first server does not take their place.
  const navigated =
    useWorkspaceStore.getState().activeWorkspace === 'friends' || useServerStore.getState().activeServerId !== null;
  const opening = servers.list.find((server) => server.id === lastServerId) ?? servers.list[0];
  if (!resumed && !navigated && opening) await selectServer(opening.id);
  if (current()) useShellData.getState().setPhase('ready');
}
