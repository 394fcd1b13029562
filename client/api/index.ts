// The client's REST vocabulary: the shared client `api` and the endpoint families on top of it.
export { api } from '../session/apiClient';
export { authApi, legalApi } from './auth';
export { userApi } from './users';
export { serverApi, isAnimatedImage, INVITE_EXPIRY_HOURS, MEMBER_DIRECTORY_PAGE_SIZE } from './servers';
export type { ChannelChanges, MemberTimeout, NewChannel, NewEmoji } from './servers';
export {
  directoryApi,
  forumApi,
  inviteApi,
  onboardingApi,
  parseDirectoryTags,
  serverEventApi,
  soundApi,
  stageApi,
  stickerApi,
  templateApi,
  threadApi,
  DIRECTORY_TAG_LIMIT,
  THREAD_PAGE_SIZE,
} from './community';
export {
  friendsApi,
  linkPreviewApi,
  notificationPreferenceApi,
  presenceApi,
  searchApi,
  SEARCH_PAGE_SIZE,
} from './people';
export type { SearchRequest } from './people';
export {
  attachmentContentType,
  conversationApi,
  gifMessageBody,
  messageApi,
  mutedUntilFor,
  normalizeChannelSearch,
  pollMessageBody,
  stickerMessageBody,
  textMessageBody,
  FORWARD_TARGET_LIMIT,
  MESSAGE_CONTEXT_SIZE,
  MESSAGE_PAGE_SIZE,
} from './messages';
export type { MuteChoice, OutgoingAttachment, PollDraft, SendMessageBody } from './messages';
export {
  normalizeChannelTagCounts,
  normalizeNotificationList,
  normalizeUnreadCount,
  notificationApi,
  notificationKind,
  toNotificationItem,
} from './notifications';
export {
  channelVoiceApi,
  fetchConversationSummary,
  fetchFriendsOverview,
  forgetGifConfig,
  getGifConfig,
  markNotificationReadInBackground,
  pushPreferredStatus,
  MARK_READ_MIN_VALIDITY_SECONDS,
} from './direct';
export { fetchServerStructure, type ServerStructure } from './loadServer';
export { apiPath, checkedInviteCode, checkedTemplateCode } from './path';
export type * from './types';
