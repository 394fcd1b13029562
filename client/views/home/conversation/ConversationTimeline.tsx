// The message stream of one direct or group conversation, on the same virtualised list as channel
// and thread timelines: the lead block (or the "load more" button) on top, the messages in runs with
// day dividers, and the typing line. It follows the end while the reader is there (and after the
// user's own message), keeps the reader's place when an older page comes in front, and offers the
// way back to the end when something new came while the reader was further up.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { ConversationMessage } from '../../../api/types';
import { useTranslation } from '../../../i18n';
import { describeApiError } from '../../../session/describeApiError';
import { useAuthStore } from '../../../stores/authStore';
import { useConversationStore } from '../../../stores/conversationStore';
import { useReadStateStore } from '../../../stores/readStateStore';
import { error as errorToast } from '../../../stores/toastStore';
import { MediaViewer, type ViewerItem } from '../../chat/Attachments';
import { TypingLine } from '../../chat/ChannelView';
import { inviteCodeOf } from '../../../session/inviteLinks';
import type { MessageScope, TimelineMessage } from '../../chat/messageScope';
import { MessageList, type MessageListHandle } from '../../chat/MessageList';
import { MessageRow } from '../../chat/MessageRow';
import { TOP_THRESHOLD_PX, type RowLayout } from '../../chat/timelineModel';
import { LoadMoreBar, NewMessagesBar } from '../../chat/timelineParts';
import { loadOlderConversationMessages } from './conversationActions';
import { InviteCard } from './InviteCard';

const EMPTY: ConversationMessage[] = [];

export interface ConversationTimelineProps {
  conversationId: string | null;
  /** The lead block shown above the first message once everything is loaded. */
  lead: ReactNode;
}

function renderInvite(message: TimelineMessage): ReactNode | null {
  const code = inviteCodeOf(message.content);
  return code ? <InviteCard code={code} /> : null;
}

export function ConversationTimeline({ conversationId, lead }: ConversationTimelineProps) {
  const { t } = useTranslation();
  const messages = useConversationStore((state) =>
    conversationId ? (state.messages[conversationId] ?? EMPTY) : EMPTY,
  );
  const loading = useConversationStore((state) => (conversationId ? state.loading[conversationId] === true : false));
  const hasMore = useConversationStore((state) => (conversationId ? state.hasMore[conversationId] === true : false));
  const currentUserId = useAuthStore((state) => state.user?.id ?? null);
  const list = useRef<MessageListHandle>(null);
  const [viewer, setViewer] = useState<ViewerItem | null>(null);
  const [showNewBar, setShowNewBar] = useState(false);

  const scope = useMemo<MessageScope | null>(
    () => (conversationId ? { kind: 'conversation', conversationId } : null),
    [conversationId],
  );

  // Whether the reader is at the end decides whether arrivals keep only the newest messages; the
  // conversation starts at its end and stops being watched when it closes.
  useEffect(() => {
    if (!conversationId) return;
    setShowNewBar(false);
    useReadStateStore.getState().setViewportState(conversationId, true);
    return () => useReadStateStore.getState().clearViewportState(conversationId);
  }, [conversationId]);

  const loadOlder = useCallback(() => {
    if (!conversationId) return;
    const state = useConversationStore.getState();
    if (state.loading[conversationId] || !state.hasMore[conversationId] || !state.oldestId[conversationId]) return;
    list.current?.keepPlace();
    loadOlderConversationMessages(conversationId).then(
      (added) => {
        if (!added) list.current?.forgetPlace();
      },
      (failure) => {
        list.current?.forgetPlace();
        errorToast(describeApiError(failure, 'social.conversationCenter.olderMessagesLoadFailed'));
      },
    );
  }, [conversationId]);

  const onScroll = useCallback(
    (element: HTMLElement, atEnd: boolean) => {
      if (!conversationId) return;
      useReadStateStore.getState().setViewportState(conversationId, atEnd);
      if (atEnd) setShowNewBar(false);
      if (element.scrollTop < TOP_THRESHOLD_PX) loadOlder();
    },
    [conversationId, loadOlder],
  );
  const onNewerUnseen = useCallback(() => setShowNewBar(true), []);

  const renderRow = (row: RowLayout<ConversationMessage>) =>
    scope ? (
      <MessageRow
        message={row.message}
        scope={scope}
        renderBody={renderInvite}
        showHeader={row.showHeader}
        isHighlighted={false}
        isUnreadRecent={false}
        serverId={null}
        currentUserId={currentUserId}
        onView={setViewer}
        canManageMessages={false}
        canReact
        canManageReactions={false}
      />
    ) : null;
  const header = useMemo(
    () => (hasMore ? <LoadMoreBar loading={loading} onLoadMore={loadOlder} /> : lead),
    [hasMore, loading, loadOlder, lead],
  );
  const attributes = useMemo(() => ({ 'data-conversation-id': conversationId ?? '' }), [conversationId]);

  return (
    <div className="timeline conversation-timeline" role="region" aria-label={t('a11y.timeline')}>
      {messages.length > 0 && scope ? (
        <MessageList
          key={conversationId}
          handle={list}
          messages={messages}
          currentUserId={currentUserId}
          header={header}
          scrollerAttributes={attributes}
          renderRow={renderRow}
          onScroll={onScroll}
          onNewerUnseen={onNewerUnseen}
        />
      ) : (
        <div className="timeline-scroller" data-conversation-id={conversationId ?? undefined} tabIndex={-1}>
          {loading ? (
            <div className="timeline-load-more">
              <span className="timeline-chip">{t('common.loading')}</span>
            </div>
          ) : (
            lead
          )}
        </div>
      )}
      {showNewBar ? (
        <NewMessagesBar
          onClick={() => {
            setShowNewBar(false);
            list.current?.scrollToEnd();
          }}
        />
      ) : null}
      {conversationId ? <TypingLine channelId={conversationId} /> : null}
      <MediaViewer item={viewer} onClose={() => setViewer(null)} />
    </div>
  );
}
