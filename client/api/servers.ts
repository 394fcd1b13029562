// Servers, channels, members, roles, moderation and invites of a server.
import { api } from '../session/apiClient';
import { apiPath } from './path';
import { done, family, read, trimmedOrNull } from './request';
import type {
  BanRecord,
  CategoryRecord,
  ChannelLayout,
  ChannelRecord,
  ChannelType,
  ChannelVoiceState,
  CommandRecord,
  CustomEmoji,
  DirectInviteResult,
  InviteRecord,
  MemberDirectoryPage,
  MemberRecord,
  ModerationLogEntry,
  PermissionOverrideInput,
  PermissionOverrideRecord,
  ReactionRoleBinding,
  ReadStateSnapshot,
  RoleRecord,
  RoleUpdate,
  ServerRecord,
  UploadSession,
  UploadSessionRequest,
} from './types';

/** First page size of the member directory. */
export const MEMBER_DIRECTORY_PAGE_SIZE = 120;
/** Lifetime of an invite that is not unlimited. */
export const INVITE_EXPIRY_HOURS = 24;

export interface NewChannel {
  name: string;
  topic?: string | null;
  type: ChannelType;
  categoryId: string | null;
}

export interface ChannelChanges {
  name: string;
  topic?: string | null;
  /** Text channels only; left out otherwise. */
  slowmodeSeconds?: number;
}

export interface NewEmoji {
  name: string;
  objectKey: string;
  /** The uploaded file's name and MIME type decide whether the emoji is animated. */
  fileName: string;
  contentType: string;
}

/** A timeout runs either for a number of minutes or until a set time; the other field is null. */
export interface MemberTimeout {
  durationMinutes: number | null;
  untilUtc: string | null;
  reason?: string | null;
}

/** A GIF (by MIME type or by name) makes an animated emoji. */
export function isAnimatedImage(fileName: string, contentType: string): boolean {
  return contentType.toLowerCase() === 'image/gif' || fileName.toLowerCase().endsWith('.gif');
}

export const serverApi = family({
  getAll: () => read<ServerRecord[]>(api.get('/servers')),
  getServer: (serverId: string) => read<ServerRecord>(api.get(apiPath`/servers/${serverId}`)),
  create: (name: string) => read<ServerRecord>(api.post('/servers', { name: name.trim() })),
  update: (serverId: string, name: string) =>
    read<ServerRecord>(api.patch(apiPath`/servers/${serverId}`, { name: name.trim() })),
  setVanityCode: (serverId: string, code: string | null) =>
    read<ServerRecord>(api.put(apiPath`/servers/${serverId}/vanity`, { code })),
  setMyNickname: (serverId: string, nickname: string | null) =>
    read<MemberRecord>(api.put(apiPath`/servers/${serverId}/members/me/nickname`, { nickname })),
  setMemberNickname: (serverId: string, userId: string, nickname: string | null) =>
    done(api.put(apiPath`/servers/${serverId}/members/${userId}/nickname`, { nickname })),

  createIconUploadSession: (serverId: string, file: UploadSessionRequest) =>
    read<UploadSession>(api.post(apiPath`/servers/${serverId}/icon/upload-session`, file)),
  finalizeIconUpload: (serverId: string, objectKey: string) =>
    read<ServerRecord>(api.post(apiPath`/servers/${serverId}/icon/complete`, { objectKey })),
  deleteIcon: (serverId: string) => read<ServerRecord>(api.delete(apiPath`/servers/${serverId}/icon`)),
  createBackgroundUploadSession: (serverId: string, file: UploadSessionRequest) =>
    read<UploadSession>(api.post(apiPath`/servers/${serverId}/background/upload-session`, file)),
  finalizeBackgroundUpload: (serverId: string, objectKey: string) =>
    read<ServerRecord>(api.post(apiPath`/servers/${serverId}/background/complete`, { objectKey })),
  deleteBackground: (serverId: string) => read<ServerRecord>(api.delete(apiPath`/servers/${serverId}/background`)),
  delete: (serverId: string) => done(api.delete(apiPath`/servers/${serverId}`)),
  leave: (serverId: string) => done(api.delete(apiPath`/servers/${serverId}/membership`)),

  getChannels: (serverId: string) => read<ChannelRecord[]>(api.get(apiPath`/servers/${serverId}/channels`)),
  getChannelCategories: (serverId: string) =>
    read<CategoryRecord[]>(api.get(apiPath`/servers/${serverId}/channels/categories`)),
  createChannel: (serverId: string, channel: NewChannel) =>
    read<ChannelRecord>(
      api.post(apiPath`/servers/${serverId}/channels`, {
        name: channel.name.trim(),
        topic: trimmedOrNull(channel.topic),
        type: channel.type,
        categoryId: channel.categoryId,
      }),
    ),
  updateChannel: (serverId: string, channelId: string, changes: ChannelChanges) =>
    read<ChannelRecord>(
      api.patch(apiPath`/servers/${serverId}/channels/${channelId}`, {
        name: changes.name.trim(),
        topic: trimmedOrNull(changes.topic),
        slowmodeSeconds: changes.slowmodeSeconds,
      }),
    ),
  deleteChannel: (serverId: string, channelId: string) =>
    done(api.delete(apiPath`/servers/${serverId}/channels/${channelId}`)),
  createCategory: (serverId: string, name: string) =>
    read<CategoryRecord>(api.post(apiPath`/servers/${serverId}/channels/categories`, { name: name.trim() })),
  updateCategory: (serverId: string, categoryId: string, name: string) =>
    read<CategoryRecord>(api.patch(apiPath`/servers/${serverId}/channels/categories/${categoryId}`, { name })),
  deleteCategory: (serverId: string, categoryId: string) =>
    done(api.delete(apiPath`/servers/${serverId}/channels/categories/${categoryId}`)),
  reorderChannelLayout: (serverId: string, layout: ChannelLayout) =>
    done(
      api.put(apiPath`/servers/${serverId}/channels/layout`, {
        categories: layout.categories,
        channels: layout.channels,
      }),
    ),

  getMembers: (serverId: string) => read<MemberRecord[]>(api.get(apiPath`/servers/${serverId}/members`)),
  getMemberDirectoryPage: (serverId: string, options: { limit?: number; cursor?: string | null } = {}) =>
    read<MemberDirectoryPage>(
      api.get(apiPath`/servers/${serverId}/members/directory`, {
        query: { limit: options.limit ?? MEMBER_DIRECTORY_PAGE_SIZE, cursor: options.cursor || undefined },
      }),
    ),
  getChannelReadStates: (serverId: string) =>
    read<ReadStateSnapshot[]>(api.get(apiPath`/servers/${serverId}/read-states`)),
  getRoles: (serverId: string) => read<RoleRecord[]>(api.get(apiPath`/servers/${serverId}/roles`)),
  getCommands: (serverId: string) => read<CommandRecord[]>(api.get(apiPath`/servers/${serverId}/commands`)),

  getEmojis: (serverId: string) => read<CustomEmoji[]>(api.get(apiPath`/servers/${serverId}/emojis`)),
  createEmojiUploadSession: (serverId: string, file: UploadSessionRequest) =>
    read<UploadSession>(api.post(apiPath`/servers/${serverId}/emojis/upload-session`, file)),
  createEmoji: (serverId: string, emoji: NewEmoji) =>
    read<CustomEmoji>(
      api.post(apiPath`/servers/${serverId}/emojis`, {
        name: emoji.name,
        objectKey: emoji.objectKey,
        isAnimated: isAnimatedImage(emoji.fileName, emoji.contentType),
      }),
    ),
  updateEmoji: (serverId: string, emojiId: string, name: string) =>
    read<CustomEmoji>(api.patch(apiPath`/servers/${serverId}/emojis/${emojiId}`, { name })),
  deleteEmoji: (serverId: string, emojiId: string) => done(api.delete(apiPath`/servers/${serverId}/emojis/${emojiId}`)),

  createRole: (serverId: string, fields: RoleUpdate = {}) =>
    read<RoleRecord>(api.post(apiPath`/servers/${serverId}/roles`, fields)),
  updateRole: (serverId: string, roleId: string, fields: RoleUpdate) =>
    read<RoleRecord>(api.patch(apiPath`/servers/${serverId}/roles/${roleId}`, fields)),
  deleteRole: (serverId: string, roleId: string) => done(api.delete(apiPath`/servers/${serverId}/roles/${roleId}`)),
  reorderRoles: (serverId: string, roleIds: string[]) =>
    done(api.put(apiPath`/servers/${serverId}/roles/order`, { roleIds })),

  updateMemberRoles: (serverId: string, userId: string, roleIds: string[]) =>
    done(api.put(apiPath`/servers/${serverId}/members/${userId}/roles`, { roleIds })),
  updateMemberMute: (serverId: string, userId: string, isMuted: boolean) =>
    done(api.put(apiPath`/servers/${serverId}/members/${userId}/mute`, { isMuted })),
  applyMemberTimeout: (serverId: string, userId: string, timeout: MemberTimeout) =>
    done(
      api.put(apiPath`/servers/${serverId}/members/${userId}/timeout`, {
        durationMinutes: timeout.durationMinutes,
        untilUtc: timeout.untilUtc,
        reason: trimmedOrNull(timeout.reason),
      }),
    ),
  clearMemberTimeout: (serverId: string, userId: string) =>
    done(api.delete(apiPath`/servers/${serverId}/members/${userId}/timeout`)),
  applyMemberBan: (serverId: string, userId: string, reason?: string | null) =>
    done(
      api.put(apiPath`/servers/${serverId}/members/${userId}/ban`, { reason: trimmedOrNull(reason), isActive: true }),
    ),
  clearMemberBan: (serverId: string, userId: string) =>
    done(api.delete(apiPath`/servers/${serverId}/members/${userId}/ban`)),
  moveMemberVoiceChannel: (serverId: string, userId: string, channelId: string) =>
    done(api.put(apiPath`/servers/${serverId}/members/${userId}/voice-channel`, { channelId })),
  kickMember: (serverId: string, userId: string) => done(api.delete(apiPath`/servers/${serverId}/members/${userId}`)),
  getBans: (serverId: string) => read<BanRecord[]>(api.get(apiPath`/servers/${serverId}/bans`)),
  getModerationLogs: (serverId: string) =>
    read<ModerationLogEntry[]>(api.get(apiPath`/servers/${serverId}/moderation/logs`)),

  getChannelPermissions: (serverId: string, channelId: string) =>
    read<PermissionOverrideRecord[]>(api.get(apiPath`/servers/${serverId}/channels/${channelId}/permissions`)),
  replaceChannelPermissions: (serverId: string, channelId: string, overrides: PermissionOverrideInput[]) =>
    done(api.put(apiPath`/servers/${serverId}/channels/${channelId}/permissions`, { overrides })),
  getCategoryPermissions: (serverId: string, categoryId: string) =>
    read<PermissionOverrideRecord[]>(api.get(apiPath`/servers/${serverId}/categories/${categoryId}/permissions`)),
  replaceCategoryPermissions: (serverId: string, categoryId: string, overrides: PermissionOverrideInput[]) =>
    done(api.put(apiPath`/servers/${serverId}/categories/${categoryId}/permissions`, { overrides })),
  updateOwnMentionPreference: (serverId: string, mentionsEnabled: boolean) =>
    read<MemberRecord>(api.put(apiPath`/servers/${serverId}/membership/mentions`, { mentionsEnabled })),

  getReactionRoleBindings: (serverId: string) =>
    read<ReactionRoleBinding[]>(api.get(apiPath`/servers/${serverId}/reaction-roles`)),
  createReactionRoleBinding: (
    serverId: string,
    binding: { channelId: string; messageId: string; emojiKey: string; roleId: string },
  ) =>
    read<ReactionRoleBinding>(
      api.post(apiPath`/servers/${serverId}/reaction-roles`, {
        channelId: binding.channelId,
        messageId: binding.messageId.trim(),
        emojiKey: binding.emojiKey,
        roleId: binding.roleId,
      }),
    ),
  deleteReactionRoleBinding: (serverId: string, bindingId: string) =>
    done(api.delete(apiPath`/servers/${serverId}/reaction-roles/${bindingId}`)),

  getVoiceState: (serverId: string) => read<ChannelVoiceState[]>(api.get(apiPath`/servers/${serverId}/voice-state`)),

  /** Without options an empty body is sent; otherwise 24 hours, or no expiry when unlimited. */
  createInvite: (serverId: string, options?: { isUnlimited: boolean }) =>
    read<InviteRecord>(
      api.post(
        apiPath`/servers/${serverId}/invites`,
        options === undefined
          ? {}
          : { expiresInHours: options.isUnlimited ? null : INVITE_EXPIRY_HOURS, isUnlimited: options.isUnlimited },
      ),
    ),
  getInvites: (serverId: string) => read<InviteRecord[]>(api.get(apiPath`/servers/${serverId}/invites`)),
  deleteInvite: (serverId: string, inviteId: string) =>
    done(api.delete(apiPath`/servers/${serverId}/invites/${inviteId}`)),
  sendDirectInvite: (serverId: string, targetUserId: string) =>
    read<DirectInviteResult>(api.post(apiPath`/servers/${serverId}/invites/direct-messages`, { targetUserId })),
});
