// One message of the timeline: the author header (or the time of a continuation row), the bubble
// with pin badge, reply preview, forward banner, text, poll, link preview, attachments, sticker and
// reactions and the badge of a thread started from it, the hover actions and, for the user's own
// messages, inline editing. The same row shows
// a conversation message: no mentions, pins, forwards, threads or read marks there, reactions go
// through the conversation family and the time carries the day.
import { memo, useEffect, useId, useMemo, useState, type ReactNode } from 'react';
import { messageApi } from '../../api';
import type { ChannelMessage } from '../../api/types';
import { formatTime, useTranslation } from '../../i18n';
import { getMemberLabel } from '../../permissions';
import { describeApiError } from '../../session/describeApiError';
import { useMessageStore } from '../../stores/messageStore';
import { anchorRectOf, usePopoutStore } from '../../stores/popoutStore';
import { markMessageUnread } from '../../stores/readStateStore';
import { isTextLikeChannel, useServerStore } from '../../stores/serverStore';
import { useThreadStore } from '../../stores/threadStore';
import { error as errorToast, success as successToast } from '../../stores/toastStore';
import { Avatar, ContextMenu } from '../ui';
import { decodeMentions as decodeForCopy, labelsFrom } from '../composer/mentionModel';
import { MentionSuggestionList } from '../composer/Suggestions';
import { useMentionEditor } from '../composer/useMentionEditor';
import { StartThreadDialog } from '../threads/StartThreadDialog';
import { useThreadMessageCount } from '../threads/ThreadStrip';
import { ChatIcon, type ChatIconName } from './Icons';
import { AttachmentList, LinkPreviewCard, MediaEmbed, type ViewerItem } from './Attachments';
import { cutText, decodeMentions, replyPreviewOf } from './content';
import { DeleteMessageDialog, EditHistoryDialog, ForwardDialog, ReportDialog } from './MessageDialogs';
import { MessageContent, useMentionDirectory } from './MessageContent';
import { PollView } from './PollView';
import { ReactionTray } from './Reactions';
import { contentIsPreviewUrl, isMediaEmbed } from './timelineModel';
import { messageActionFor } from './messageKeys';
import {
  editScopedMessage,
  isChannelMessage,
  isDeletedMessage,
  scopeOfMessage,
  useEditRequestStore,
  type MessageScope,
  type TimelineMessage,
} from './messageScope';
import { openMemberMenu } from '../members/memberMenuStore';

export interface MessageFlags {
  canManageMessages: boolean;
  canReact: boolean;
  canManageReactions: boolean;
}

export interface MessageRowProps extends MessageFlags {
  message: TimelineMessage;
  /** Where the message lives; by default the channel of a channel message. */
  scope?: MessageScope;
  /** Shown in place of the text when it gives something (an invite card in a conversation). */
  renderBody?: (message: TimelineMessage) => ReactNode | null;
  showHeader: boolean;
  isHighlighted: boolean;
  isUnreadRecent: boolean;
  serverId: string | null;
  currentUserId: string | null;
  onPinChanged?: () => void;
  onView: (item: ViewerItem) => void;
}

type OpenDialog = 'delete' | 'report' | 'forward' | 'history' | 'thread' | null;

const TIME: Intl.DateTimeFormatOptions = { hour: '2-digit', minute: '2-digit' };
const DAY_TIME: Intl.DateTimeFormatOptions = { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' };

interface ForwardOrigin {
  channelName?: string;
  authorDisplayName?: string;
}

interface StickerRecord {
  url?: string;
  imageUrl?: string;
  name?: string;
  description?: string | null;
}

function MessageRowView(props: MessageRowProps) {
  const {
    message,
    showHeader,
    isHighlighted,
    isUnreadRecent,
    serverId,
    currentUserId,
    canManageMessages,
    canReact,
    canManageReactions,
  } = props;
  const { t } = useTranslation();
  const { members, roles } = useMentionDirectory(serverId);
  const openPopout = usePopoutStore((state) => state.openPopout);
  const [dialog, setDialog] = useState<OpenDialog>(null);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [editing, setEditing] = useState(false);
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const [pinBusy, setPinBusy] = useState(false);
  const [unreadBusy, setUnreadBusy] = useState(false);
  // The hover toolbar is built the first time the pointer or the focus comes to the row: a busy
  // channel adds rows faster than anyone can point at them.
  const [actionsShown, setActionsShown] = useState(false);
  const showActions = () => {
    if (!actionsShown) setActionsShown(true);
  };

  const channelMessage = isChannelMessage(message) ? message : null;
  const scope = props.scope ?? scopeOfMessage(message, serverId);
  const inConversation = scope.kind === 'conversation';
  const own = currentUserId !== null && message.authorId === currentUserId;
  const deleted = isDeletedMessage(message);
  const content = message.content ?? '';
  const showText = content.trim() !== '' && !contentIsPreviewUrl(message);
  const labels = useMemo(
    () => labelsFrom(members, roles, t('mentions.labelFallback'), t('mentions.roleFallback')),
    [members, roles, t],
  );
  const forwarded = (channelMessage?.forwardedFrom ?? null) as ForwardOrigin | null;
  const sticker = (channelMessage?.sticker ?? null) as StickerRecord | null;
  const reply = message.replyTo as (ChannelMessage['replyTo'] & { isDeleted?: boolean }) | null;
  const customBody = !deleted && props.renderBody ? props.renderBody(message) : null;
  const editRequested = useEditRequestStore((state) => state.messageId === message.id);
  useEffect(() => {
    if (!editRequested) return;
    useEditRequestStore.getState().request(null);
    if (own && !deleted) setEditing(true);
  }, [editRequested, own, deleted]);
  const timeFormat = inConversation ? DAY_TIME : TIME;
  // Threads start from messages of the server's text channels (not from inside a thread).
  const channelId = channelMessage?.channelId ?? null;
  const canStartThread = useServerStore((state) =>
    serverId && channelId
      ? (state.channels[serverId] ?? []).some((channel) => channel.id === channelId && isTextLikeChannel(channel))
      : false,
  );
  const thread = useThreadStore((state) =>
    channelId
      ? (state.threadsByChannel[channelId]?.find((candidate) => candidate.rootMessageId === message.id) ?? null)
      : null,
  );
  const threadMessageCount = useThreadMessageCount(thread);

  const openAuthor = (element: HTMLElement) => {
    if (serverId)
      openPopout({ serverId, userId: message.authorId, anchorRect: anchorRectOf(element), source: 'message-author' });
  };
  const openAuthorMenu = (event: React.MouseEvent) => {
    if (!serverId || inConversation) return;
    // The author's own menu, not the message's.
    event.preventDefault();
    event.stopPropagation();
    openMemberMenu({
      serverId,
      variant: 'message-author',
      userId: message.authorId,
      x: event.clientX,
      y: event.clientY,
      person: {
        userId: message.authorId,
        username: message.authorUsername ?? '',
        displayName: message.authorDisplayName ?? '',
        avatarUrl: message.authorAvatarUrl ?? null,
      },
    });
  };

  const replyText = () => {
    if (!reply) return '';
    if (reply.isDeleted) return t('chat.deletedMessage');
    const raw = reply.content ?? reply.excerpt ?? '';
    if (inConversation) return cutText(replyPreviewOf(raw, t('social.inviteCard.kicker')), 72);
    const decoded = decodeMentions(
      raw,
      (id) => {
        const member = members.find((candidate) => candidate.userId === id);
        return member ? getMemberLabel(member) : t('mentions.labelFallback');
      },
      (id) => roles.find((role) => role.id === id)?.name ?? t('mentions.roleFallback'),
    );
    return cutText(decoded, 72);
  };

  /** The replied message: highlighted where it is loaded, else loaded around it. */
  const showReplied = () => {
    if (!reply?.id || reply.isDeleted) return;
    if (!channelMessage) {
      // A conversation has no jumps: the replied message is shown when it is loaded.
      const row = document.querySelector<HTMLElement>(`[data-message-id="${CSS.escape(reply.id)}"]`);
      row?.scrollIntoView?.({ block: 'center', behavior: 'smooth' });
      return;
    }
    const store = useMessageStore.getState();
    if (store.messages[channelMessage.channelId]?.some((candidate) => candidate.id === reply.id))
      store.setHighlightedMessageId(reply.id);
    else store.queueJumpTarget({ serverId, channelId: channelMessage.channelId, messageId: reply.id, source: 'reply' });
  };

  const togglePin = async () => {
    if (pinBusy || !channelMessage) return;
    setPinBusy(true);
    const pinning = !channelMessage.pinnedAt;
    try {
      const answer = pinning
        ? await messageApi.pin(channelMessage.channelId, message.id)
        : await messageApi.unpin(channelMessage.channelId, message.id);
      const updated =
        answer && typeof answer === 'object' && 'id' in answer
          ? answer
          : { ...channelMessage, pinnedAt: pinning ? new Date().toISOString() : null };
      useMessageStore.getState().updateMessage(updated);
      props.onPinChanged?.();
      successToast(t(pinning ? 'chat.pinned' : 'chat.unpinned'));
    } catch (failure) {
      errorToast(describeApiError(failure, 'chat.pinUpdateFailed'));
    } finally {
      setPinBusy(false);
    }
  };

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(decodeForCopy(content, labels).value);
      successToast(t('chat.copied'));
    } catch {
      errorToast(t('chat.copyFailed'));
    }
  };

  const markUnread = async () => {
    if (unreadBusy || !channelMessage) return;
    setUnreadBusy(true);
    try {
      await markMessageUnread(channelMessage.channelId, message.id);
    } finally {
      setUnreadBusy(false);
    }
  };

  const classes = [
    'message-row',
    own ? 'is-own' : '',
    own && inConversation ? 'is-self' : '',
    showHeader ? 'has-header' : 'is-continuation',
    isHighlighted ? 'is-highlighted' : '',
    isUnreadRecent ? 'is-unread-recent' : '',
    editing ? 'is-editing' : '',
  ]
    .filter(Boolean)
    .join(' ');

  const actions: {
    id: string;
    label: string;
    icon: ChatIconName;
    run: () => void;
    danger?: boolean;
    busy?: boolean;
  }[] = [];
  if (!editing) {
    if (channelMessage)
      actions.push({
        id: 'reply',
        label: t('chat.action.reply'),
        icon: 'reply',
        run: () => useMessageStore.getState().setReplyTarget(channelMessage.channelId, channelMessage),
      });
    if (canReact && !deleted)
      actions.push({
        id: 'react',
        label: t('chat.action.react'),
        icon: 'react',
        run: () => setPickerOpen((open) => !open),
      });
    if (channelMessage && canManageMessages)
      actions.push({
        id: 'pin',
        label: t(channelMessage.pinnedAt ? 'chat.action.unpin' : 'chat.action.pin'),
        icon: 'pin',
        run: () => void togglePin(),
        busy: pinBusy,
      });
    if (content.trim() !== '' && !deleted)
      actions.push({ id: 'copy', label: t('chat.action.copy'), icon: 'copy', run: () => void copy() });
    if (channelMessage && !deleted)
      actions.push({
        id: 'forward',
        label: t('chat.action.forward'),
        icon: 'forward',
        run: () => setDialog('forward'),
      });
    if (channelMessage && !deleted && canStartThread && !thread)
      actions.push({ id: 'thread', label: t('threads.start'), icon: 'thread', run: () => setDialog('thread') });
    if (channelMessage && !deleted)
      actions.push({
        id: 'unread',
        label: t('notificationPrefs.markUnread'),
        icon: 'unread',
        run: () => void markUnread(),
        busy: unreadBusy,
      });
    if (!own && !deleted)
      actions.push({ id: 'report', label: t('chat.action.report'), icon: 'report', run: () => setDialog('report') });
    if (own) actions.push({ id: 'edit', label: t('chat.action.edit'), icon: 'edit', run: () => setEditing(true) });
    if (own)
      actions.push({
        id: 'delete',
        label: t('chat.action.delete'),
        icon: 'delete',
        run: () => setDialog('delete'),
        danger: true,
      });
  }

  return (
    <div
      className={classes}
      data-message-id={message.id}
      onMouseEnter={showActions}
      onFocus={showActions}
      onKeyDown={(event) => {
        // Single keys on the focused message itself (not on a control inside it) run its actions.
        const id =
          event.target === event.currentTarget
            ? messageActionFor(
                event,
                actions.map((action) => action.id),
              )
            : null;
        const action = actions.find((candidate) => candidate.id === id && !candidate.busy);
        if (!action) return;
        event.preventDefault();
        action.run();
      }}
      onContextMenu={(event) => {
        // Links, images and the author keep their own menus.
        const target = event.target as HTMLElement;
        if (
          editing ||
          event.defaultPrevented ||
          target.closest('a, img, textarea, .message-row__author, .message-row__avatar')
        )
          return;
        event.preventDefault();
        setMenu({ x: event.clientX, y: event.clientY });
      }}
    >
      <div className="message-row__gutter">
        {showHeader ? (
          <button
            type="button"
            className="message-row__avatar"
            aria-label={message.authorDisplayName}
            onClick={(event) => openAuthor(event.currentTarget)}
            onContextMenu={openAuthorMenu}
          >
            <Avatar name={message.authorDisplayName} imageUrl={message.authorAvatarUrl} size={38} />
          </button>
        ) : (
          <time className="message-row__hover-time" dateTime={message.createdAt}>
            {formatTime(message.createdAt, TIME)}
          </time>
        )}
      </div>
      <div className="message-row__main">
        {showHeader ? (
          <div className="message-row__header">
            <button
              type="button"
              className="message-row__author"
              onClick={(event) => openAuthor(event.currentTarget)}
              onContextMenu={openAuthorMenu}
            >
              {message.authorDisplayName}
            </button>
            <time className="message-row__time" dateTime={message.createdAt}>
              {formatTime(message.createdAt, timeFormat)}
            </time>
          </div>
        ) : null}
        <div className="message-row__bubble">
          {channelMessage?.pinnedAt ? (
            <span className="message-row__pinned">
              <ChatIcon name="pin" size={12} /> {t('chat.pinnedBadge')}
            </span>
          ) : null}
          {reply ? (
            <button type="button" className="message-reply-preview" onClick={showReplied}>
              <span className="message-reply-preview__author">{reply.authorDisplayName}</span>
              <span className="message-reply-preview__text">{replyText()}</span>
            </button>
          ) : null}
          {forwarded ? (
            <div className="message-forward-banner">
              {t('chat.forward.banner', {
                channel: forwarded.channelName ?? '',
                author: forwarded.authorDisplayName ?? '',
              })}
            </div>
          ) : null}
          {editing ? (
            <MessageEditBox
              message={message}
              scope={scope}
              serverId={inConversation ? null : serverId}
              onDone={() => setEditing(false)}
            />
          ) : deleted ? (
            <div className="message-row__content is-deleted">{t('chat.deletedMessage')}</div>
          ) : customBody ? (
            customBody
          ) : showText ? (
            <div className="message-row__content">
              <MessageContent content={content} serverId={serverId} mentions={!inConversation} />
              {message.editedAt ? (
                inConversation ? (
                  <span className="message-row__edited">({t('chat.edited')})</span>
                ) : (
                  <button type="button" className="message-row__edited" onClick={() => setDialog('history')}>
                    ({t('chat.edited')})
                  </button>
                )
              ) : null}
            </div>
          ) : null}
          {channelMessage?.poll ? (
            <PollView channelId={channelMessage.channelId} messageId={message.id} poll={channelMessage.poll} />
          ) : null}
          {message.linkPreview && !customBody ? (
            isMediaEmbed(message.linkPreview) ? (
              <MediaEmbed preview={message.linkPreview} onView={props.onView} />
            ) : (
              <LinkPreviewCard preview={message.linkPreview} />
            )
          ) : null}
          {channelMessage?.attachments?.length ? (
            <AttachmentList
              channelId={channelMessage.channelId}
              messageId={message.id}
              attachments={channelMessage.attachments}
              onView={props.onView}
            />
          ) : null}
          {sticker && (sticker.url || sticker.imageUrl) ? (
            <img
              className="message-sticker"
              src={sticker.url ?? sticker.imageUrl}
              alt={sticker.description || sticker.name || ''}
              title={sticker.name}
              draggable={false}
            />
          ) : null}
          {!deleted && (pickerOpen || (message.reactions ?? []).some((reaction) => reaction.count > 0)) ? (
            <ReactionTray
              scope={scope}
              messageId={message.id}
              reactions={message.reactions ?? []}
              canReact={canReact}
              canManageReactions={inConversation ? false : canManageReactions}
              emojiSource={inConversation ? { kind: 'global' } : serverId ? { kind: 'server', serverId } : null}
              showInlineAddButtonWhenEmpty={false}
              pickerOpen={pickerOpen}
              onPickerOpenChange={setPickerOpen}
            />
          ) : null}
          {thread ? (
            <button
              type="button"
              className="message-thread-badge"
              data-thread-id={thread.id}
              onClick={() => useThreadStore.getState().setActiveThread(thread.id)}
            >
              <ChatIcon name="thread" size={14} />
              <span className="message-thread-badge__name">{thread.name}</span>
              <span className="message-thread-badge__count">
                {t('threads.messageCount', { count: threadMessageCount })}
              </span>
            </button>
          ) : null}
        </div>
      </div>
      {actionsShown && actions.length > 0 ? (
        <div className="message-actions" role="toolbar" aria-label={t('chat.actionsLabel')}>
          {actions.map((action) => (
            <button
              key={action.id}
              type="button"
              className={['message-actions__button', action.danger ? 'is-danger' : ''].filter(Boolean).join(' ')}
              aria-label={action.label}
              title={action.label}
              data-action={action.id}
              disabled={action.busy}
              onClick={action.run}
            >
              <ChatIcon name={action.icon} />
            </button>
          ))}
        </div>
      ) : null}
      {menu ? (
        <ContextMenu
          x={menu.x}
          y={menu.y}
          label={t('chat.actionsLabel')}
          onClose={() => setMenu(null)}
          entries={actions.map((action) => ({
            id: action.id,
            label: action.label,
            icon: <ChatIcon name={action.icon} size={16} />,
            onSelect: action.run,
            danger: action.danger,
            disabled: action.busy,
          }))}
        />
      ) : null}
      {dialog === 'delete' ? (
        <DeleteMessageDialog message={message} scope={scope} onClose={() => setDialog(null)} />
      ) : null}
      {dialog === 'report' ? <ReportDialog message={message} scope={scope} onClose={() => setDialog(null)} /> : null}
      {dialog === 'forward' && channelMessage ? (
        <ForwardDialog message={channelMessage} onClose={() => setDialog(null)} />
      ) : null}
      {dialog === 'history' && channelMessage ? (
        <EditHistoryDialog message={channelMessage} onClose={() => setDialog(null)} />
      ) : null}
      {dialog === 'thread' && channelMessage ? (
        <StartThreadDialog message={channelMessage} serverId={serverId} onClose={() => setDialog(null)} />
      ) : null}
    </div>
  );
}

/**
 * The text area that replaces an own message's bubble while it is edited: mentions show as
 * "@name" with suggestions while typing, Enter saves, Shift+Enter adds a line, Escape cancels.
 */
function MessageEditBox({
  message,
  scope,
  serverId,
  onDone,
}: {
  message: TimelineMessage;
  scope: MessageScope;
  serverId: string | null;
  onDone: () => void;
}) {
  const { t } = useTranslation();
  const listId = useId();
  const [saving, setSaving] = useState(false);
  const original = (message.content ?? '').trim();
  const editor = useMentionEditor({
    serverId,
    initialContent: message.content ?? '',
    onSubmit: () => void save(),
    onCancel: onDone,
  });

  async function save() {
    if (saving) return;
    const next = editor.encodedValue.trim();
    if (next === original) {
      onDone();
      return;
    }
    setSaving(true);
    try {
      await editScopedMessage(scope, message.id, next);
      onDone();
    } catch (failure) {
      errorToast(describeApiError(failure, 'chat.editFailed'));
    } finally {
      setSaving(false);
    }
  }

  useEffect(() => {
    const area = editor.textareaRef.current;
    if (!area) return;
    area.focus();
    area.setSelectionRange(area.value.length, area.value.length);
    // Only when the box opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  return (
    <div className="message-edit">
      {editor.suggestions.length > 0 ? (
        <MentionSuggestionList
          id={listId}
          items={editor.suggestions}
          activeIndex={editor.activeIndex}
          onPick={editor.applySuggestion}
        />
      ) : null}
      <textarea
        ref={editor.textareaRef}
        className="message-edit__input"
        value={editor.value}
        disabled={saving}
        aria-label={t('chat.action.edit')}
        rows={Math.min(8, editor.value.split('\n').length + 1)}
        onChange={editor.handleChange}
        onSelect={editor.handleSelect}
        onKeyDown={(event) => {
          if (event.key === 'Escape') event.stopPropagation();
          editor.handleKeyDown(event);
        }}
      />
      <span className="message-edit__hint">{t('chat.editHint')}</span>
    </div>
  );
}

export const MessageRow = memo(MessageRowView);
