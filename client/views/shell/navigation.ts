// The shell's operations that the column views call: selecting a server, a channel or the home
// workspace, opening a direct message, leaving and deleting servers, opening joined servers and
// invites, inviting people, blocking, paging the member directory and creating groups.
import { conversationApi, friendsApi, inviteApi, notificationApi, serverApi } from '../../api';
import type { ChannelRecord, ConversationSummary, ServerRecord } from '../../api/types';
import { t } from '../../i18n';
import { joinServer, leaveServer } from '../../realtime/chatHub';
import { apiErrorCode } from '../../session/http';
import { describeApiError } from '../../session/describeApiError';
import { useReadStateStore } from '../../stores/readStateStore';
import {
  channelAfterVoiceLeave,
  isTextLikeChannel,
  loadMoreMemberDirectory,
  openServer,
  useServerStore,
} from '../../stores/serverStore';
import { useAuthStore } from '../../stores/authStore';
import { toast } from '../../stores/toastStore';
import { participantFromService, useVoiceStore } from '../../stores/voiceStore';
import { useWorkspaceStore, type DirectContact } from '../../stores/workspaceStore';
import { sortConversations, useConversationStore } from '../../stores/conversationStore';
import { loadFriendsOverview, useFriendsStore } from '../../stores/friendsStore';
import { useNotificationStore } from '../../stores/notificationStore';
import { voiceJoinChannel, voiceLeave } from './voiceControls';

function clearWatchedShare(): void {
  useVoiceStore.getState().setActiveScreenShare(null);
}

function joinServerGroup(serverId: string): void {
  void joinServer(serverId).catch((failure) => console.warn('[app] joining the server group failed', failure));
}

/**
 * Opens a server in the server workspace: its hub group is joined, its structure loaded and the
 * channel selection fitted to the loaded list. A load failure shows a toast and resolves false.
 */
export async function selectServer(serverId: string): Promise<boolean> {
  clearWatchedShare();
  useWorkspaceStore.getState().setActiveWorkspace('server');
  joinServerGroup(serverId);
  try {
    await openServer(serverId);
    return true;
  } catch (failure) {
    toast.error(describeApiError(failure, 'app.page.serverOpenFailed'));
    return false;
  }
}

/** Selects a channel of the active server: a voice channel joins its room, a stage shows, others open. */
export function selectChannel(channel: Pick<ChannelRecord, 'id' | 'type'>): void {
  clearWatchedShare();
  const servers = useServerStore.getState();
  if (channel.type === 'voice') {
    servers.setActiveChannel(channel.id);
    void voiceJoinChannel(channel.id);
    return;
  }
  // A stage shows without joining: its view has the join button.
  if (channel.type === 'stage') {
    servers.setActiveChannel(channel.id);
    return;
  }
  useReadStateStore.getState().clearCount(channel.id);
  useNotificationStore.getState().markChannelNotificationsAsRead(channel.id);
  void notificationApi.markChannelAsRead(channel.id).catch(() => {
    // Marked again with the next read; the local counts are already right.
  });
  servers.setActiveTextChannel(channel.id);
  servers.setActiveChannel(channel.id);
}

/** Leaves the voice room from the voice view: the text channel comes back first. */
export async function leaveVoiceFromView(): Promise<void> {
  useServerStore.getState().setActiveChannel(channelAfterVoiceLeave());
  await voiceLeave();
}

/** The home workspace; with nothing selected, the most recent conversation opens. */
export function selectHome(): void {
  clearWatchedShare();
  const workspace = useWorkspaceStore.getState();
  workspace.setActiveWorkspace('friends');
  const { selectedFriendId, selectedConversationId, selectedDirectContact } = useWorkspaceStore.getState();
  if (selectedFriendId || selectedConversationId || selectedDirectContact) return;
  const newest = sortConversations(Object.values(useConversationStore.getState().summaries))[0];
  if (newest) workspace.setSelectedConversationId(newest.id);
}

/** A person a direct message can be opened with. */
export interface DirectPerson {
  userId: string;
  username: string;
  displayName: string;
  avatarUrl: string | null;
  status?: string | null;
  directConversationId?: string | null;
}

export function openDirectMessage(person: DirectPerson): void {
  clearWatchedShare();
  const workspace = useWorkspaceStore.getState();
  workspace.setActiveWorkspace('friends');
  const friend = useFriendsStore.getState().friends.find((entry) => entry.userId === person.userId);
  // A direct conversation already in the inbox (people who are not friends keep theirs too).
  const me = useAuthStore.getState().user?.id ?? null;
  const known =
    person.userId === me
      ? undefined
      : Object.values(useConversationStore.getState().summaries).find(
          (summary) => summary.type === 'direct' && summary.members.some((member) => member.userId === person.userId),
        );
  const conversationId = friend?.directConversationId ?? person.directConversationId ?? known?.id ?? null;
  if (conversationId) {
    workspace.setSelectedConversationId(conversationId);
    return;
  }
  const contact: DirectContact = {
    userId: person.userId,
    username: person.username,
    displayName: person.displayName,
    avatarUrl: person.avatarUrl,
    status: person.status ?? 'offline',
    directConversationId: null,
  };
  workspace.setSelectedDirectContact(contact);
}

/**
 * Shows a direct conversation with the person in the home workspace; without a known one it is
 * created first (and put in the inbox). Rejects when the service refuses to create it.
 */
export async function openDirectConversation(userId: string, knownConversationId: string | null): Promise<void> {
  let conversationId = knownConversationId;
  if (!conversationId) {
    const conversation = await conversationApi.createDirectConversation(userId);
    useConversationStore.getState().upsertConversationSummary(conversation);
    conversationId = conversation.id;
  }
  clearWatchedShare();
  const workspace = useWorkspaceStore.getState();
  workspace.setActiveWorkspace('friends');
  workspace.setSelectedConversationId(conversationId);
}

// ---- leaving and deleting ------------------------------------------------------------------

export type ServerExit = 'delete' | 'leave';

/** True when the user's voice session is in one of this server's channels. */
export function isInServerVoice(serverId: string): boolean {
  const voice = useVoiceStore.getState();
  if (voice.activeScope !== 'channel' || voice.activeChannelId === null) return false;
  const channels = useServerStore.getState().channels[serverId] ?? [];
  return channels.some((channel) => channel.id === voice.activeChannelId);
}

/** Leaves the voice session when it is in one of the server's channels (before it goes away). */
export async function exitServerVoiceFirst(serverId: string): Promise<void> {
  if (isInServerVoice(serverId)) await voiceLeave();
}

/**
 * Deletes or leaves a server. A voice session in any of its channels is left first; then the
 * server goes from the service, its hub group and the store. When it was the open server, the
 * first remaining one opens (`afterwards: 'first-server'`) or the home workspace shows
 * (`'home'`). Rejects (after the error toast) so the confirmation can stay open.
 */
export async function exitServer(
  server: Pick<ServerRecord, 'id'>,
  mode: ServerExit,
  afterwards: 'first-server' | 'home' = 'first-server',
): Promise<void> {
  await exitServerVoiceFirst(server.id);
  try {
    if (mode === 'delete') await serverApi.delete(server.id);
    else await serverApi.leave(server.id);
  } catch (failure) {
    toast.error(
      describeApiError(failure, mode === 'delete' ? 'serverManage.error.delete' : 'serverManage.error.leave'),
    );
    throw failure;
  }
  void leaveServer(server.id).catch((failure) => console.warn('[app] leaving the server group failed', failure));
  const before = useServerStore.getState();
  const wasOpen = before.activeServerId === server.id && useWorkspaceStore.getState().activeWorkspace === 'server';
  before.removeServer(server.id);
  toast.success(t(mode === 'delete' ? 'serverManage.success.delete' : 'serverManage.success.leave'));
  if (!wasOpen) return;
  if (afterwards === 'home') {
    useWorkspaceStore.getState().setActiveWorkspace('friends');
    return;
  }
  const next = useServerStore.getState().servers[0];
  if (next) await selectServer(next.id);
}

// ---- joined servers and invites ------------------------------------------------------------

function storeServer(server: ServerRecord): void {
  const store = useServerStore.getState();
  if (store.servers.some((entry) => entry.id === server.id)) store.updateServer(server);
  else store.addServer(server);
}

/** True for an answer that carries a server record's identity and name. */
export function isServerRecord(value: unknown): value is ServerRecord {
  if (typeof value !== 'object' || value === null) return false;
  const record = value as Record<string, unknown>;
  return typeof record.id === 'string' && record.id !== '' && typeof record.name === 'string';
}

/**
 * Shows a server the user has just joined: it is stored (or its record replaced) and opened on
 * the same path as selecting it, so its channels are loaded before the sidebar shows it. An
 * answer that is no server record is refused (it would put a nameless server in the rail).
 */
export async function openJoinedServer(server: ServerRecord): Promise<boolean> {
  if (!isServerRecord(server)) throw new Error('the service answered the join without a server record');
  storeServer(server);
  const opened = await selectServer(server.id);
  const state = useServerStore.getState();
  if (opened && state.activeServerId === server.id && state.activeChannelId === null) {
    // A server without text channels opens on its first channel.
    const first = state.channels[server.id]?.[0];
    if (first && !isTextLikeChannel(first)) state.setActiveChannel(first.id);
  }
  return opened;
}

/** Codes being opened or opened successfully in this run (the once-per-run guard). */
const openedInviteCodes = new Set<string>();

/** Forgets the once-per-run guard (sign-out and tests). */
export function forgetOpenedInvites(): void {
  openedInviteCodes.clear();
}

/**
 * Opens an invite: joins it, or, when the user is already a member, opens that server. With
 * `once` (deep links and the start address) each code is handled at most once per run unless an
 * attempt failed. Failures show a toast; the promise resolves whether it worked.
 */
export async function openInvite(code: string, options: { once: boolean } = { once: true }): Promise<boolean> {
  const trimmed = code.trim();
  if (trimmed === '') return false;
  if (options.once) {
    if (openedInviteCodes.has(trimmed)) return false;
    openedInviteCodes.add(trimmed);
  }
  try {
    const server = await inviteApi.join(trimmed);
    await openJoinedServer(server);
    toast.success(t('app.invite.accepted'));
    return true;
  } catch (failure) {
    if (apiErrorCode(failure) === 'invites.already_member') {
      try {
        const preview = await inviteApi.get(trimmed);
        const known = useServerStore.getState().servers.find((entry) => entry.id === preview.serverId);
        const server = known ?? (await serverApi.getServer(preview.serverId));
        await openJoinedServer(server);
        toast.info(t('app.invite.alreadyOpened'));
        return true;
      } catch (lookupFailure) {
        console.warn('[app] the invite lookup after already_member failed', lookupFailure);
        openedInviteCodes.delete(trimmed);
        toast.error(describeApiError(lookupFailure, 'app.invite.openFailed'));
        return false;
      }
    }
    openedInviteCodes.delete(trimmed);
    toast.error(describeApiError(failure, 'app.invite.openFailed'));
    return false;
  }
}

/** The invite card inside a conversation: the same steps without the once-per-run guard. */
export const joinInvite = (code: string) => openInvite(code, { once: false });

// ---- people ----------------------------------------------------------------------------------

function reloadFriends(): Promise<void> {
  return loadFriendsOverview();
}

async function ensureMembers(serverId: string) {
  const stored = useServerStore.getState().members[serverId];
  if (stored) return stored;
  const members = await serverApi.getMembers(serverId);
  useServerStore.getState().setMembers(serverId, members);
  return members;
}

function nameOf(person: Pick<DirectPerson, 'displayName' | 'username'>): string {
  return person.displayName || person.username;
}

/** Sends a server invite to a person as a direct message and opens that conversation. */
export async function inviteToServer(person: DirectPerson, server: Pick<ServerRecord, 'id' | 'name'>): Promise<void> {
  try {
    const members = await ensureMembers(server.id);
    if (members.some((member) => member.userId === person.userId)) {
      toast.info(t('app.page.inviteMemberAlreadyThere', { member: nameOf(person), server: server.name }));
      return;
    }
    const result = await serverApi.sendDirectInvite(server.id, person.userId);
    await reloadFriends();
    const friend = useFriendsStore.getState().friends.find((entry) => entry.userId === person.userId);
    const conversationId = friend?.directConversationId ?? result?.conversationId ?? null;
    if (conversationId) {
      try {
        useConversationStore
          .getState()
          .upsertConversationSummary(await conversationApi.getConversation(conversationId));
      } catch {
        // The conversation list catches up with the next message event.
      }
    }
    clearWatchedShare();
    const workspace = useWorkspaceStore.getState();
    workspace.setActiveWorkspace('friends');
    if (conversationId) workspace.setSelectedConversationId(conversationId);
    else openDirectMessage(person);
    toast.success(t('app.page.serverInviteSent', { server: server.name, member: nameOf(person) }));
  } catch (failure) {
    toast.error(describeApiError(failure, 'social.serverInviteSendFailed'));
    throw failure;
  }
}

export async function updateBlockedUser(
  person: Pick<DirectPerson, 'userId' | 'username' | 'displayName'>,
  blocked: boolean,
): Promise<void> {
  try {
    if (blocked) await friendsApi.blockUser(person.userId);
    else await friendsApi.unblockUser(person.userId);
  } catch (failure) {
    toast.error(describeApiError(failure, blocked ? 'social.userBlockFailed' : 'social.userUnblockFailed'));
    throw failure;
  }
  await reloadFriends();
  toast.success(t(blocked ? 'app.page.blocked' : 'app.page.unblocked', { name: nameOf(person) }));
}

export const loadMoreMembers = loadMoreMemberDirectory;

/** Creates a group conversation and opens it. Rejects (after the toast) so the dialog stays open. */
export async function createGroup(memberUserIds: string[], name?: string | null): Promise<ConversationSummary> {
  let conversation: ConversationSummary;
  try {
    const trimmed = name?.trim() || null;
    conversation = await conversationApi.createGroupConversation(memberUserIds, trimmed);
  } catch (failure) {
    toast.error(describeApiError(failure, 'social.groupCreateFailed'));
    throw failure;
  }
  useConversationStore.getState().upsertConversationSummary(conversation);
  try {
    const participants = await conversationApi.getVoiceParticipants(conversation.id);
    useVoiceStore.getState().setConversationParticipantsSnapshot([conversation.id], {
      [conversation.id]: participants.map(participantFromService),
    });
  } catch {
    // The roster fills in with the next voice event.
  }
  clearWatchedShare();
  const workspace = useWorkspaceStore.getState();
  workspace.setActiveWorkspace('friends');
  workspace.setSelectedConversationId(conversation.id);
  toast.success(t('app.page.groupCreated'));
  return conversation;
}
