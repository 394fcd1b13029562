// Channel messages and direct or group conversations.
import { api, type ApiResponse } from '../session/apiClient';
import { apiErrorStatus } from '../session/http';
import { apiPath } from './path';
import { done, family, isRecord, listFrom, read } from './request';
import type {
  ChannelMessage,
  ChannelSearchPage,
  ConversationMessage,
  ConversationSummary,
  LinkPreview,
  MessageContext,
  MessagePage,
  MuteState,
  NotificationLevel,
  ReactionDetails,
  ReactionsAnswer,
  ReactionTarget,
  ReadStateSnapshot,
  ReportOutcome,
  SearchHit,
  UploadSession,
  VoiceJoinGrant,
  VoiceStateParticipant,
} from './types';

/** Newest-page size of message lists. */
export const MESSAGE_PAGE_SIZE = 50;
/** Messages loaded on each side of a jumped-to message. */
export const MESSAGE_CONTEXT_SIZE = 25;
/** The service forwards a message to at most this many channels. */
export const FORWARD_TARGET_LIMIT = 5;

function reactionBody(target: ReactionTarget): ReactionTarget {
  return 'unicodeEmoji' in target ? { unicodeEmoji: target.unicodeEmoji } : { customEmojiId: target.customEmojiId };
}

/** A report answered 409 was already sent: that is an outcome, not a failure. */
async function report(request: Promise<unknown>): Promise<ReportOutcome> {
  try {
    await request;
    return 'reported';
  } catch (error) {
    if (apiErrorStatus(error) === 409) return 'already-reported';
    throw error;
  }
}

function reportBody(reason?: string | null): Record<string, string> {
  return reason ? { reason } : {};
}

/** The answer body, or null when the service answered without one. */
async function optional<T>(request: Promise<ApiResponse>): Promise<T | null> {
  const data = await read<T | undefined | null>(request);
  return data ?? null;
}

// ---- message bodies -------------------------------------------------------------------------

export interface OutgoingAttachment {
  objectKey: string;
  fileName: string;
}

export interface SendMessageBody {
  content: string;
  replyToMessageId: string | null;
  attachments: OutgoingAttachment[];
  linkPreview?: LinkPreview;
  suppressLinkPreview?: true;
  stickerId?: string;
  poll?: PollDraft;
}

export interface PollDraft {
  question: string;
  options: string[];
  multipleChoice: boolean;
  durationHours: 1 | 4 | 8 | 24 | 72 | 168 | null;
}

/** Composer text with its uploaded files; a preview is attached or suppressed as the user chose. */
export function textMessageBody(
  content: string,
  options: {
    replyToMessageId?: string | null;
    attachments?: OutgoingAttachment[];
    linkPreview?: LinkPreview | null;
    suppressLinkPreview?: boolean;
  } = {},
): SendMessageBody {
  const body: SendMessageBody = {
    content,
    replyToMessageId: options.replyToMessageId ?? null,
    attachments: options.attachments ?? [],
  };
  if (options.linkPreview) body.linkPreview = options.linkPreview;
  if (options.suppressLinkPreview) body.suppressLinkPreview = true;
  return body;
}

export function stickerMessageBody(stickerId: string, replyToMessageId: string | null = null): SendMessageBody {
  return { content: '', replyToMessageId, attachments: [], stickerId };
}

/** A GIF is sent as its full-size address with a preview naming the provider. */
export function gifMessageBody(
  gifUrl: string,
  title: string | null,
  replyToMessageId: string | null = null,
): SendMessageBody {
  return {
    content: gifUrl,
    replyToMessageId,
    attachments: [],
    linkPreview: { url: gifUrl, imageUrl: gifUrl, title: title ? title : null, description: null, siteName: 'KLIPY' },
  };
}

export function pollMessageBody(poll: PollDraft, replyToMessageId: string | null = null): SendMessageBody {
  return { content: '', replyToMessageId, attachments: [], poll };
}

const CONTENT_TYPE_BY_EXTENSION: Readonly<Record<string, string>> = {
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  png: 'image/png',
  webp: 'image/webp',
  gif: 'image/gif',
  pdf: 'application/pdf',
};

/** The file's own MIME type, or one derived from its name's extension. */
export function attachmentContentType(fileName: string, contentType?: string | null): string {
  if (contentType) return contentType;
  const dot = fileName.lastIndexOf('.');
  const extension = dot === -1 ? '' : fileName.slice(dot + 1).toLowerCase();
  return CONTENT_TYPE_BY_EXTENSION[extension] ?? 'application/octet-stream';
}

// ---- channel mutes --------------------------------------------------------------------------

export type MuteChoice = '15m' | '1h' | '8h' | '1d' | 'forever' | 'clear';

const MUTE_MINUTES: Readonly<Record<Exclude<MuteChoice, 'clear'>, number>> = {
  '15m': 15,
  '1h': 60,
  '8h': 8 * 60,
  '1d': 24 * 60,
  forever: 100 * 365 * 24 * 60,
};

/** The `mutedUntil` value of a mute choice: a UTC time stamp from now, or null to unmute. */
export function mutedUntilFor(choice: MuteChoice, now: Date = new Date()): string | null {
  if (choice === 'clear') return null;
  return new Date(now.getTime() + MUTE_MINUTES[choice] * 60_000).toISOString();
}

// ---- search answers -------------------------------------------------------------------------

function toSearchHit(entry: unknown): SearchHit | null {
  if (!isRecord(entry)) return null;
  if (isRecord(entry.message)) {
    return {
      message: entry.message as unknown as ChannelMessage,
      excerpt: typeof entry.excerpt === 'string' ? entry.excerpt : null,
    };
  }
  if (typeof entry.id === 'string') return { message: entry as unknown as ChannelMessage, excerpt: null };
  return null;
}

/** Reads every answer shape of the channel search into hits and a next-page cursor. */
export function normalizeChannelSearch(answer: unknown): ChannelSearchPage {
  const entries = listFrom<unknown>(answer, 'messages', 'results', 'items');
  let cursor: unknown = null;
  if (isRecord(answer)) {
    for (const member of ['beforeMessageId', 'nextCursor', 'cursor']) {
      if (typeof answer[member] === 'string') {
        cursor = answer[member];
        break;
      }
    }
  }
  return {
    hits: entries.map(toSearchHit).filter((hit): hit is SearchHit => hit !== null),
    beforeMessageId: typeof cursor === 'string' && cursor !== '' ? cursor : null,
  };
}

// ---- channel messages -----------------------------------------------------------------------

export const messageApi = family({
  getMessages: (channelId: string, options: { before?: string | null; limit?: number } = {}) =>
    read<MessagePage<ChannelMessage>>(
      api.get(apiPath`/channels/${channelId}/messages`, {
        query: { before: options.before || undefined, limit: options.limit ?? MESSAGE_PAGE_SIZE },
      }),
    ),
  getMessageContext: (channelId: string, messageId: string, options: { before?: number; after?: number } = {}) =>
    read<MessageContext<ChannelMessage>>(
      api.get(apiPath`/channels/${channelId}/messages/${messageId}/context`, {
        query: { before: options.before ?? MESSAGE_CONTEXT_SIZE, after: options.after ?? MESSAGE_CONTEXT_SIZE },
      }),
    ),
  /** The created message; it reaches the store through the hub's NewMessage event. */
  send: (channelId: string, body: SendMessageBody) =>
    read<ChannelMessage>(api.post(apiPath`/channels/${channelId}/messages`, body)),
  createAttachmentUploadSession: (
    channelId: string,
    file: { fileName: string; contentType?: string | null; size: number },
  ) =>
    read<UploadSession>(
      api.post(apiPath`/channels/${channelId}/messages/attachments/upload-session`, {
        fileName: file.fileName,
        contentType: attachmentContentType(file.fileName, file.contentType),
        size: file.size,
      }),
    ),
  getAttachmentAccessUrl: (channelId: string, messageId: string, attachmentId: string) =>
    read<{ url: string }>(
      api.get(apiPath`/channels/${channelId}/messages/${messageId}/attachments/${attachmentId}/access-url`),
    ),
  castPollVote: (channelId: string, messageId: string, optionId: string) =>
    done(api.post(apiPath`/channels/${channelId}/messages/${messageId}/poll/votes`, { optionId })),
  forward: (channelId: string, messageId: string, targetChannelIds: string[]) =>
    done(api.post(apiPath`/channels/${channelId}/messages/${messageId}/forward`, { targetChannelIds })),
  getRevisions: (channelId: string, messageId: string) =>
    read<ChannelMessage[]>(api.get(apiPath`/channels/${channelId}/messages/${messageId}/revisions`)),
  setNotificationLevel: (channelId: string, level: NotificationLevel) =>
    optional<{ level: NotificationLevel }>(api.put(apiPath`/channels/${channelId}/notification-preference`, { level })),
  setMute: (channelId: string, mutedUntil: string | null) =>
    optional<MuteState>(api.put(apiPath`/channels/${channelId}/mute`, { mutedUntil })),
  markUnread: (channelId: string, fromMessageId: string) =>
    optional<ReadStateSnapshot>(api.post(apiPath`/channels/${channelId}/mark-unread`, { fromMessageId })),
  executeCommand: (channelId: string, commandId: string, rawInput: string) =>
    done(api.post(apiPath`/channels/${channelId}/interactions/commands`, { commandId, rawInput })),
  edit: (channelId: string, messageId: string, content: string, options: { suppressLinkPreview?: boolean } = {}) =>
    read<ChannelMessage>(
      api.patch(apiPath`/channels/${channelId}/messages/${messageId}`, {
        content,
        ...(options.suppressLinkPreview ? { suppressLinkPreview: true } : {}),
      }),
    ),
  delete: (channelId: string, messageId: string) =>
    done(api.delete(apiPath`/channels/${channelId}/messages/${messageId}`)),
  report: (channelId: string, messageId: string, reason?: string | null) =>
    report(api.post(apiPath`/channels/${channelId}/messages/${messageId}/report`, reportBody(reason))),
  clearAllReactions: (channelId: string, messageId: string) =>
    done(api.delete(apiPath`/channels/${channelId}/messages/${messageId}/reactions`)),
  getReactionDetails: (channelId: string, messageId: string, target: ReactionTarget) =>
    read<ReactionDetails>(
      api.get(apiPath`/channels/${channelId}/messages/${messageId}/reactions/details`, { query: reactionBody(target) }),
    ),
  addReaction: (channelId: string, messageId: string, target: ReactionTarget) =>
    read<ReactionsAnswer>(
      api.put(apiPath`/channels/${channelId}/messages/${messageId}/reactions/me`, reactionBody(target)),
    ),
  removeReaction: (channelId: string, messageId: string, target: ReactionTarget) =>
    read<ReactionsAnswer>(
      api.delete(apiPath`/channels/${channelId}/messages/${messageId}/reactions/me`, { body: reactionBody(target) }),
    ),
  removeUserReaction: (channelId: string, messageId: string, userId: string, target: ReactionTarget) =>
    read<ReactionsAnswer>(
      api.delete(apiPath`/channels/${channelId}/messages/${messageId}/reactions/users/${userId}`, {
        body: reactionBody(target),
      }),
    ),
  getReadState: (channelId: string) => read<ReadStateSnapshot>(api.get(apiPath`/channels/${channelId}/read-state`)),
  updateReadState: (channelId: string, lastReadMessageId: string) =>
    read<ReadStateSnapshot>(api.put(apiPath`/channels/${channelId}/read-state`, { lastReadMessageId })),
  /** A bare list, or an object with `messages` or `items`. */
  getPins: async (channelId: string) =>
    listFrom<ChannelMessage>(await read<unknown>(api.get(apiPath`/channels/${channelId}/pins`)), 'messages', 'items'),
  /** The updated message, or null when the service answered without one. */
  pin: (channelId: string, messageId: string) =>
    optional<ChannelMessage>(api.put(apiPath`/channels/${channelId}/messages/${messageId}/pin`)),
  unpin: (channelId: string, messageId: string) =>
    optional<ChannelMessage>(api.delete(apiPath`/channels/${channelId}/messages/${messageId}/pin`)),
  search: async (
    channelId: string,
    request: { q: string; authorId?: string | null; beforeMessageId?: string | null; limit?: number | null },
  ) =>
    normalizeChannelSearch(
      await read<unknown>(
        api.get(apiPath`/channels/${channelId}/messages/search`, {
          query: {
            q: request.q,
            authorId: request.authorId || undefined,
            beforeMessageId: request.beforeMessageId || undefined,
            limit: request.limit ?? undefined,
          },
        }),
      ),
    ),
});

// ---- conversations --------------------------------------------------------------------------

export const conversationApi = family({
  getAll: () => read<ConversationSummary[]>(api.get('/conversations')),
  getConversation: (conversationId: string) =>
    read<ConversationSummary>(api.get(apiPath`/conversations/${conversationId}`)),
  createDirectConversation: (userId: string) =>
    read<ConversationSummary>(api.post(apiPath`/conversations/direct/${userId}`)),
  createGroupConversation: (memberUserIds: string[], name?: string | null) =>
    read<ConversationSummary>(api.post('/conversations/group', { memberUserIds, ...(name ? { name } : {}) })),
  addMembers: (conversationId: string, userIds: string[], name?: string | null) =>
    read<ConversationSummary>(
      api.post(apiPath`/conversations/${conversationId}/members`, { userIds, ...(name ? { name } : {}) }),
    ),
  updateConversation: (conversationId: string, name: string) =>
    read<ConversationSummary>(api.patch(apiPath`/conversations/${conversationId}`, { name })),
  getMessages: (conversationId: string, options: { before?: string | null; limit?: number } = {}) =>
    read<MessagePage<ConversationMessage>>(
      api.get(apiPath`/conversations/${conversationId}/messages`, {
        query: { before: options.before || undefined, limit: options.limit ?? MESSAGE_PAGE_SIZE },
      }),
    ),
  getMessageContext: (conversationId: string, messageId: string, options: { before?: number; after?: number } = {}) =>
    read<MessageContext<ConversationMessage>>(
      api.get(apiPath`/conversations/${conversationId}/messages/${messageId}/context`, {
        query: { before: options.before ?? MESSAGE_CONTEXT_SIZE, after: options.after ?? MESSAGE_CONTEXT_SIZE },
      }),
    ),
  sendMessage: (
    conversationId: string,
    content: string,
    options: { linkPreview?: LinkPreview | null; suppressLinkPreview?: boolean } = {},
  ) =>
    read<ConversationMessage>(
      api.post(apiPath`/conversations/${conversationId}/messages`, {
        content,
        ...(options.linkPreview ? { linkPreview: options.linkPreview } : {}),
        ...(options.suppressLinkPreview ? { suppressLinkPreview: true } : {}),
      }),
    ),
  editMessage: (
    conversationId: string,
    messageId: string,
    content: string,
    options: { suppressLinkPreview?: boolean } = {},
  ) =>
    read<ConversationMessage>(
      api.patch(apiPath`/conversations/${conversationId}/messages/${messageId}`, {
        content,
        ...(options.suppressLinkPreview ? { suppressLinkPreview: true } : {}),
      }),
    ),
  deleteMessage: (conversationId: string, messageId: string) =>
    done(api.delete(apiPath`/conversations/${conversationId}/messages/${messageId}`)),
  reportMessage: (conversationId: string, messageId: string, reason?: string | null) =>
    report(api.post(apiPath`/conversations/${conversationId}/messages/${messageId}/report`, reportBody(reason))),
  clearAllReactions: (conversationId: string, messageId: string) =>
    done(api.delete(apiPath`/conversations/${conversationId}/messages/${messageId}/reactions`)),
  getReactionDetails: (conversationId: string, messageId: string, target: ReactionTarget) =>
    read<ReactionDetails>(
      api.get(apiPath`/conversations/${conversationId}/messages/${messageId}/reactions/details`, {
        query: reactionBody(target),
      }),
    ),
  addReaction: (conversationId: string, messageId: string, target: ReactionTarget) =>
    read<ReactionsAnswer>(
      api.put(apiPath`/conversations/${conversationId}/messages/${messageId}/reactions/me`, reactionBody(target)),
    ),
  removeReaction: (conversationId: string, messageId: string, target: ReactionTarget) =>
    read<ReactionsAnswer>(
      api.delete(apiPath`/conversations/${conversationId}/messages/${messageId}/reactions/me`, {
        body: reactionBody(target),
      }),
    ),
  joinVoice: (conversationId: string) =>
    read<VoiceJoinGrant>(api.post(apiPath`/conversations/${conversationId}/voice/join`)),
  leaveVoice: (conversationId: string) => done(api.post(apiPath`/conversations/${conversationId}/voice/leave`)),
  getVoiceParticipants: (conversationId: string) =>
    read<VoiceStateParticipant[]>(api.get(apiPath`/conversations/${conversationId}/voice/participants`)),
  /** The other members receive the hub event ConversationVoicePingReceived. */
  pingVoice: (conversationId: string) => done(api.post(apiPath`/conversations/${conversationId}/voice/ping`)),
});
