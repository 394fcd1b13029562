// The message stream of one direct or group conversation: the lead block (or the "load more"
// button) on top, the messages in runs with day dividers, and the typing line. It follows the end
// when the conversation or its number of messages changes, except right after an older page was put
// in front, when the message the user was looking at stays in place.
import { useCallback, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { ConversationMessage } from '../../../api/types';
import { useTranslation } from '../../../i18n';
import { describeApiError } from '../../../session/describeApiError';
import { useAuthStore } from '../../../stores/authStore';
import { useConversationStore } from '../../../stores/conversationStore';
import { error as errorToast } from '../../../stores/toastStore';
import { MediaViewer, type ViewerItem } from '../../chat/Attachments';
import { TypingLine } from '../../chat/ChannelView';
import { inviteCodeOf } from '../../../session/inviteLinks';
import type { MessageScope, TimelineMessage } from '../../chat/messageScope';
import { MessageRow } from '../../chat/MessageRow';
import { isAtBottom, layoutRows, scrollTopAfterPrepend, TOP_THRESHOLD_PX } from '../../chat/timelineModel';
import { DayDivider, LoadMoreBar, useStayAtEndOnResize } from '../../chat/timelineParts';
import { loadOlderConversationMessages } from './conversationActions';
import { InviteCard } from './InviteCard';

const EMPTY: ConversationMessage[] = [];
const NO_UNREAD: ReadonlySet<string> = new Set();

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
  const messages = useConversationStore((state) => (conversationId ? state.messages[conversationId] ?? EMPTY : EMPTY));
  const loading = useConversationStore((state) => (conversationId ? state.loading[conversationId] === true : false));
  const hasMore = useConversationStore((state) => (conversationId ? state.hasMore[conversationId] === true : false));
  const currentUserId = useAuthStore((state) => state.user?.id ?? null);
  const scroller = useRef<HTMLDivElement>(null);
  const saved = useRef<{ height: number; top: number; firstId: string | null } | null>(null);
  const atBottom = useRef(true);
  const list = useRef<HTMLDivElement>(null);
  const [viewer, setViewer] = useState<ViewerItem | null>(null);

  const scope = useMemo<MessageScope | null>(() => (conversationId ? { kind: 'conversation', conversationId } : null), [conversationId]);

  // Before the frame is painted: keep the place after an older page, else go to the end.
  const firstId = messages[0]?.id ?? null;
  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element) return;
    const pending = saved.current;
    if (pending) {
      if (firstId === pending.firstId) return;
      saved.current = null;
      element.scrollTop = scrollTopAfterPrepend(pending.top, pending.height, element.scrollHeight);
      return;
    }
    element.scrollTop = element.scrollHeight;
    atBottom.current = true;
  }, [conversationId, messages.length, firstId]);

  const hasList = messages.length > 0;
  useStayAtEndOnResize(scroller, list, () => atBottom.current && !saved.current, [conversationId, hasList]);

  const loadOlder = useCallback(() => {
    const element = scroller.current;
    if (!conversationId || !element || saved.current) return;
    const state = useConversationStore.getState();
    if (state.loading[conversationId] || !state.hasMore[conversationId] || !state.oldestId[conversationId]) return;
    saved.current = { top: element.scrollTop, height: element.scrollHeight, firstId: messages[0]?.id ?? null };
    loadOlderConversationMessages(conversationId).then(
      (added) => {
        if (!added) saved.current = null;
      },
      (failure) => {
        saved.current = null;
        errorToast(describeApiError(failure, 'social.conversationCenter.olderMessagesLoadFailed'));
      },
    );
  }, [conversationId, messages]);

  const onScroll = () => {
    const element = scroller.current;
    if (!element) return;
    atBottom.current = isAtBottom(element);
    if (element.scrollTop < TOP_THRESHOLD_PX && hasMore) loadOlder();
  };

  const rows = useMemo(() => layoutRows(messages, NO_UNREAD), [messages]);

  return (
    <div className="timeline conversation-timeline" role="region" aria-label={t('a11y.timeline')}>
      <div className="timeline-scroller" ref={scroller} onScroll={onScroll} data-conversation-id={conversationId ?? undefined} tabIndex={-1}>
        {hasMore ? (
          <LoadMoreBar loading={loading} onLoadMore={loadOlder} />
        ) : loading && messages.length === 0 ? (
          <div className="timeline-load-more">
            <span className="timeline-chip">{t('common.loading')}</span>
          </div>
        ) : (
          lead
        )}
        {rows.length > 0 && scope ? (
          <div className="timeline-list" ref={list} role="log" aria-live="off">
            {rows.map((row) => (
              <div key={row.message.id} className="timeline-item">
                {row.dayDivider ? <DayDivider iso={row.message.createdAt} /> : null}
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
              </div>
            ))}
          </div>
        ) : null}
      </div>
      {conversationId ? <TypingLine channelId={conversationId} /> : null}
      <MediaViewer item={viewer} onClose={() => setViewer(null)} />
    </div>
  );
}
