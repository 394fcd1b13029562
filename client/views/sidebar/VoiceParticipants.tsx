// The people in a voice or stage channel, drawn under its row: avatar, name, bot badge, and while
// the user is in that very channel their live state (speaking, muted, deafened, locally muted,
// screen share with a watch toggle).
import type { MemberRecord } from '../../api/types';
import { useTranslation } from '../../i18n';
import type { VoiceParticipant } from '../../stores/voiceStore';
import { Avatar } from '../ui/Avatar';

export interface VoiceRowPerson {
  participant: VoiceParticipant;
  member: MemberRecord | null;
}

export interface VoiceParticipantsProps {
  channelId: string;
  people: VoiceRowPerson[];
  /** The user is connected to this channel: live state is shown only then. */
  connected: boolean;
  selfId: string | null;
  selfAvatarUrl: string | null;
  selfDeafened: boolean;
  locallyMuted: readonly string[];
  watchedShareUserId: string | null;
  canDrag: (person: VoiceRowPerson) => boolean;
  onPointerDown: (event: React.PointerEvent, person: VoiceRowPerson) => void;
  onOpen: (event: React.SyntheticEvent<HTMLElement>, person: VoiceRowPerson) => void;
  onMenu: (event: React.MouseEvent, person: VoiceRowPerson) => void;
  onToggleWatch: (userId: string) => void;
}

export function VoiceParticipants({
  channelId,
  people,
  connected,
  selfId,
  selfAvatarUrl,
  selfDeafened,
  locallyMuted,
  watchedShareUserId,
  canDrag,
  onPointerDown,
  onOpen,
  onMenu,
  onToggleWatch,
}: VoiceParticipantsProps) {
  const { t } = useTranslation();
  if (people.length === 0) return null;
  return (
    // A group of people rather than a list: each entry is itself a button that opens the person.
    <div className="voice-participants" role="group" data-voice-channel={channelId}>
      {people.map((person) => {
        const { participant, member } = person;
        const isSelf = participant.userId === selfId;
        const localMute = locallyMuted.includes(participant.userId);
        const speaking = connected && participant.isSpeaking && !participant.isMuted && !localMute;
        const name = member?.nickname ?? participant.displayName ?? member?.displayName ?? participant.userId;
        const avatar = participant.avatarUrl ?? member?.avatarUrl ?? (isSelf ? selfAvatarUrl : null);
        const draggable = canDrag(person);
        const watching = watchedShareUserId === participant.userId;
        return (
          <div
            key={participant.userId}
            className={[
              'voice-participant',
              speaking ? 'is-speaking' : '',
              draggable ? 'is-draggable' : '',
              isSelf ? 'is-self' : '',
            ]
              .filter(Boolean)
              .join(' ')}
            data-user-id={participant.userId}
            title={draggable ? t('channelSidebar.voice.dragToMove') : undefined}
            tabIndex={member ? 0 : -1}
            role={member ? 'button' : undefined}
            onPointerDown={draggable ? (event) => onPointerDown(event, person) : undefined}
            onClick={(event) => {
              if (member) onOpen(event, person);
            }}
            onKeyDown={(event) => {
              if (member && (event.key === 'Enter' || event.key === ' ')) {
                event.preventDefault();
                onOpen(event, person);
              }
            }}
            onContextMenu={(event) => {
              event.preventDefault();
              if (member) onMenu(event, person);
            }}
          >
            <Avatar name={name} imageUrl={avatar} size={22} />
            <span className="voice-participant__name">{name}</span>
            {member?.isBot ? <span className="bot-badge">{t('common.botBadge')}</span> : null}
            {connected ? (
              <span className="voice-participant__icons">
                {member?.isMuted ? (
                  <span
                    className="voice-icon is-danger"
                    role="img"
                    aria-label={t('channelSidebar.voice.serverMuted')}
                    title={t('channelSidebar.voice.serverMuted')}
                  >
                    <MicOffIcon />
                  </span>
                ) : participant.isMuted ? (
                  <span
                    className="voice-icon"
                    role="img"
                    aria-label={t('channelSidebar.voice.micOff')}
                    title={t('channelSidebar.voice.micOff')}
                  >
                    <MicOffIcon />
                  </span>
                ) : null}
                {isSelf && selfDeafened ? (
                  <span
                    className="voice-icon"
                    role="img"
                    aria-label={t('channelSidebar.voice.selfDeafened')}
                    title={t('channelSidebar.voice.selfDeafened')}
                  >
                    <HeadphonesOffIcon />
                  </span>
                ) : null}
                {localMute ? (
                  <span
                    className="voice-icon"
                    role="img"
                    aria-label={t('channelSidebar.voice.localMutedTitle')}
                    title={t('channelSidebar.voice.localMutedTitle')}
                  >
                    <SpeakerOffIcon />
                  </span>
                ) : null}
                {participant.isScreenSharing ? (
                  <button
                    type="button"
                    className={`live-badge${watching ? ' is-watching' : ''}`}
                    title={t(watching ? 'channelSidebar.voice.streamClose' : 'channelSidebar.voice.streamOpen')}
                    aria-pressed={watching}
                    onPointerDown={(event) => event.stopPropagation()}
                    onClick={(event) => {
                      event.stopPropagation();
                      onToggleWatch(participant.userId);
                    }}
                  >
                    {t('channelSidebar.voice.liveBadge')}
                  </button>
                ) : null}
              </span>
            ) : null}
          </div>
        );
      })}
    </div>
  );
}

function MicOffIcon() {
  return (
    <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" aria-hidden="true">
      <path d="M9 9v2a3 3 0 0 0 5.1 2.1M15 10V5a3 3 0 0 0-5.8-1" />
      <path d="M19 11a7 7 0 0 1-1.2 3.9M5 11a7 7 0 0 0 11 5.7M12 18v3" />
      <path d="M3 3l18 18" />
    </svg>
  );
}

function HeadphonesOffIcon() {
  return (
    <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" aria-hidden="true">
      <path d="M4 15v-3a8 8 0 0 1 13.7-5.6M20 12v3" />
      <rect x="3" y="15" width="4" height="6" rx="1.5" />
      <rect x="17" y="15" width="4" height="6" rx="1.5" />
      <path d="M3 3l18 18" />
    </svg>
  );
}

function SpeakerOffIcon() {
  return (
    <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" aria-hidden="true">
      <path d="M11 5 6 9H3v6h3l5 4z" />
      <path d="M22 9l-6 6M16 9l6 6" />
    </svg>
  );
}
