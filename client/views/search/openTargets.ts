// What the quick switcher and the message search open: a server, a channel, a conversation or a
// message found by the search.
import { conversationApi } from '../../api';
import type { SearchResult } from '../../api/types';
import { describeApiError } from '../../session/describeApiError';
import { useConversationStore } from '../../stores/conversationStore';
import { useMessageStore, type JumpTarget } from '../../stores/messageStore';
import { useServerStore } from '../../stores/serverStore';
import { toast } from '../../stores/toastStore';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import { selectChannel, selectServer } from '../shell/navigation';
import type { SwitcherEntry } from './switcherEntries';

function structureLoaded(serverId: string): boolean {
  return useServerStore.getState().channels[serverId] !== undefined;
}

/**
 * Makes a server the active one in the server workspace. A server whose structure is already
 * loaded is only selected; one that was never opened is opened the way the server rail opens it
 * (structure load and hub group), since otherwise it would show without channels or live updates.
 * Resolves whether the server is ready.
 */
async function activateServer(serverId: string): Promise<boolean> {
  if (!structureLoaded(serverId)) return selectServer(serverId);
  useWorkspaceStore.getState().setActiveWorkspace('server');
  useServerStore.getState().setActiveServer(serverId);
  return true;
}

function openConversation(conversationId: string): void {
  const workspace = useWorkspaceStore.getState();
  workspace.setActiveWorkspace('friends');
  workspace.setSelectedConversationId(conversationId);
}

/** Opens a quick-switcher entry. */
export async function openSwitcherEntry(entry: SwitcherEntry): Promise<void> {
  if (entry.kind === 'conversation') {
    openConversation(entry.id);
    return;
  }
  if (entry.kind === 'server') {
    await activateServer(entry.id);
    return;
  }
  // Channels are only listed for servers whose structure is loaded.
  useWorkspaceStore.getState().setActiveWorkspace('server');
  useServerStore.getState().setActiveServer(entry.serverId);
  if (entry.channelType === 'voice') {
    // The voice view opens; joining the room stays the user's choice there.
    useServerStore.getState().setActiveChannel(entry.id);
  } else {
    selectChannel({ id: entry.id, type: entry.channelType });
  }
}

function text(value: unknown): string | null {
  return typeof value === 'string' && value.trim() !== '' ? value : null;
}

/** Where a search hit leads, or null when the hit lacks what opening it needs. */
export type HitTarget = { conversationId: string } | { serverId: string; channelId: string; messageId: string };

export function hitTarget(hit: SearchResult): HitTarget | null {
  if (hit.kind === 'conversation') {
    const conversationId = text(hit.conversationId);
    return conversationId ? { conversationId } : null;
  }
  const serverId = text(hit.serverId);
  const channelId = text(hit.channelId);
  const messageId = text(hit.messageId);
  return serverId && channelId && messageId ? { serverId, channelId, messageId } : null;
}

/**
 * Opens a search hit. A conversation hit selects the conversation in the home workspace. A channel
 * hit queues a jump to the message, opens its server and makes the channel the active one; the
 * channel's timeline then loads the message with its context and highlights it.
 */
export async function openSearchHit(target: HitTarget): Promise<void> {
  if ('conversationId' in target) {
    // The home workspace keeps its selection on listed conversations only: one that is not in
    // the list yet (it began after the first load) is fetched into it first.
    if (!useConversationStore.getState().summaries[target.conversationId]) {
      try {
        useConversationStore
          .getState()
          .upsertConversationSummary(await conversationApi.getConversation(target.conversationId));
      } catch (failure) {
        toast.error(describeApiError(failure, 'notifications.openConversationFailed'));
        return;
      }
    }
    openConversation(target.conversationId);
    return;
  }
  const jump: JumpTarget = {
    serverId: target.serverId,
    channelId: target.channelId,
    messageId: target.messageId,
    source: 'search',
  };
  useMessageStore.getState().queueJumpTarget(jump);
  const ready = await activateServer(target.serverId);
  const servers = useServerStore.getState();
  if (!ready || servers.activeServerId !== target.serverId) {
    // The server could not be opened (its toast is shown) or the user moved on meanwhile.
    const messages = useMessageStore.getState();
    const pending = messages.pendingJumpTarget;
    if (
      pending &&
      pending.channelId === jump.channelId &&
      pending.messageId === jump.messageId &&
      pending.source === 'search'
    ) {
      messages.clearPendingJumpTarget();
      messages.setJumpLoading(false);
    }
    return;
  }
  servers.setActiveTextChannel(target.channelId);
  servers.setActiveChannel(target.channelId);
}
