// In-memory records of the service. Ids are opaque strings.

export const PERMISSIONS = [
  'Administrator',
  'ManageServerSettings',
  'CreateInvites',
  'ManageInvites',
  'CreateChannels',
  'EditChannels',
  'DeleteChannels',
  'ManageChannelOrder',
  'ManageRoles',
  'KickMembers',
  'MuteMembers',
  'MoveMembers',
  'ManageNicknames',
  'ManageMessages',
  'AddReactions',
  'ManageReactions',
  'ManageCustomEmoji',
  'UseExternalEmoji',
  'BanMembers',
  'TimeoutMembers',
  'ViewChannel',
  'SendMessages',
  'ReadMessageHistory',
  'Connect',
  'Speak',
  'Stream',
] as const;
export type Permission = (typeof PERMISSIONS)[number];

export const CHANNEL_TYPES = ['text', 'announcement', 'forum', 'voice', 'stage'] as const;
export type ChannelType = (typeof CHANNEL_TYPES)[number];
export const isTextLike = (t: ChannelType) => t === 'text' || t === 'announcement';
export const isVoiceLike = (t: ChannelType) => t === 'voice' || t === 'stage';

export type ManualStatus = 'online' | 'idle' | 'dnd' | 'invisible';

export interface User {
  id: string;
  username: string;
  displayName: string;
  email: string;
  passwordHash: string;
  avatarUrl: string | null;
  bannerUrl: string | null;
  aboutMe: string | null;
  pronouns: string | null;
  manualStatus: ManualStatus | null;
  customStatusText: string | null;
  customStatusEmoji: string | null;
  customStatusExpiresAt: string | null;
  autoIdleMinutes: number;
  isIdle: boolean;
  isPlatformAdmin: boolean;
  isBot: boolean;
  allowDirectMessagesFromNonFriends: boolean;
  /** Demo users who look present while no client of theirs is connected. */
  simulatedStatus?: 'online' | 'idle' | 'dnd';
  /** Barred from the whole platform: every signed-in request answers 403. */
  platformBanned?: boolean;
  /** Raised to invalidate every access token issued before. */
  accessGeneration: number;
  createdAt: string;
  notes: Map<string, string>;
}

export interface Session {
  id: string;
  userId: string;
  refreshHash: string;
  /** Hashes of refresh tokens this session rotated away from: reuse is refused. */
  rotatedHashes: Set<string>;
  deviceLabel: string;
  userAgent: string;
  ipAddress: string;
  createdAt: string;
  lastSeenAt: string;
  revoked: boolean;
}

export interface Override {
  id: string;
  targetType: 'Everyone' | 'Role' | 'Member';
  targetRoleId: string | null;
  targetUserId: string | null;
  allowPermissions: Permission[];
  denyPermissions: Permission[];
}

export interface Server {
  id: string;
  name: string;
  iconUrl: string | null;
  backgroundUrl: string | null;
  ownerId: string;
  vanityCode: string | null;
  defaultRoleId: string;
  createdAt: string;
}

export interface Category {
  id: string;
  serverId: string;
  name: string;
  position: number;
  overrides: Override[];
}

export interface Channel {
  id: string;
  serverId: string;
  name: string;
  type: ChannelType;
  topic: string | null;
  categoryId: string | null;
  position: number;
  slowmodeSeconds: number;
  overrides: Override[];
  createdAt: string;
  /** Set on threads (and forum posts), which live under a parent channel and are left out of channel lists. */
  parentChannelId?: string;
  thread?: ThreadInfo;
}

export interface ThreadInfo {
  ownerId: string;
  rootMessageId: string | null;
  isArchived: boolean;
  isLocked: boolean;
  autoArchiveMinutes: number;
  lastActivityAt: string;
  tagIds: string[];
}

export interface Role {
  id: string;
  serverId: string;
  name: string;
  colorHex: string | null;
  permissions: Permission[];
  position: number;
  displaySeparately: boolean;
  mentionable: boolean;
  isSystemDefault: boolean;
}

export interface Member {
  serverId: string;
  userId: string;
  nickname: string | null;
  roleIds: string[];
  isMuted: boolean;
  isTextMuted: boolean;
  timedOutUntil: string | null;
  mentionsEnabled: boolean;
  joinedAt: string;
}

export interface Invite {
  id: string;
  code: string;
  serverId: string;
  creatorId: string;
  createdAt: string;
  expiresAt: string | null;
  maxUses: number | null;
  uses: number;
}

export interface Ban {
  id: string;
  serverId: string;
  userId: string;
  reason: string | null;
  isActive: boolean;
  createdAt: string;
  liftedAt: string | null;
}

export interface Attachment {
  id: string;
  objectKey: string;
  fileName: string;
  contentType: string;
  size: number;
  url: string;
}

export interface LinkPreview {
  url: string;
  title: string | null;
  description: string | null;
  siteName: string | null;
  imageUrl: string | null;
}

export interface Reaction {
  key: string;
  kind: 'unicode' | 'custom';
  unicodeEmoji: string | null;
  customEmojiId: string | null;
  userIds: string[];
}

export interface Message {
  id: string;
  /** Channel id, or conversation id for conversation messages. */
  roomId: string;
  authorId: string;
  content: string;
  createdAt: string;
  editedAt: string | null;
  replyToId: string | null;
  reactions: Reaction[];
  attachments: Attachment[];
  linkPreview: LinkPreview | null;
  pinnedAt: string | null;
  revisions: { content: string; editedAt: string }[];
  poll?: Poll | null;
  sticker?: { id: string; url: string; name: string; description: string | null } | null;
  forwardedFrom?: {
    messageId: string;
    channelId: string;
    channelName: string;
    authorId: string;
    authorDisplayName: string;
  } | null;
}

export interface Poll {
  question: string;
  options: { id: string; label: string; voterIds: string[] }[];
  multipleChoice: boolean;
  closesAt: string | null;
}

export interface CustomEmoji {
  id: string;
  serverId: string;
  name: string;
  objectKey: string;
  url: string;
  isAnimated: boolean;
  creatorId: string;
  createdAt: string;
}

export interface ReadMarker {
  lastReadMessageId: string | null;
  lastReadAt: string | null;
}

export interface Conversation {
  id: string;
  type: 'direct' | 'group';
  name: string;
  memberIds: string[];
  ownerId: string;
  createdAt: string;
  updatedAt: string;
}

export interface Friendship {
  id: string;
  requesterId: string;
  addresseeId: string;
  status: 'pending' | 'accepted' | 'rejected';
  createdAt: string;
  acceptedAt: string | null;
}

export interface Notification {
  id: string;
  userId: string;
  type: string;
  actorId: string | null;
  friendshipId: string | null;
  serverId: string | null;
  channelId: string | null;
  messageId: string | null;
  conversationId: string | null;
  conversationMessageId: string | null;
  title: string | null;
  body: string | null;
  isRead: boolean;
  createdAt: string;
  readAt: string | null;
}

export interface Upload {
  objectKey: string;
  ownerId: string;
  purpose: string;
  /** Channel or conversation the upload may be attached to. */
  scopeId: string | null;
  fileName: string;
  contentType: string;
  declaredSize: number;
  maxSize: number;
  policy: string;
  expiresAt: number;
  bytes: Buffer | null;
  /** Test control: answer this status instead of storing or serving. */
  forcedStatus: 404 | 413 | null;
}
