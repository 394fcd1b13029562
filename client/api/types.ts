// Records the client reads from the service's answers. The service may send more fields; only
// those listed here are read.
import type { PresenceStatus, UserRecord } from '../session/types';

export type { PresenceStatus, SessionRecord, UserRecord } from '../session/types';

export type Id = string;
export type Timestamp = string;

// ---- uploads --------------------------------------------------------------------------------

export interface UploadSessionRequest {
  fileName: string;
  contentType: string;
  size: number;
}

export interface UploadSession {
  uploadUrl: string;
  fields: Record<string, string>;
  objectKey: string;
  /** Attachments only. */
  publicUrl?: string;
}

// ---- sign-in and sessions -------------------------------------------------------------------

export interface LegalDocumentRef {
  slug: string;
  version: string;
}

export interface RegisterRequest {
  username: string;
  displayName?: string;
  email: string;
  password: string;
  acceptedLegalDocuments: LegalDocumentRef[];
}

export interface DeviceSession {
  id: Id;
  isCurrent: boolean;
  deviceLabel: string | null;
  userAgent: string | null;
  ipAddress: string | null;
  lastSeenAt: Timestamp | null;
}

export interface LegalDocumentSection {
  title: string;
  paragraphs: string[];
  bullets: string[];
}

export interface LegalDocument extends LegalDocumentRef {
  title: string;
  summary: string;
  eyebrow: string;
  updatedAt: string;
  requiredForRegistration: boolean;
  sections: LegalDocumentSection[];
}

export interface LegalCatalog {
  documents: LegalDocument[];
}

// ---- users ----------------------------------------------------------------------------------

export interface UpdateMeRequest {
  displayName?: string;
  aboutMe?: string;
  clearAboutMe?: boolean;
  pronouns?: string;
  clearPronouns?: boolean;
  allowDirectMessagesFromNonFriends?: boolean;
  status?: PresenceStatus;
}

export interface ProfileSummary {
  userId?: Id;
  id?: Id;
  username?: string;
  displayName?: string;
  avatarUrl?: string | null;
  bannerUrl?: string | null;
  aboutMe?: string | null;
  pronouns?: string | null;
  status?: string;
  [field: string]: unknown;
}

export interface UserNote {
  content?: string;
}

export interface CustomEmoji {
  id: Id;
  name: string;
  imageUrl?: string;
  url?: string;
  isAnimated?: boolean;
  serverId?: Id;
}

// ---- servers --------------------------------------------------------------------------------

export type ChannelType = 'text' | 'announcement' | 'forum' | 'voice' | 'stage';

export interface ServerRecord {
  id: Id;
  name: string;
  iconUrl: string | null;
  backgroundUrl: string | null;
  ownerId: Id;
  vanityCode: string | null;
  memberCount: number;
  currentUserPermissions: string[];
}

export interface CategoryRecord {
  id: Id;
  serverId: Id;
  name: string;
  position: number;
}

export interface ChannelRecord {
  id: Id;
  serverId: Id;
  name: string;
  type: ChannelType;
  topic: string | null;
  categoryId: Id | null;
  position: number;
  slowmodeSeconds: number;
  effectivePermissions: string[];
  currentUserPermissions?: string[];
}

export interface MemberRecord {
  userId: Id;
  username: string;
  displayName: string;
  avatarUrl: string | null;
  nickname: string | null;
  roleIds: Id[];
  status: string;
  customStatusText: string | null;
  customStatusEmoji: string | null;
  isMuted: boolean;
  isTextMuted: boolean;
  timedOutUntil: Timestamp | null;
  mentionsEnabled: boolean;
  isBot: boolean;
  joinedAt: Timestamp;
}

export interface MemberDirectoryPage {
  members: MemberRecord[];
  nextCursor: string | null;
}

export interface RoleRecord {
  id: Id;
  name: string;
  colorHex: string | null;
  permissions: string[];
  position: number;
  displaySeparately: boolean;
  mentionable: boolean;
}

export interface RoleUpdate {
  name?: string;
  colorHex?: string | null;
  permissions?: string[];
  displaySeparately?: boolean;
  mentionable?: boolean;
}

export interface CommandRecord {
  id: Id;
  name: string;
  description: string;
  botDisplayName: string;
}

export interface ReadStateSnapshot {
  channelId: Id;
  unreadCount: number;
  firstUnreadAt: Timestamp | null;
  firstUnreadMessageId: Id | null;
  lastReadAt: Timestamp | null;
  lastReadMessageId: Id | null;
}

export interface VoiceStateParticipant {
  userId: Id;
  displayName: string;
  avatarUrl: string | null;
}

export interface ChannelVoiceState {
  channelId: Id;
  participants: VoiceStateParticipant[];
}

export interface ChannelLayout {
  categories: { id: Id; position: number }[];
  channels: { id: Id; categoryId: Id | null; position: number }[];
}

export type OverrideTargetType = 'Everyone' | 'Role' | 'Member';

export interface PermissionOverrideInput {
  targetType: OverrideTargetType;
  targetRoleId: Id | null;
  targetUserId: Id | null;
  allowPermissions: string[];
  denyPermissions: string[];
}

export interface PermissionOverrideRecord extends PermissionOverrideInput {
  id: Id;
}

export interface BanRecord {
  id: Id;
  userId: Id;
  displayName: string;
  isActive: boolean;
  liftedAt: Timestamp | null;
  reason?: string | null;
  [field: string]: unknown;
}

export interface ModerationLogEntry {
  id: Id;
  [field: string]: unknown;
}

export interface ReactionRoleBinding {
  id: Id;
  channelId: Id;
  messageId: Id;
  emojiKey: string;
  roleId: Id;
}

export interface InviteRecord {
  id: Id;
  code: string;
  serverId?: Id;
  expiresAt?: Timestamp | null;
  uses?: number;
  maxUses?: number | null;
  [field: string]: unknown;
}

export interface InvitePreview {
  code: string;
  serverId: Id;
  serverName?: string;
  [field: string]: unknown;
}

export interface DirectInviteResult {
  invite: InviteRecord;
  conversationId: Id;
}

// ---- stage, threads, forum ------------------------------------------------------------------

export interface StageState {
  channelId: Id;
  topic: string | null;
  speakers: VoiceStateParticipant[];
  raisedHands: VoiceStateParticipant[];
  isSpeaker: boolean;
  hasRaisedHand: boolean;
  canModerate: boolean;
}

export interface ThreadRecord {
  id: Id;
  parentChannelId: Id;
  serverId: Id;
  name: string;
  messageCount: number;
  isArchived: boolean;
  isLocked: boolean;
  lastActivityAt: Timestamp;
  effectivePermissions: string[];
}

export interface ForumTag {
  id: Id;
  name: string;
  emoji?: string | null;
}

export interface ForumPost {
  thread: ThreadRecord;
  [field: string]: unknown;
}

export interface ForumPostList {
  posts: ForumPost[];
  availableTags: ForumTag[];
  guidelines: string | null;
  requireTagOnPost: boolean;
}

// ---- per-server media, events, directory, templates, onboarding -----------------------------

export interface Sticker {
  id: Id;
  name: string;
  imageUrl?: string;
  url?: string;
}

export interface Sound {
  id: Id;
  name: string;
  url: string;
  durationMs: number;
}

export interface OnboardingRecord {
  isEnabled: boolean;
  hasCompleted: boolean;
  [field: string]: unknown;
}

export interface Template {
  code: string;
  name: string;
  description: string;
  [field: string]: unknown;
}

export interface ServerEvent {
  id: Id;
  name: string;
  startsAt: Timestamp;
  location: string;
  channelId: Id | null;
  isCurrentUserInterested: boolean;
  interestedCount: number;
}

export interface DirectoryEntry {
  serverId: Id;
  joinInviteCode: string;
  [field: string]: unknown;
}

export interface DirectoryBrowseResult {
  entries: DirectoryEntry[];
  categories: string[];
}

export interface DirectoryListing {
  category: string;
  description: string;
  tags: string[];
}

// ---- search, notification preferences, presence ---------------------------------------------

export type SearchScope = 'all' | 'server' | 'channel' | 'dm';

export interface SearchResult {
  kind: string;
  conversationName: string | null;
  serverName: string | null;
  channelName: string | null;
  authorDisplayName: string;
  createdAt: Timestamp;
  excerpt: string;
  messageId: Id;
  [field: string]: unknown;
}

export interface SearchAnswer {
  results: SearchResult[];
  nextCursor?: string | null;
}

export type NotificationLevel = 'Default' | 'AllMessages' | 'MentionsOnly' | 'Nothing';

export interface ServerNotificationPreference {
  level: NotificationLevel;
  suppressEveryone: boolean;
  suppressRoleMentions: boolean;
  mutedUntil: Timestamp | null;
}

export interface CategoryNotificationPreference {
  categoryId: Id;
  level: NotificationLevel;
  mutedUntil: Timestamp | null;
}

export interface NotificationPreferences {
  server: ServerNotificationPreference;
  categories: CategoryNotificationPreference[];
}

export type PresencePreference = 'online' | 'idle' | 'dnd' | 'invisible';

export interface PresenceState {
  manualStatus: PresencePreference | null;
  customStatusText: string | null;
  customStatusEmoji: string | null;
  customStatusExpiresAt: Timestamp | null;
  autoIdleMinutes: number;
}

// ---- friends and conversations --------------------------------------------------------------

export interface FriendEntry {
  userId: Id;
  username: string;
  displayName: string;
  avatarUrl: string | null;
  status: string;
  directConversationId: Id | null;
  friendsSince: Timestamp;
}

export interface RequestUser {
  userId: Id;
  username: string;
  displayName: string;
  avatarUrl: string | null;
  status: string;
}

export interface FriendRequestEntry {
  friendshipId: Id;
  createdAt: Timestamp;
  user: RequestUser;
}

export interface BlockedEntry {
  userId: Id;
  username: string;
  displayName: string;
  avatarUrl: string | null;
}

export interface FriendsOverview {
  friends: FriendEntry[];
  incomingRequests: FriendRequestEntry[];
  outgoingRequests: FriendRequestEntry[];
  blockedUsers: BlockedEntry[];
  blockedByUsers: BlockedEntry[];
}

export interface UserSearchResult extends RequestUser {
  relationship?: string;
  [field: string]: unknown;
}

export interface LinkPreview {
  url: string;
  title: string | null;
  description: string | null;
  siteName: string | null;
  imageUrl: string | null;
}

// ---- messages -------------------------------------------------------------------------------

export interface ReactionRecord {
  key: string;
  kind: 'unicode' | 'custom';
  unicodeEmoji?: string;
  customEmoji?: { id: Id; name?: string; imageUrl?: string };
  count: number;
  reactedByCurrentUser: boolean;
}

/** A reaction as the client names it: a unicode emoji or a custom emoji's id. */
export type ReactionTarget = { unicodeEmoji: string } | { customEmojiId: Id };

export interface ReplyReference {
  id: Id;
  authorId: Id;
  authorDisplayName: string;
  authorAvatarUrl: string | null;
  excerpt?: string;
  content?: string;
}

export interface Attachment {
  id: Id;
  fileName: string;
  url: string;
  contentType: string;
  isImage: boolean;
}

export interface PollOption {
  id: Id;
  label: string;
  voteCount: number;
  votedByCurrentUser: boolean;
}

export interface Poll {
  question: string;
  options: PollOption[];
  multipleChoice: boolean;
  closesAt: Timestamp | null;
  isClosed: boolean;
  totalVoters: number;
}

export interface ChannelMessage {
  id: Id;
  channelId: Id;
  authorId: Id;
  authorDisplayName: string;
  authorAvatarUrl: string | null;
  authorUsername: string;
  content: string;
  createdAt: Timestamp;
  editedAt?: Timestamp | null;
  isDeleted: boolean;
  replyTo: ReplyReference | null;
  reactions: ReactionRecord[];
  attachments: Attachment[];
  sticker: Record<string, unknown> | null;
  poll: Poll | null;
  linkPreview: LinkPreview | null;
  forwardedFrom: Record<string, unknown> | null;
  pinnedAt: Timestamp | null;
}

export interface ConversationMessage {
  id: Id;
  conversationId: Id;
  authorId: Id;
  authorDisplayName: string;
  authorAvatarUrl: string | null;
  authorUsername: string;
  content: string;
  createdAt: Timestamp;
  editedAt?: Timestamp | null;
  replyTo: ReplyReference | null;
  reactions: ReactionRecord[];
  linkPreview: LinkPreview | null;
}

export interface MessagePage<M> {
  messages: M[];
  hasMore: boolean;
  oldestId: Id | null;
}

export interface MessageContext<M> {
  messages: M[];
  hasOlder: boolean;
  /** Whether messages newer than the returned ones exist (absent in older answers). */
  hasNewer?: boolean;
  messageId: Id;
}

export interface ReactionsAnswer {
  reactions: ReactionRecord[];
}

export interface ReactionDetails {
  reactions: { userId: Id; displayName: string; avatarUrl: string | null; [field: string]: unknown }[];
}

export interface ConversationMember {
  userId: Id;
  username: string;
  displayName: string;
  avatarUrl: string | null;
  status: string;
  isOwner: boolean;
}

export interface ConversationSummary {
  id: Id;
  type: 'direct' | 'group';
  name: string | null;
  members: ConversationMember[];
  lastMessage: ConversationMessage | null;
  lastMessageAt: Timestamp | null;
  updatedAt: Timestamp;
}

/** Outcome of a report: 409 from the service means the user already reported the message. */
export type ReportOutcome = 'reported' | 'already-reported';

export interface SearchHit {
  message: ChannelMessage;
  excerpt: string | null;
}

export interface ChannelSearchPage {
  hits: SearchHit[];
  /** Cursor of the next page; null at the end. */
  beforeMessageId: Id | null;
}

export interface MuteState {
  mutedUntil: Timestamp | null;
  [field: string]: unknown;
}

// ---- notifications --------------------------------------------------------------------------

export type NotificationKind =
  | 'channelTag'
  | 'reply'
  | 'reaction'
  | 'friendRequest'
  | 'friendAccepted'
  | 'conversation'
  | 'conversationVoicePing'
  | 'system';

export interface NotificationItem {
  id: Id;
  type: NotificationKind;
  rawType: string;
  friendshipId: Id | null;
  serverId: Id | null;
  serverName: string | null;
  channelId: Id | null;
  channelName: string | null;
  messageId: Id | null;
  conversationId: Id | null;
  conversationName: string | null;
  conversationMessageId: Id | null;
  actorId: Id | null;
  actorDisplayName: string | null;
  actorAvatarUrl: string | null;
  title: string | null;
  body: string | null;
  preview: string | null;
  isRead: boolean;
  createdAt: Timestamp;
  readAt: Timestamp | null;
}

export type ChannelTagCounts = Record<Id, number>;

export interface NotificationCenter {
  notifications: NotificationItem[];
  channelTagCounts: ChannelTagCounts;
  unreadCount: number;
}

export type MarkReadRequest =
  { notificationIds: Id[] } | { channelId: Id } | { conversationId: Id } | { markAll: true };

// ---- voice and GIFs -------------------------------------------------------------------------

export interface VoiceJoinGrant {
  url: string;
  token: string;
  participants?: VoiceStateParticipant[];
  canPublishMicrophone?: boolean;
  canShareScreen?: boolean;
}

export interface GifProviderConfig {
  baseUrl: string;
  apiKey: string;
  customerId: string;
}

/** The user record's fields a profile change returns. */
export type UpdatedUser = UserRecord;
