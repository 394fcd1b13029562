// The home workspace's centre for one direct or group conversation, or for a draft to a person who
// has no conversation with the user yet: the header (who, what kind, voice and last-message chips),
// the message stream with its lead and summary, and the composer.
import { useEffect, useMemo, useRef, type ReactNode } from 'react';
import type { ConversationSummary } from '../../../api/types';
import { formatTime, useTranslation } from '../../../i18n';
import { describeApiError } from '../../../session/describeApiError';
import { useAuthStore } from '../../../stores/authStore';
import { useServerStore } from '../../../stores/serverStore';
import { conversationTime, useConversationStore } from '../../../stores/conversationStore';
import { useFriendsStore } from '../../../stores/friendsStore';
import { error as errorToast } from '../../../stores/toastStore';
import type { VoiceParticipant } from '../../../stores/voiceStore';
import { useVoiceStore } from '../../../stores/voiceStore';
import type { DirectContact } from '../../../stores/workspaceStore';
import { normalizeStatus } from '../../../presence/status';
import { sharedServerLabel, sharedServersOf } from '../contacts';
import { Avatar, useRovingFocus } from '../../ui';
import { TIMELINE_ROVING } from '../../chat/messageKeys';
import '../../chat/chat.css';
import './conversation.css';
import { ConversationCallActions } from './ConversationCall';
import { ConversationComposer } from './ConversationComposer';
import { openConversation } from './conversationActions';
import { composerPlaceholder, conversationTitle, otherMember } from './conversationModel';
import { ConversationTimeline } from './ConversationTimeline';
import { GroupActions } from './GroupActions';

export interface ConversationViewProps {
  /** The selected conversation, else the draft contact's conversation, else none. */
  conversationId: string | null;
  contact: DirectContact | null;
}

const NO_PARTICIPANTS: VoiceParticipant[] = [];
/** Groups show "GR": two words give the avatar its two initials. */
const GROUP_AVATAR = 'G R';
const CHIP_TIME: Intl.DateTimeFormatOptions = { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' };

/** Keeps the active conversation, its hub group and its messages in step with the selection. */
function useOpenConversation(conversationId: string | null) {
  useEffect(() => {
    let live = true;
    void openConversation(conversationId).then((outcome) => {
      if (live && outcome.status === 'failed')
        errorToast(describeApiError(outcome.error, 'social.conversationCenter.historyLoadFailed'));
    });
    return () => {
      live = false;
    };
  }, [conversationId]);
  // Leaving the home workspace closes the conversation (and leaves its hub group).
  useEffect(() => () => void openConversation(null), []);
}

export function ConversationView({ conversationId, contact }: ConversationViewProps) {
  const { t } = useTranslation();
  const currentUserId = useAuthStore((state) => state.user?.id ?? null);
  const conversation = useConversationStore((state) =>
    conversationId ? (state.summaries[conversationId] ?? null) : null,
  );
  const participants = useVoiceStore((state) =>
    conversationId ? (state.conversationParticipants[conversationId] ?? NO_PARTICIPANTS) : NO_PARTICIPANTS,
  );
  useOpenConversation(conversationId);

  const other = conversation?.type === 'direct' ? otherMember(conversation, currentUserId) : null;
  const person = other ?? (!conversation ? contact : null);
  const friendStatus = useFriendsStore((state) =>
    person ? (state.friends.find((friend) => friend.userId === person.userId)?.status ?? null) : null,
  );
  const status = person ? normalizeStatus(friendStatus ?? person.status) : null;

  const title = conversation
    ? conversationTitle(conversation, currentUserId, t)
    : contact
      ? contact.displayName || contact.username
      : t('social.conversationCenter.newConversation');
  const isGroup = conversation?.type === 'group';
  const kicker = t(isGroup ? 'social.conversationCenter.groupConversation' : 'social.conversationCenter.directMessage');
  const subtitle = isGroup
    ? t('social.conversationCenter.groupSubtitle', { count: conversation.members.length })
    : person?.username
      ? conversation
        ? t('social.conversationCenter.directSubtitle', { username: person.username })
        : t('social.conversationCenter.newSubtitle')
      : t('social.conversationCenter.defaultSubtitle');
  const placeholder = composerPlaceholder({ conversation, contact, currentUserId }, t);
  const lastAt = conversation?.lastMessageAt ? conversationTime(conversation) : null;

  const bodyRef = useRef<HTMLDivElement>(null);
  const onBodyKeyDown = useRovingFocus(bodyRef, TIMELINE_ROVING);
  const lead = (
    <ConversationLead
      conversation={conversation}
      contact={contact}
      title={title}
      isGroup={isGroup}
      person={person}
      participants={participants}
    />
  );

  return (
    <section className="channel-view conversation-view" aria-label={title}>
      <header className="conversation-header">
        <Avatar
          name={isGroup ? GROUP_AVATAR : title}
          initialWords={isGroup ? 2 : 1}
          shape={isGroup ? 'squircle' : 'circle'}
          imageUrl={isGroup ? null : (person?.avatarUrl ?? null)}
          size={40}
          status={status}
        />
        <div className="conversation-header__text">
          <span className="ui-kicker conversation-header__kicker">{kicker}</span>
          <h1 className="conversation-header__title">{title}</h1>
          <span className="conversation-header__subtitle">{subtitle}</span>
        </div>
        <div className="conversation-header__chips">
          {conversation ? (
            <span className="ui-tag conversation-chip">
              {t(isGroup ? 'social.conversationCenter.groupTypeChip' : 'social.conversationCenter.directTypeChip')}
            </span>
          ) : null}
          {participants.length > 0 ? (
            <span className="ui-tag conversation-chip is-voice">
              {t('social.inbox.inVoiceCount', { count: participants.length })}
            </span>
          ) : null}
          {lastAt ? (
            <span className="ui-tag conversation-chip">
              {t('social.friendsCenter.lastMessageAt', { date: formatTime(lastAt, CHIP_TIME) })}
            </span>
          ) : null}
        </div>
        {conversation ? (
          <div className="conversation-header__actions">
            <ConversationCallActions conversation={conversation} />
            <GroupActions conversation={conversation} currentUserId={currentUserId} />
          </div>
        ) : null}
      </header>
      <div className="conversation-view__body" ref={bodyRef} onKeyDown={onBodyKeyDown}>
        <ConversationTimeline conversationId={conversationId} lead={lead} />
        <ConversationComposer
          conversationId={conversationId}
          contact={conversationId ? null : contact}
          placeholder={placeholder}
        />
      </div>
    </section>
  );
}

interface LeadProps {
  conversation: ConversationSummary | null;
  contact: DirectContact | null;
  title: string;
  isGroup: boolean;
  person: { username: string; avatarUrl: string | null } | null;
  participants: VoiceParticipant[];
}

/** The start of the stream: who this is with, what kind of conversation, its members and voice. */
function ConversationLead({ conversation, contact, title, isGroup, person, participants }: LeadProps) {
  const { t } = useTranslation();
  const kind: 'group' | 'direct' | 'new' = isGroup ? 'group' : conversation ? 'direct' : 'new';
  const line: ReactNode[] = [];
  if (person?.username) line.push(`@${person.username}`);
  if (conversation && isGroup) line.push(t('common.membersCount', { count: conversation.members.length }));
  line.push(
    kind === 'new'
      ? t('social.conversationCenter.newLeadLabel')
      : kind === 'direct'
        ? t('social.conversationCenter.directLeadLabel')
        : t('social.conversationCenter.groupConversation'),
  );
  const members = useMemo(() => conversation?.members ?? [], [conversation]);
  const servers = useServerStore((state) => state.servers);
  const serverMembers = useServerStore((state) => state.members);
  const directory = useServerStore((state) => state.memberDirectory);
  const shared = useMemo(
    () =>
      !conversation && contact
        ? sharedServerLabel(sharedServersOf(contact.userId, servers, serverMembers, directory))
        : null,
    [conversation, contact, servers, serverMembers, directory],
  );
  if (!conversation && !contact) return null;
  return (
    <div className="conversation-lead">
      <Avatar
        name={isGroup ? GROUP_AVATAR : title}
        initialWords={isGroup ? 2 : 1}
        shape={isGroup ? 'squircle' : 'circle'}
        imageUrl={isGroup ? null : (person?.avatarUrl ?? null)}
        size={64}
      />
      <h2 className="conversation-lead__title">{title}</h2>
      <p className="conversation-lead__line">{line.join(' · ')}</p>
      <p className="conversation-lead__body">{t(`social.conversationCenter.lead.${kind}`)}</p>
      <div className="ui-card conversation-summary">
        <p className="conversation-summary__text">{t(`social.conversationCenter.summary.${kind}`)}</p>
        <div className="conversation-summary__note">
          <strong>{t('social.conversationCenter.safeChatLabel')}</strong>
          <span>{t('social.conversationCenter.safeChatBody')}</span>
        </div>
        {shared ? <p className="conversation-summary__shared">{shared}</p> : null}
        {members.length > 0 ? (
          <ul className="conversation-summary__members">
            {members.map((member) => (
              <li key={member.userId} className="ui-tag conversation-pill">
                {member.displayName || member.username}
                {member.isOwner ? t('social.conversationCenter.ownerSuffix') : ''}
              </li>
            ))}
          </ul>
        ) : null}
        {conversation ? (
          participants.length > 0 ? (
            <ul className="conversation-summary__voice">
              {participants.map((participant) => (
                <li key={participant.userId} className="ui-tag conversation-pill is-voice">
                  {participant.displayName}
                  {participant.isMuted ? t('social.conversationCenter.mutedSuffix') : ''}
                </li>
              ))}
            </ul>
          ) : (
            <p className="conversation-summary__voice-empty">{t('social.conversationCenter.noActiveVoice')}</p>
          )
        ) : null}
      </div>
    </div>
  );
}
