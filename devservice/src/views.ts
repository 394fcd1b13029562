// Records as the client reads them, built for one viewer.
import type { World } from './state.js';
import {
  PERMISSIONS,
  type User,
  type Server,
  type Channel,
  type Category,
  type Role,
  type Member,
  type Message,
  type Conversation,
  type Notification,
} from './model.js';

export interface Presence {
  /** The status other users see. */
  shownStatus(userId: string): string;
}

export function userRecord(u: User, presence: Presence) {
  return {
    id: u.id,
    username: u.username,
    displayName: u.displayName,
    email: u.email,
    avatarUrl: u.avatarUrl,
    bannerUrl: u.bannerUrl,
    aboutMe: u.aboutMe,
    pronouns: u.pronouns,
    status: u.manualStatus ?? presence.shownStatus(u.id),
    isPlatformAdmin: u.isPlatformAdmin,
    allowDirectMessagesFromNonFriends: u.allowDirectMessagesFromNonFriends,
    createdAt: u.createdAt,
  };
}

export function publicUser(u: User, presence: Presence) {
  return {
    userId: u.id,
    username: u.username,
    displayName: u.displayName,
    avatarUrl: u.avatarUrl,
    status: presence.shownStatus(u.id),
  };
}

export function serverRecord(w: World, s: Server, viewerId: string) {
  const perms = w.serverPermissions(s.id, viewerId);
  return {
    id: s.id,
    name: s.name,
    iconUrl: s.iconUrl,
    backgroundUrl: s.backgroundUrl,
    ownerId: s.ownerId,
    vanityCode: s.vanityCode,
    memberCount: w.members.get(s.id)?.size ?? 0,
    createdAt: s.createdAt,
    currentUserPermissions: PERMISSIONS.filter((p) => perms.has(p)),
  };
}

export function categoryRecord(c: Category) {
  return { id: c.id, serverId: c.serverId, name: c.name, position: c.position };
}

export function channelRecord(w: World, c: Channel, viewerId: string) {
  const eff = w.channelPermissions(c, viewerId);
  const srv = w.serverPermissions(c.serverId, viewerId);
  return {
    id: c.id,
    serverId: c.serverId,
    name: c.name,
    type: c.type,
    topic: c.topic,
    categoryId: c.categoryId,
    position: c.position,
    slowmodeSeconds: c.slowmodeSeconds,
    createdAt: c.createdAt,
    effectivePermissions: PERMISSIONS.filter((p) => eff.has(p)),
    currentUserPermissions: PERMISSIONS.filter((p) => srv.has(p)),
  };
}

export function roleRecord(r: Role) {
  return {
    id: r.id,
    serverId: r.serverId,
    name: r.name,
    colorHex: r.colorHex,
    permissions: [...r.permissions],
    position: r.position,
    displaySeparately: r.displaySeparately,
    mentionable: r.mentionable,
    isSystemDefault: r.isSystemDefault,
  };
}

export function memberRecord(w: World, m: Member, presence: Presence) {
  const u = w.users.get(m.userId)!;
  const shown = presence.shownStatus(u.id);
  return {
    serverId: m.serverId,
    userId: u.id,
    username: u.username,
    displayName: u.displayName,
    avatarUrl: u.avatarUrl,
    nickname: m.nickname,
    roleIds: [...m.roleIds],
    status: shown,
    customStatusText: shown === 'offline' ? null : u.customStatusText,
    customStatusEmoji: shown === 'offline' ? null : u.customStatusEmoji,
    isMuted: m.isMuted,
    isTextMuted: m.isTextMuted,
    timedOutUntil: m.timedOutUntil,
    mentionsEnabled: m.mentionsEnabled,
    isBot: u.isBot,
    joinedAt: m.joinedAt,
  };
}

export function reactionRecords(m: Message, viewerId: string | null) {
  return m.reactions
    .filter((r) => r.userIds.length > 0)
    .map((r) => ({
      key: r.key,
      kind: r.kind,
      unicodeEmoji: r.unicodeEmoji,
      customEmoji: r.customEmojiId ? { id: r.customEmojiId } : null,
      count: r.userIds.length,
      reactedByCurrentUser: viewerId !== null && r.userIds.includes(viewerId),
    }));
}

function author(w: World, id: string) {
  const u = w.users.get(id);
  return {
    authorId: id,
    authorDisplayName: u?.displayName ?? 'Deleted user',
    authorAvatarUrl: u?.avatarUrl ?? null,
    authorUsername: u?.username ?? '',
  };
}

function replyRecord(w: World, m: Message) {
  if (!m.replyToId) return null;
  const target = w.messageIndex.get(m.replyToId);
  if (!target)
    return {
      id: m.replyToId,
      authorId: null,
      authorDisplayName: null,
      authorAvatarUrl: null,
      content: null,
      isDeleted: true,
    };
  const a = author(w, target.authorId);
  return {
    id: target.id,
    authorId: target.authorId,
    authorDisplayName: a.authorDisplayName,
    authorAvatarUrl: a.authorAvatarUrl,
    content: target.content.slice(0, 200),
    isDeleted: false,
  };
}

export function pollRecord(p: NonNullable<Message['poll']>, viewerId: string | null) {
  const voters = new Set(p.options.flatMap((o) => o.voterIds));
  return {
    question: p.question,
    options: p.options.map((o) => ({
      id: o.id,
      label: o.label,
      voteCount: o.voterIds.length,
      votedByCurrentUser: viewerId !== null && o.voterIds.includes(viewerId),
    })),
    multipleChoice: p.multipleChoice,
    closesAt: p.closesAt,
    isClosed: p.closesAt !== null && Date.parse(p.closesAt) <= Date.now(),
    totalVoters: voters.size,
  };
}

/** A channel message. With viewerId null (hub broadcasts) no reaction is flagged as the viewer's. */
export function channelMessageRecord(w: World, m: Message, viewerId: string | null) {
  const channel = w.channels.get(m.roomId);
  return {
    id: m.id,
    channelId: m.roomId,
    serverId: channel?.serverId ?? null,
    ...author(w, m.authorId),
    content: m.content,
    createdAt: m.createdAt,
    editedAt: m.editedAt,
    isDeleted: false,
    replyToMessageId: m.replyToId,
    replyTo: replyRecord(w, m),
    reactions: reactionRecords(m, viewerId),
    attachments: m.attachments.map((a) => ({
      id: a.id,
      fileName: a.fileName,
      url: a.url,
      contentType: a.contentType,
      size: a.size,
      sizeBytes: a.size,
      isImage: a.contentType.startsWith('image/'),
    })),
    sticker: m.sticker ?? null,
    poll: m.poll ? pollRecord(m.poll, viewerId) : null,
    linkPreview: m.linkPreview,
    forwardedFrom: m.forwardedFrom ?? null,
    pinnedAt: m.pinnedAt,
  };
}

export function conversationMessageRecord(w: World, m: Message, viewerId: string | null) {
  return {
    id: m.id,
    conversationId: m.roomId,
    ...author(w, m.authorId),
    content: m.content,
    createdAt: m.createdAt,
    editedAt: m.editedAt,
    isDeleted: false,
    replyTo: replyRecord(w, m),
    reactions: reactionRecords(m, viewerId),
    linkPreview: m.linkPreview,
  };
}

export function conversationSummary(w: World, c: Conversation, presence: Presence, viewerId: string) {
  const msgs = w.messages.get(c.id) ?? [];
  const last = msgs[msgs.length - 1];
  return {
    id: c.id,
    type: c.type,
    name: c.name,
    ownerId: c.ownerId,
    members: c.memberIds
      .map((id) => w.users.get(id))
      .filter((u): u is User => !!u)
      .map((u) => ({ ...publicUser(u, presence), isOwner: u.id === c.ownerId })),
    lastMessage: last ? conversationMessageRecord(w, last, viewerId) : null,
    lastMessageAt: last?.createdAt ?? null,
    createdAt: c.createdAt,
    updatedAt: c.updatedAt,
  };
}

export function notificationRecord(w: World, n: Notification) {
  const actor = n.actorId ? w.users.get(n.actorId) : undefined;
  const server = n.serverId ? w.servers.get(n.serverId) : undefined;
  const channel = n.channelId ? w.channels.get(n.channelId) : undefined;
  const conv = n.conversationId ? w.conversations.get(n.conversationId) : undefined;
  return {
    id: n.id,
    type: n.type,
    friendshipId: n.friendshipId,
    serverId: n.serverId,
    serverName: server?.name ?? null,
    channelId: n.channelId,
    channelName: channel?.name ?? null,
    messageId: n.messageId,
    conversationId: n.conversationId,
    conversationName: conv ? conv.name || null : null,
    conversationMessageId: n.conversationMessageId,
    actor: actor ? { userId: actor.id, displayName: actor.displayName, avatarUrl: actor.avatarUrl } : null,
    title: n.title,
    body: n.body,
    isRead: n.isRead,
    createdAt: n.createdAt,
    readAt: n.readAt,
  };
}
