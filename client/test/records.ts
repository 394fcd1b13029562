// Records shaped as the service sends them, with plain defaults, for tests that fill the stores
// directly. Each builder takes the fields a test cares about as overrides.
import type {
  CategoryRecord,
  ChannelMessage,
  ChannelRecord,
  ConversationMessage,
  MemberRecord,
  RoleRecord,
  ServerRecord,
} from '../api/types';
import type { UserRecord } from '../session/types';

/** A server named after its id, owned by "owner", where the viewer holds no permissions. */
export function serverRecord(id: string, extra: Partial<ServerRecord> = {}): ServerRecord {
  return {
    id,
    name: id,
    iconUrl: null,
    backgroundUrl: null,
    ownerId: 'owner',
    vanityCode: null,
    memberCount: 1,
    currentUserPermissions: [],
    ...extra,
  };
}

/** A text channel named after its id, outside any category, at the top. */
export function channelRecord(id: string, serverId: string, extra: Partial<ChannelRecord> = {}): ChannelRecord {
  return {
    id,
    serverId,
    name: id,
    type: 'text',
    topic: null,
    categoryId: null,
    position: 0,
    slowmodeSeconds: 0,
    effectivePermissions: [],
    ...extra,
  };
}

export function categoryRecord(id: string, serverId: string, name = id, position = 0): CategoryRecord {
  return { id, serverId, name, position };
}

/** A role as the role list holds it; the server's @everyone role carries `isSystemDefault`. */
export type RoleEntry = RoleRecord & { isSystemDefault?: boolean };

/** A plain role: no colour, no permissions, not shown apart and not mentionable. */
export function roleRecord(id: string, name: string, position: number, extra: Partial<RoleEntry> = {}): RoleEntry {
  return {
    id,
    name,
    colorHex: null,
    permissions: [],
    position,
    displaySeparately: false,
    mentionable: false,
    ...extra,
  };
}

/** An online member without roles or restrictions, whose display name is the id in capitals. */
export function memberRecord(userId: string, extra: Partial<MemberRecord> = {}): MemberRecord {
  return {
    userId,
    username: userId,
    displayName: userId.toUpperCase(),
    avatarUrl: null,
    nickname: null,
    roleIds: [],
    status: 'online',
    customStatusText: null,
    customStatusEmoji: null,
    isMuted: false,
    isTextMuted: false,
    timedOutUntil: null,
    mentionsEnabled: true,
    isBot: false,
    joinedAt: '2026-01-01T00:00:00Z',
    ...extra,
  };
}

/** `memberRecord` holding the given roles. */
export function memberWithRoles(userId: string, roleIds: string[], extra: Partial<MemberRecord> = {}): MemberRecord {
  return memberRecord(userId, { roleIds, ...extra });
}

/** A signed-in user's own record: online, no profile extras, open to direct messages. */
export function userRecord(id: string, extra: Partial<UserRecord> = {}): UserRecord {
  return {
    id,
    username: id,
    displayName: id,
    email: `${id}@example.test`,
    avatarUrl: null,
    bannerUrl: null,
    aboutMe: null,
    pronouns: null,
    status: 'online',
    isPlatformAdmin: false,
    allowDirectMessagesFromNonFriends: true,
    ...extra,
  };
}

/** What every plain test message shares: from mert (user "u2"), never edited, without a reply. */
function plainMessageFrom(id: string) {
  return {
    authorId: 'u2',
    authorDisplayName: 'Mert',
    authorAvatarUrl: null,
    authorUsername: 'mert',
    content: `message ${id}`,
    createdAt: '2026-03-01T10:00:00Z',
    editedAt: null,
    replyTo: null,
  };
}

/** A plain message from mert (user "u2") in conversation "c1", never edited, without a reply. */
export function conversationMessageRecord(id: string, extra: Partial<ConversationMessage> = {}): ConversationMessage {
  return {
    id,
    conversationId: 'c1',
    ...plainMessageFrom(id),
    reactions: [],
    linkPreview: null,
    ...extra,
  };
}

/** A plain message from mert (user "u2") in channel "c1", never edited, without a reply. */
export function channelMessageRecord(id: string, extra: Partial<ChannelMessage> = {}): ChannelMessage {
  return {
    id,
    channelId: 'c1',
    ...plainMessageFrom(id),
    isDeleted: false,
    reactions: [],
    attachments: [],
    sticker: null,
    poll: null,
    linkPreview: null,
    forwardedFrom: null,
    pinnedAt: null,
    ...extra,
  };
}
