// The home workspace's side column: the user's conversations newest first, with a search, a type
// filter, unread badges from the notification center, voice chips, the draft row of a person
// without a conversation yet and the entry to create a group.
import { useMemo, useRef, useState } from 'react';
import { useShallow } from 'zustand/react/shallow';
import type { ConversationSummary } from '../../api/types';
import { formatDateTime, useTranslation } from '../../i18n';
import { useAuthStore } from '../../stores/authStore';
import { useConversationStore } from '../../stores/conversationStore';
import { useConversationUnreadCount } from '../../stores/notificationStore';
import { useServerStore } from '../../stores/serverStore';
import { useVoiceStore } from '../../stores/voiceStore';
import { useWorkspaceStore, type DirectContact } from '../../stores/workspaceStore';
import { Avatar, Badge, IconButton, useRovingFocus } from '../ui';
import { normalizeStatus } from '../../presence/status';
import {
  conversationName,
  conversationTime,
  filterInbox,
  lastMessagePreview,
  otherMembers,
  personName,
  sharedServerLabel,
  sharedServersOf,
  type InboxFilter,
} from './contacts';
import { useHomeDialogs } from './homeDialogs';
import { HomeSearchInput } from './homeParts';

const FILTERS: readonly InboxFilter[] = ['all', 'direct', 'group'];
const ROW_TIME: Intl.DateTimeFormatOptions = { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' };

export function ConversationList() {
  const { t, locale } = useTranslation();
  const conversations = useConversationStore(useShallow((state) => Object.values(state.summaries)));
  const selectedId = useWorkspaceStore((state) => state.selectedConversationId);
  const draft = useWorkspaceStore((state) => state.selectedDirectContact);
  const selectConversation = useWorkspaceStore((state) => state.setSelectedConversationId);
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const rosters = useVoiceStore((state) => state.conversationParticipants);
  const openGroupDialog = useHomeDialogs((state) => state.openGroupDialog);
  const [query, setQuery] = useState('');
  const [filter, setFilter] = useState<InboxFilter>('all');

  // Re-filtered when the language changes too: the match is lower-cased in the current language.
  const shown = useMemo(
    () => filterInbox(conversations, filter, query, userId),
    // eslint-disable-next-line react-hooks/exhaustive-deps -- locale is read through the current language
    [conversations, filter, query, userId, locale],
  );
  const activeCount = conversations.filter((conversation) => (rosters[conversation.id]?.length ?? 0) > 0).length;
  const rowsRef = useRef<HTMLUListElement>(null);
  const onRowsKeyDown = useRovingFocus(rowsRef, { items: '.conversation-row' });
  const showDraft = draft !== null && !draft.directConversationId && selectedId === null;

  return (
    <nav className="conversation-list" aria-label={t('social.inbox.title')}>
      <header className="home-head">
        <div className="home-head__text">
          <span className="ui-kicker home-kicker">{t('social.inbox.kicker')}</span>
          <h2 className="home-head__title">{t('social.inbox.title')}</h2>
          <p className="home-head__subtitle">
            {conversations.length > 0
              ? t('social.inbox.subtitle', { count: conversations.length, activeCount })
              : t('social.inbox.emptySubtitle')}
          </p>
        </div>
        <IconButton
          label={t('social.actions.createGroup')}
          className="conversation-list__create"
          onClick={openGroupDialog}
        >
          <svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true">
            <path d="M12 5v14M5 12h14" stroke="currentColor" strokeWidth="2" strokeLinecap="round" fill="none" />
          </svg>
        </IconButton>
      </header>
      <div className="conversation-list__tools">
        <HomeSearchInput
          placeholder={t('social.inbox.searchPlaceholder')}
          label={t('social.inbox.searchAria')}
          value={query}
          onChange={setQuery}
        />
        <div className="home-filters" role="group" aria-label={t('social.inbox.title')}>
          {FILTERS.map((entry) => (
            <button
              key={entry}
              type="button"
              className={`home-filter${filter === entry ? ' is-active' : ''}`}
              aria-pressed={filter === entry}
              onClick={() => setFilter(entry)}
            >
              {t(`social.inbox.filter.${entry}`)}
            </button>
          ))}
        </div>
      </div>
      <ul ref={rowsRef} className="conversation-list__rows" onKeyDown={onRowsKeyDown}>
        {showDraft && draft ? <DraftRow draft={draft} /> : null}
        {shown.map((conversation) => (
          <li key={conversation.id}>
            <ConversationRow
              conversation={conversation}
              userId={userId}
              selected={conversation.id === selectedId}
              inVoice={rosters[conversation.id]?.length ?? 0}
              onSelect={() => selectConversation(conversation.id)}
            />
          </li>
        ))}
      </ul>
      {shown.length === 0 && !showDraft ? (
        <div className="empty-panel is-compact conversation-list__empty">
          <h3 className="empty-panel__title">
            {conversations.length === 0 ? t('social.inbox.noConversationsTitle') : t('social.inbox.noResultsTitle')}
          </h3>
          <p className="empty-panel__body">
            {conversations.length === 0 ? t('social.inbox.noConversationsBody') : t('social.inbox.noResultsBody')}
          </p>
        </div>
      ) : null}
    </nav>
  );
}

function DraftRow({ draft }: { draft: DirectContact }) {
  const { t } = useTranslation();
  const servers = useServerStore((state) => state.servers);
  const members = useServerStore((state) => state.members);
  const directory = useServerStore((state) => state.memberDirectory);
  const label = sharedServerLabel(sharedServersOf(draft.userId, servers, members, directory));
  const status = normalizeStatus(draft.status);
  return (
    <li>
      <button type="button" className="conversation-row is-active is-draft" aria-current="true">
        <Avatar name={personName(draft)} imageUrl={draft.avatarUrl} size={36} status={status} />
        <span className="conversation-row__text">
          <span className="conversation-row__top">
            <span className="conversation-row__name">{personName(draft)}</span>
          </span>
          <span className="conversation-row__meta">{t('social.inbox.newDirectMessage')}</span>
          <span className="conversation-row__preview">{label}</span>
        </span>
      </button>
    </li>
  );
}

interface RowProps {
  conversation: ConversationSummary;
  userId: string | null;
  selected: boolean;
  inVoice: number;
  onSelect(): void;
}

function ConversationRow({ conversation, userId, selected, inVoice, onSelect }: RowProps) {
  const { t } = useTranslation();
  const unread = useConversationUnreadCount(conversation.id);
  const name = conversationName(conversation, userId);
  const isGroup = conversation.type === 'group';
  const other = isGroup ? null : (otherMembers(conversation, userId)[0] ?? null);
  const status = other ? normalizeStatus(other.status) : null;
  return (
    <button
      type="button"
      className={`conversation-row${selected ? ' is-active' : ''}${unread > 0 ? ' is-unread' : ''}`}
      aria-current={selected ? 'true' : undefined}
      data-conversation-id={conversation.id}
      onClick={onSelect}
    >
      {isGroup ? (
        <Avatar name="G R" initialWords={2} size={36} shape="squircle" className="conversation-row__group-avatar" />
      ) : (
        <Avatar name={name} imageUrl={other?.avatarUrl} size={36} status={status} />
      )}
      <span className="conversation-row__text">
        <span className="conversation-row__top">
          <span className="conversation-row__name">{name}</span>
        </span>
        <span className="conversation-row__meta">
          <span className="conversation-row__type">
            {t(isGroup ? 'social.inbox.groupLabel' : 'social.inbox.directLabel')}
          </span>
          {inVoice > 0 ? (
            <span className="conversation-row__voice">{t('social.inbox.inVoiceCount', { count: inVoice })}</span>
          ) : null}
          <time className="conversation-row__time" dateTime={conversationTime(conversation)}>
            {formatDateTime(conversationTime(conversation), ROW_TIME)}
          </time>
        </span>
        <span className="conversation-row__preview">{lastMessagePreview(conversation.lastMessage)}</span>
      </span>
      {unread > 0 ? <Badge count={unread} className="conversation-row__badge" /> : null}
    </button>
  );
}
