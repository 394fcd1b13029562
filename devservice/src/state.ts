// The whole in-memory state of devservice, with the lookups and permission rules the routes share.
import { randomUUID } from 'node:crypto';
import { notFound, forbidden } from './errors.js';
import {
  PERMISSIONS,
  type Permission,
  type User,
  type Session,
  type Server,
  type Category,
  type Channel,
  type Role,
  type Member,
  type Invite,
  type Ban,
  type Message,
  type ReadMarker,
  type Conversation,
  type Friendship,
  type Notification,
  type Upload,
  type Override,
  type CustomEmoji,
} from './model.js';

export class World {
  users = new Map<string, User>();
  sessions = new Map<string, Session>();
  handoffCodes = new Map<string, { userId: string; expiresAt: number }>();
  servers = new Map<string, Server>();
  categories = new Map<string, Category>();
  channels = new Map<string, Channel>();
  roles = new Map<string, Role>();
  /** serverId -> userId -> member */
  members = new Map<string, Map<string, Member>>();
  invites = new Map<string, Invite>();
  bans = new Map<string, Ban>();
  /** channel or conversation id -> messages, oldest first */
  messages = new Map<string, Message[]>();
  messageIndex = new Map<string, Message>();
  /** `${userId}:${channelId}` -> read marker */
  readMarkers = new Map<string, ReadMarker>();
  conversations = new Map<string, Conversation>();
  friendships = new Map<string, Friendship>();
  /** `${blockerId}:${blockedId}` */
  blocks = new Set<string>();
  notifications = new Map<string, Notification>();
  uploads = new Map<string, Upload>();
  /** voice room key (`channel:id` or `conversation:id`) -> user ids */
  voice = new Map<string, Set<string>>();
  /** `${userId}:${channelId}` -> last send time (ms), for slowmode */
  lastSend = new Map<string, number>();
  channelPrefs = new Map<string, { level: string; mutedUntil: string | null }>();
  emojis = new Map<string, CustomEmoji>();
  reactionRoles = new Map<
    string,
    {
      id: string;
      serverId: string;
      channelId: string;
      messageId: string;
      emojiKey: string;
      roleId: string;
      createdAt: string;
    }
  >();
  directory = new Map<
    string,
    {
      serverId: string;
      category: string;
      description: string;
      tags: string[];
      status: 'Pending' | 'Approved' | 'Rejected' | 'Delisted';
      reviewNote: string | null;
      canResubmitAt: string | null;
      submittedAt: string;
      inviteCode: string;
    }
  >();
  /** Stage, forum, media, event and preference state of the community routes (made on first use). */
  community: unknown = undefined;
  discovery: unknown = undefined;

  newId(): string {
    return randomUUID();
  }

  // ---- users
  user(id: string): User {
    const u = this.users.get(id);
    if (!u) throw notFound('auth.session_user_unavailable', 'This user does not exist.');
    return u;
  }

  findUserByIdentifier(identifier: string): User | undefined {
    const needle = identifier.trim().toLowerCase();
    for (const u of this.users.values()) {
      if (u.username === needle || u.email.toLowerCase() === needle) return u;
    }
    return undefined;
  }

  // ---- servers and membership
  server(id: string): Server {
    const s = this.servers.get(id);
    if (!s) throw notFound('moderation.server_not_found', 'This server does not exist.');
    return s;
  }

  member(serverId: string, userId: string): Member | undefined {
    return this.members.get(serverId)?.get(userId);
  }

  /** The server, when the user belongs to it; otherwise the same 404 a missing server gives. */
  serverForMember(serverId: string, userId: string): { server: Server; member: Member } {
    const server = this.servers.get(serverId);
    const member = server ? this.member(serverId, userId) : undefined;
    if (!server || !member) throw notFound('moderation.server_not_found', 'This server does not exist.');
    return { server, member };
  }

  serversOf(userId: string): Server[] {
    return [...this.servers.values()].filter((s) => this.members.get(s.id)?.has(userId));
  }

  serverRoles(serverId: string): Role[] {
    return [...this.roles.values()].filter((r) => r.serverId === serverId).sort((a, b) => a.position - b.position);
  }

  /** The server's channels, without threads. */
  serverChannels(serverId: string): Channel[] {
    return [...this.channels.values()]
      .filter((c) => c.serverId === serverId && !c.parentChannelId)
      .sort((a, b) => a.position - b.position);
  }

  threadsOf(parentChannelId: string): Channel[] {
    const threads = [...this.channels.values()].filter((c) => c.parentChannelId === parentChannelId);
    threads.forEach((t) => this.settleArchive(t));
    return threads;
  }

  /** A thread archives itself once it has been quiet for its auto-archive time. */
  settleArchive(t: Channel) {
    const info = t.thread;
    if (info && !info.isArchived && Date.parse(info.lastActivityAt) + info.autoArchiveMinutes * 60_000 <= Date.now())
      info.isArchived = true;
  }

  serverCategories(serverId: string): Category[] {
    return [...this.categories.values()].filter((c) => c.serverId === serverId).sort((a, b) => a.position - b.position);
  }

  // ---- permissions, computed here and sent as lists
  serverPermissions(serverId: string, userId: string): Set<Permission> {
    const server = this.servers.get(serverId);
    const member = this.member(serverId, userId);
    if (!server || !member) return new Set();
    if (server.ownerId === userId) return new Set(PERMISSIONS);
    const perms = new Set<Permission>();
    const roleIds = new Set([server.defaultRoleId, ...member.roleIds]);
    for (const id of roleIds) {
      const role = this.roles.get(id);
      if (role && role.serverId === serverId) role.permissions.forEach((p) => perms.add(p));
    }
    if (perms.has('Administrator')) return new Set(PERMISSIONS);
    return perms;
  }

  private applyOverrides(perms: Set<Permission>, overrides: Override[], member: Member) {
    const everyone = overrides.find((o) => o.targetType === 'Everyone');
    if (everyone) {
      everyone.denyPermissions.forEach((p) => perms.delete(p));
      everyone.allowPermissions.forEach((p) => perms.add(p));
    }
    const roleRules = overrides.filter(
      (o) => o.targetType === 'Role' && o.targetRoleId && member.roleIds.includes(o.targetRoleId),
    );
    const deny = new Set<Permission>();
    const allow = new Set<Permission>();
    for (const r of roleRules) {
      r.denyPermissions.forEach((p) => deny.add(p));
      r.allowPermissions.forEach((p) => allow.add(p));
    }
    deny.forEach((p) => perms.delete(p));
    allow.forEach((p) => perms.add(p));
    const own = overrides.find((o) => o.targetType === 'Member' && o.targetUserId === member.userId);
    if (own) {
      own.denyPermissions.forEach((p) => perms.delete(p));
      own.allowPermissions.forEach((p) => perms.add(p));
    }
  }

  /** Permissions on one channel: the server's, then the category's rules, then the channel's own rules. */
  channelPermissions(channel: Channel, userId: string): Set<Permission> {
    if (channel.parentChannelId) {
      // A thread has its parent's permissions; an archived thread takes no messages, a locked one only from moderators.
      const parent = this.channels.get(channel.parentChannelId);
      if (!parent) return new Set();
      const perms = this.channelPermissions(parent, userId);
      this.settleArchive(channel);
      if (channel.thread?.isArchived || (channel.thread?.isLocked && !perms.has('ManageMessages'))) {
        perms.delete('SendMessages');
        perms.delete('AddReactions');
      }
      return perms;
    }
    const base = this.serverPermissions(channel.serverId, userId);
    const member = this.member(channel.serverId, userId);
    if (!member) return new Set();
    if (base.has('Administrator')) return base;
    const perms = new Set(base);
    const category = channel.categoryId ? this.categories.get(channel.categoryId) : undefined;
    if (category) this.applyOverrides(perms, category.overrides, member);
    this.applyOverrides(perms, channel.overrides, member);
    return perms;
  }

  canView(channel: Channel, userId: string): boolean {
    return this.channelPermissions(channel, userId).has('ViewChannel');
  }

  /** A channel the user belongs to and may see; otherwise 404, so hidden channels stay hidden. */
  visibleChannel(channelId: string, userId: string): Channel {
    const channel = this.channels.get(channelId);
    if (!channel || !this.member(channel.serverId, userId) || !this.canView(channel, userId)) {
      throw notFound('voice.channel_not_found', 'This channel does not exist.');
    }
    return channel;
  }

  requireServerPermission(serverId: string, userId: string, permission: Permission) {
    if (!this.serverPermissions(serverId, userId).has(permission)) {
      throw forbidden('messages.operation_forbidden', `This action needs the ${permission} permission.`, {
        permission,
      });
    }
  }

  requireChannelPermission(channel: Channel, userId: string, permission: Permission) {
    if (!this.channelPermissions(channel, userId).has(permission)) {
      throw forbidden('messages.operation_forbidden', `This action needs the ${permission} permission.`, {
        permission,
      });
    }
  }

  /** Rank for the role hierarchy: the highest position of the member's non-default roles, or 0. */
  rank(serverId: string, userId: string): number {
    const server = this.servers.get(serverId);
    const member = this.member(serverId, userId);
    if (!server || !member) return 0;
    if (server.ownerId === userId) return Number.MAX_SAFE_INTEGER;
    let top = 0;
    for (const id of member.roleIds) {
      const role = this.roles.get(id);
      if (role && !role.isSystemDefault && role.position > top) top = role.position;
    }
    return top;
  }

  // ---- messages
  roomMessages(roomId: string): Message[] {
    let list = this.messages.get(roomId);
    if (!list) {
      list = [];
      this.messages.set(roomId, list);
    }
    return list;
  }

  message(roomId: string, messageId: string): Message {
    const m = this.messageIndex.get(messageId);
    if (!m || m.roomId !== roomId) throw notFound('messages.message_not_found', 'This message does not exist.');
    return m;
  }

  addMessage(m: Message) {
    this.roomMessages(m.roomId).push(m);
    this.messageIndex.set(m.id, m);
  }

  removeMessage(m: Message) {
    const list = this.roomMessages(m.roomId);
    const i = list.indexOf(m);
    if (i >= 0) list.splice(i, 1);
    this.messageIndex.delete(m.id);
  }

  readMarker(userId: string, channelId: string): ReadMarker {
    return this.readMarkers.get(`${userId}:${channelId}`) ?? { lastReadMessageId: null, lastReadAt: null };
  }

  // ---- social
  areFriends(a: string, b: string): boolean {
    for (const f of this.friendships.values()) {
      if (
        f.status === 'accepted' &&
        ((f.requesterId === a && f.addresseeId === b) || (f.requesterId === b && f.addresseeId === a))
      ) {
        return true;
      }
    }
    return false;
  }

  friendshipBetween(a: string, b: string): Friendship | undefined {
    for (const f of this.friendships.values()) {
      if ((f.requesterId === a && f.addresseeId === b) || (f.requesterId === b && f.addresseeId === a)) return f;
    }
    return undefined;
  }

  isBlocked(blocker: string, blocked: string): boolean {
    return this.blocks.has(`${blocker}:${blocked}`);
  }

  eitherBlocked(a: string, b: string): boolean {
    return this.isBlocked(a, b) || this.isBlocked(b, a);
  }

  friendIds(userId: string): string[] {
    const out: string[] = [];
    for (const f of this.friendships.values()) {
      if (f.status !== 'accepted') continue;
      if (f.requesterId === userId) out.push(f.addresseeId);
      else if (f.addresseeId === userId) out.push(f.requesterId);
    }
    return out;
  }

  conversationForMember(conversationId: string, userId: string): Conversation {
    const c = this.conversations.get(conversationId);
    if (!c || !c.memberIds.includes(userId))
      throw notFound('voice.conversation_not_found', 'This conversation does not exist.');
    return c;
  }

  directConversation(a: string, b: string): Conversation | undefined {
    for (const c of this.conversations.values()) {
      if (c.type === 'direct' && c.memberIds.length === 2 && c.memberIds.includes(a) && c.memberIds.includes(b))
        return c;
    }
    return undefined;
  }
}
