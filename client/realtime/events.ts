// What the service pushes on the chat hub, dispatched to the stores: channel messages, reactions,
// typing, server structure and membership, moderation states and the revoked platform access.
// Other methods are ignored by the hub client until their stores arrive.
import type { ChannelMessage, ReactionRecord } from '../api/types';
import { getStoredUserId } from '../session/tokenStorage';
import { announceArrival } from '../stores/announcementStore';
import { useAuthStore } from '../stores/authStore';
import { receiveNewMessage, useMessageStore } from '../stores/messageStore';
import { useReadStateStore } from '../stores/readStateStore';
import { reloadServerStructure, useServerStore } from '../stores/serverStore';
import { useVoiceStore } from '../stores/voiceStore';
import { applyOnNextFrame, flushFrameBatch } from './frameBatch';
import type { EventSource, ListenerScope } from './scope';
import { spokenContent } from './spoken';
import { endTyping, showTyping } from './typing';

/** The hub operations the handlers need (passed in by the hub module that owns them). */
export interface HubGroupOperations {
  leaveChannel(channelId: string): Promise<void>;
  leaveServer(serverId: string): Promise<void>;
}

/** What the voice controller plugs in for the events that touch the live voice session. */
export interface HubVoiceHooks {
  leaveVoiceChannel(): Promise<void> | void;
  syncServerVoiceMuteState(serverId: string, isMuted: boolean): Promise<void> | void;
}

const noVoice: HubVoiceHooks = { leaveVoiceChannel: () => undefined, syncServerVoiceMuteState: () => undefined };
let voiceHooks: HubVoiceHooks = noVoice;

/** The voice controller installs its operations here (null: no live voice session to touch). */
export function setHubVoiceHooks(hooks: Partial<HubVoiceHooks> | null): void {
  voiceHooks = { ...noVoice, ...(hooks ?? {}) };
}

// ---- payload readers: a missing or mistyped field counts as absent --------------------------

export type Payload = Record<string, unknown>;

function asPayload(value: unknown): Payload | null {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Payload) : null;
}

/** A non-empty text field of a payload, or null. */
export function payloadId(payload: Payload, field: string): string | null {
  const value = payload[field];
  return typeof value === 'string' && value !== '' ? value : null;
}

function isMessage(payload: Payload): boolean {
  return payloadId(payload, 'id') !== null && payloadId(payload, 'channelId') !== null;
}

// ---- handlers --------------------------------------------------------------------------------

/** Drops a server the user no longer belongs to (removed, or banned from it). */
async function dropServer(serverId: string, hub: HubGroupOperations): Promise<void> {
  const servers = useServerStore.getState();
  const channelIds = new Set((servers.channels[serverId] ?? []).map((channel) => channel.id));
  const activeVoice = useVoiceStore.getState().activeChannelId;
  if (activeVoice !== null && channelIds.has(activeVoice)) {
    void Promise.resolve()
      .then(() => voiceHooks.leaveVoiceChannel())
      .catch((error: unknown) => console.warn('[voice] leaving a removed server failed', error));
  }
  const activeChannel = servers.activeChannelId;
  if (activeChannel !== null && channelIds.has(activeChannel))
    await hub.leaveChannel(activeChannel).catch(() => undefined);
  await hub.leaveServer(serverId).catch(() => undefined);
  useServerStore.getState().removeServer(serverId);
}

function reload(payload: Payload): void {
  const serverId = payloadId(payload, 'serverId');
  if (serverId !== null) void reloadServerStructure(serverId);
}

export function chatEventHandlers(hub: HubGroupOperations): Record<string, (payload: Payload) => void> {
  return {
    NewMessage(payload) {
      if (!isMessage(payload)) return;
      const message = payload as unknown as ChannelMessage;
      const authorId = payloadId(payload, 'authorId');
      if (authorId !== null) endTyping(message.channelId, authorId);
      const me = useAuthStore.getState().user?.id ?? null;
      // A timeline on screen (a channel or an open thread) has a viewport entry.
      const onScreen = message.channelId in useReadStateStore.getState().viewports ? message.channelId : null;
      if (receiveNewMessage(message, me))
        announceArrival({ ...message, content: spokenContent(message.content) }, message.channelId, me, onScreen);
    },
    MessageUpdated(payload) {
      if (isMessage(payload)) useMessageStore.getState().updateMessage(payload as unknown as ChannelMessage);
    },
    MessageReactionUpdated(payload) {
      const channelId = payloadId(payload, 'channelId');
      const messageId = payloadId(payload, 'messageId');
      if (channelId === null || messageId === null || !Array.isArray(payload.reactions)) return;
      useMessageStore.getState().mergeMessageReactions(channelId, messageId, payload.reactions as ReactionRecord[]);
    },
    MessageDeleted(payload) {
      const channelId = payloadId(payload, 'channelId');
      const messageId = payloadId(payload, 'messageId');
      if (channelId !== null && messageId !== null) useMessageStore.getState().deleteMessage(channelId, messageId);
    },
    TypingStarted(payload) {
      const channelId = payloadId(payload, 'channelId');
      const userId = payloadId(payload, 'userId');
      if (channelId === null || userId === null) return;
      showTyping(channelId, {
        channelId,
        userId,
        username: typeof payload.username === 'string' ? payload.username : '',
        displayName: typeof payload.displayName === 'string' ? payload.displayName : '',
      });
    },
    ConversationTypingStarted(payload) {
      const conversationId = payloadId(payload, 'conversationId');
      const userId = payloadId(payload, 'userId');
      if (conversationId === null || userId === null) return;
      showTyping(conversationId, {
        channelId: conversationId,
        userId,
        username: typeof payload.username === 'string' ? payload.username : '',
        displayName: typeof payload.displayName === 'string' ? payload.displayName : '',
      });
    },
    ChannelLayoutChanged: reload,
    ServerRolesChanged: reload,
    ServerMembersChanged: reload,
    ServerUpdated: reload,
    ServerRemoved(payload) {
      const serverId = payloadId(payload, 'serverId');
      if (serverId !== null) void dropServer(serverId, hub);
    },
    ServerBanStateChanged(payload) {
      const serverId = payloadId(payload, 'serverId');
      if (serverId === null || payload.isActive !== true) return;
      const me = getStoredUserId();
      if (me === null || payloadId(payload, 'userId') !== me) return;
      void dropServer(serverId, hub);
    },
    ServerMuteStateChanged(payload) {
      const serverId = payloadId(payload, 'serverId');
      const me = getStoredUserId();
      if (serverId === null || me === null || typeof payload.isMuted !== 'boolean') return;
      useServerStore.getState().updateMemberMute(serverId, me, payload.isMuted);
      void Promise.resolve()
        .then(() => voiceHooks.syncServerVoiceMuteState(serverId, payload.isMuted as boolean))
        .catch((error: unknown) => console.warn('[voice] applying a server mute failed', error));
    },
    ServerTextMuteStateChanged(payload) {
      const serverId = payloadId(payload, 'serverId');
      const me = getStoredUserId();
      if (serverId === null || me === null || typeof payload.isTextMuted !== 'boolean') return;
      useServerStore.getState().updateMemberTextMute(serverId, me, payload.isTextMuted);
    },
    ServerTimeoutStateChanged(payload) {
      const serverId = payloadId(payload, 'serverId');
      const userId = payloadId(payload, 'userId');
      if (serverId === null || userId === null) return;
      const until =
        typeof payload.timedOutUntil === 'string' && payload.timedOutUntil !== '' ? payload.timedOutUntil : null;
      useServerStore.getState().updateMemberTimeout(serverId, userId, until);
    },
    PlatformAccessRevoked() {
      void useAuthStore.getState().logout();
    },
  };
}

export type HubEventHandler = (payload: Payload) => void;

const families = new Map<string, Record<string, HubEventHandler>>();

/**
 * Adds the handlers of one family of events (notifications, friends, presence, ...) kept by the
 * module that owns their store. They take effect from the next connection; a later registration
 * under the same name replaces the earlier one. A method handled here already keeps this
 * module's handler.
 */
export function registerHubEventFamily(name: string, handlers: Record<string, HubEventHandler>): void {
  families.set(name, handlers);
}

/** Every handler: this module's own first, then each family's for the methods not taken yet. */
export function allChatEventHandlers(hub: HubGroupOperations): Record<string, HubEventHandler> {
  const handlers: Record<string, HubEventHandler> = { ...chatEventHandlers(hub) };
  for (const family of families.values()) {
    for (const [method, handle] of Object.entries(family)) if (!(method in handlers)) handlers[method] = handle;
  }
  return handlers;
}

/**
 * Events that change loaded messages: applied together once per frame, in the order they came
 * (see frameBatch), so a burst renders the timelines once.
 */
export const FRAME_BATCHED_EVENTS: ReadonlySet<string> = new Set([
  'NewMessage',
  'MessageUpdated',
  'MessageReactionUpdated',
  'MessageDeleted',
  'ConversationMessageCreated',
  'ConversationMessageUpdated',
  'ConversationMessageReactionUpdated',
  'ConversationMessageDeleted',
]);

/** Registers every handler on a new connection, inside the connection's listener scope. */
export function registerChatEvents(scope: ListenerScope, source: EventSource, hub: HubGroupOperations): void {
  for (const [method, handle] of Object.entries(allChatEventHandlers(hub))) {
    const run = (payload: Payload) => {
      try {
        handle(payload);
      } catch (error) {
        console.warn(`[realtime] handling ${method} failed`, error);
      }
    };
    const batched = FRAME_BATCHED_EVENTS.has(method);
    scope.on(source, method, (raw: unknown) => {
      const payload = asPayload(raw) ?? (method === 'PlatformAccessRevoked' ? {} : null);
      if (payload === null) return;
      if (batched) applyOnNextFrame(() => run(payload));
      else run(payload);
    });
  }
  // What this connection delivered was received: it is applied before the connection's end.
  scope.add(flushFrameBatch);
}
