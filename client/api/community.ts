// Invites, stage channels, threads, forum posts, per-server media, onboarding, templates,
// scheduled events and the server directory.
import { api } from '../session/apiClient';
import { apiErrorStatus } from '../session/http';
import { apiPath, checkedInviteCode, checkedTemplateCode } from './path';
import { done, family, isRecord, listFrom, read, trimmedOrNull } from './request';
import type {
  DirectoryBrowseResult,
  DirectoryListing,
  ForumPost,
  ForumPostList,
  ForumTag,
  InvitePreview,
  OnboardingRecord,
  ServerEvent,
  ServerRecord,
  Sound,
  StageState,
  Sticker,
  Template,
  ThreadRecord,
  UploadSession,
  UploadSessionRequest,
} from './types';

/** Page size of thread and forum post lists. */
export const THREAD_PAGE_SIZE = 25;
/** At most this many directory tags are sent. */
export const DIRECTORY_TAG_LIMIT = 5;

export const inviteApi = family({
  /** A code that is not well formed is refused as an unknown invite, without a request. */
  get: (code: string) => read<InvitePreview>(api.get(apiPath`/invites/${checkedInviteCode(code)}`)),
  /** Fails with the code `invites.already_member` when the user already belongs to the server. */
  join: (code: string) => read<ServerRecord>(api.post(apiPath`/invites/${checkedInviteCode(code)}/join`)),
});

export const stageApi = family({
  get: (channelId: string) => read<StageState>(api.get(apiPath`/channels/${channelId}/stage`)),
  raiseHand: (channelId: string) => read<StageState>(api.post(apiPath`/channels/${channelId}/stage/raise-hand`)),
  lowerHand: (channelId: string) => read<StageState>(api.post(apiPath`/channels/${channelId}/stage/lower-hand`)),
  promote: (channelId: string, userId: string) =>
    read<StageState>(api.post(apiPath`/channels/${channelId}/stage/speakers/${userId}`)),
  demote: (channelId: string, userId: string) =>
    read<StageState>(api.delete(apiPath`/channels/${channelId}/stage/speakers/${userId}`)),
  updateTopic: (channelId: string, topic: string | null) =>
    read<StageState>(api.patch(apiPath`/channels/${channelId}/stage`, { topic: trimmedOrNull(topic) })),
});

export const threadApi = family({
  list: async (channelId: string, options: { archived?: boolean; limit?: number } = {}): Promise<ThreadRecord[]> => {
    const answer = await read<unknown>(
      api.get(apiPath`/channels/${channelId}/threads`, {
        query: { archived: options.archived ?? false, limit: options.limit ?? THREAD_PAGE_SIZE },
      }),
    );
    return isRecord(answer) && Array.isArray(answer.threads) ? (answer.threads as ThreadRecord[]) : [];
  },
  create: (channelId: string, thread: { name: string; rootMessageId: string | null; autoArchiveMinutes: number }) =>
    read<ThreadRecord>(
      api.post(apiPath`/channels/${channelId}/threads`, {
        name: thread.name,
        rootMessageId: thread.rootMessageId,
        autoArchiveMinutes: thread.autoArchiveMinutes,
      }),
    ),
  get: (threadId: string) => read<ThreadRecord>(api.get(apiPath`/threads/${threadId}`)),
  update: (threadId: string, changes: { isLocked: boolean }) =>
    read<ThreadRecord>(api.patch(apiPath`/threads/${threadId}`, { isLocked: changes.isLocked })),
  archive: (threadId: string) => read<ThreadRecord>(api.post(apiPath`/threads/${threadId}/archive`)),
  unarchive: (threadId: string) => read<ThreadRecord>(api.post(apiPath`/threads/${threadId}/unarchive`)),
  delete: (threadId: string) => done(api.delete(apiPath`/threads/${threadId}`)),
});

export const forumApi = family({
  listPosts: (channelId: string, options: { archived?: boolean; tagId?: string | null; limit?: number } = {}) =>
    read<ForumPostList>(
      api.get(apiPath`/channels/${channelId}/forum/posts`, {
        query: {
          archived: options.archived ?? false,
          tagId: options.tagId || undefined,
          limit: options.limit ?? THREAD_PAGE_SIZE,
        },
      }),
    ),
  createPost: (channelId: string, post: { name: string; content: string; tagIds: string[] }) =>
    read<ForumPost>(
      api.post(apiPath`/channels/${channelId}/forum/posts`, {
        name: post.name.trim(),
        content: post.content.trim(),
        tagIds: post.tagIds,
      }),
    ),
  createTag: (channelId: string, tag: { name: string; emoji?: string | null }) =>
    read<ForumTag>(api.post(apiPath`/channels/${channelId}/forum/tags`, tag)),
  deleteTag: (channelId: string, tagId: string) =>
    done(api.delete(apiPath`/channels/${channelId}/forum/tags/${tagId}`)),
  updateSettings: (channelId: string, settings: Record<string, unknown>) =>
    done(api.patch(apiPath`/channels/${channelId}/forum/settings`, settings)),
});

export const stickerApi = family({
  list: (serverId: string) => read<Sticker[]>(api.get(apiPath`/servers/${serverId}/stickers`)),
  createUploadSession: (serverId: string, file: UploadSessionRequest) =>
    read<UploadSession>(api.post(apiPath`/servers/${serverId}/stickers/upload-session`, file)),
  create: (serverId: string, sticker: { objectKey: string; name: string }) =>
    read<Sticker>(
      api.post(apiPath`/servers/${serverId}/stickers`, { objectKey: sticker.objectKey, name: sticker.name }),
    ),
  update: (serverId: string, stickerId: string, name: string) =>
    read<Sticker>(api.patch(apiPath`/servers/${serverId}/stickers/${stickerId}`, { name })),
  delete: (serverId: string, stickerId: string) =>
    done(api.delete(apiPath`/servers/${serverId}/stickers/${stickerId}`)),
});

export const soundApi = family({
  list: (serverId: string) => read<Sound[]>(api.get(apiPath`/servers/${serverId}/sounds`)),
  createUploadSession: (serverId: string, file: UploadSessionRequest) =>
    read<UploadSession>(api.post(apiPath`/servers/${serverId}/sounds/upload-session`, file)),
  create: (serverId: string, sound: { objectKey: string; name: string; durationMs: number }) =>
    read<Sound>(
      api.post(apiPath`/servers/${serverId}/sounds`, {
        objectKey: sound.objectKey,
        name: sound.name,
        durationMs: sound.durationMs,
      }),
    ),
  update: (serverId: string, soundId: string, name: string) =>
    read<Sound>(api.patch(apiPath`/servers/${serverId}/sounds/${soundId}`, { name })),
  delete: (serverId: string, soundId: string) => done(api.delete(apiPath`/servers/${serverId}/sounds/${soundId}`)),
  /** Played where the hub's SoundboardPlayed event arrives. */
  play: (channelId: string, soundId: string) =>
    done(api.post(apiPath`/channels/${channelId}/soundboard/play`, { soundId })),
});

export const onboardingApi = family({
  get: (serverId: string) => read<OnboardingRecord>(api.get(apiPath`/servers/${serverId}/onboarding`)),
  upsert: (serverId: string, settings: Record<string, unknown>) =>
    read<OnboardingRecord>(api.put(apiPath`/servers/${serverId}/onboarding`, settings)),
  complete: (serverId: string, answers: { acceptRules: boolean; selectedOptionIds: string[] }) =>
    done(
      api.post(apiPath`/servers/${serverId}/onboarding/complete`, {
        acceptRules: answers.acceptRules,
        selectedOptionIds: answers.selectedOptionIds,
      }),
    ),
});

export const templateApi = family({
  /** A failure counts as an empty list. */
  listBuiltIn: async (): Promise<Template[]> => {
    try {
      return listFrom<Template>(await read<unknown>(api.get('/templates')));
    } catch {
      return [];
    }
  },
  get: (code: string) => read<Template>(api.get(apiPath`/templates/${checkedTemplateCode(code)}`)),
  createFromServer: (serverId: string, fields: Record<string, unknown>) =>
    read<Template>(api.post(apiPath`/servers/${serverId}/template`, fields)),
  /** Creates a server from the template; the caller reloads the server list afterwards. */
  apply: (code: string, serverName: string) =>
    read<ServerRecord>(api.post(apiPath`/templates/${checkedTemplateCode(code)}/apply`, { serverName })),
});

export const serverEventApi = family({
  list: (serverId: string, status?: string | null) =>
    read<ServerEvent[]>(api.get(apiPath`/servers/${serverId}/events`, { query: { status: status || undefined } })),
  create: (serverId: string, event: { name: string; startsAt: string; channelId: string }) =>
    read<ServerEvent>(
      api.post(apiPath`/servers/${serverId}/events`, {
        name: event.name.trim(),
        startsAt: event.startsAt,
        location: 'VoiceChannel',
        channelId: event.channelId,
      }),
    ),
  update: (serverId: string, eventId: string, changes: Record<string, unknown>) =>
    read<ServerEvent>(api.patch(apiPath`/servers/${serverId}/events/${eventId}`, changes)),
  delete: (serverId: string, eventId: string) => done(api.delete(apiPath`/servers/${serverId}/events/${eventId}`)),
  /** Expresses interest (POST) or withdraws it (DELETE). */
  setInterest: (serverId: string, eventId: string, interested: boolean) => {
    const path = apiPath`/servers/${serverId}/events/${eventId}/interest`;
    return done(interested ? api.post(path) : api.delete(path));
  },
});

/** Directory tags from comma-separated text: trimmed, lower-cased, empty parts dropped, at most 5. */
export function parseDirectoryTags(text: string): string[] {
  return text
    .split(',')
    .map((part) => part.trim().toLowerCase())
    .filter((part) => part !== '')
    .slice(0, DIRECTORY_TAG_LIMIT);
}

export const directoryApi = family({
  browse: (options: { category?: string | null; q?: string | null } = {}) =>
    read<DirectoryBrowseResult>(
      api.get('/directory', {
        query: { category: options.category || undefined, q: trimmedOrNull(options.q) ?? undefined },
      }),
    ),
  /** Null when the server is not listed (404). */
  getListing: async (serverId: string): Promise<DirectoryListing | null> => {
    try {
      return await read<DirectoryListing>(api.get(apiPath`/servers/${serverId}/directory`));
    } catch (error) {
      if (apiErrorStatus(error) === 404) return null;
      throw error;
    }
  },
  submit: (serverId: string, listing: { category: string; description: string; tags: string }) =>
    read<DirectoryListing>(
      api.post(apiPath`/servers/${serverId}/directory`, {
        category: listing.category,
        description: listing.description.trim(),
        tags: parseDirectoryTags(listing.tags),
      }),
    ),
  withdraw: (serverId: string) => done(api.delete(apiPath`/servers/${serverId}/directory`)),
});
