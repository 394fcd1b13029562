// The chat views other parts mount: the channel view, and the pieces conversations reuse (message
// text, link previews, reactions with their conversation store hook, the link confirmation).
export { ChannelView, TypingLine, channelMessageFlags } from './ChannelView';
export type { ChannelViewProps } from './ChannelView';
export { Timeline } from './Timeline';
export { MessageContent } from './MessageContent';
export { LinkPreviewCard, MediaEmbed, MediaViewer } from './Attachments';
export type { ViewerItem } from './Attachments';
export { ReactionPicker, ReactionTray } from './Reactions';
export { setConversationReactionSink } from './reactions';
export type { EmojiSource, ReactionScope } from './reactions';
export { ExternalLinkDialog } from './ExternalLinkDialog';
