// The voice channel view in the centre panel: the channel's header with the speaking count and the
// live chip, the participant cards while the user is in this channel (speaking, locally muted, mic
// off, ready), and the join button or the controls card. When the last join of this channel could
// not reach the media server, a notice says so instead of leaving the user at a dead end.
import { lazy, Suspense } from 'react';
import { useShallow } from 'zustand/react/shallow';
import type { ChannelRecord } from '../../api/types';
import { useTranslation } from '../../i18n';
import { useAuthStore } from '../../stores/authStore';
import { usePreferencesStore } from '../../stores/preferencesStore';
import { useServerStore } from '../../stores/serverStore';
import { useVoiceStore, type VoiceParticipant } from '../../stores/voiceStore';
import { joinVoiceChannel } from '../../voice/controller';
import { setCameraActive } from '../../voice/screenShare';
import { useJoinProblemStore } from '../../voice/joinProblem';
import { joinGame } from '../../game/gameHub';
import { useGameStore } from '../../game/gameStore';
import { GameView } from './GameView';
import { VideoTrack } from './VideoTrack';
import { PersonAvatar, RoomTitle } from './RoomParts';
import { CARD_TEXT, cardState } from './voiceViewModel';
import './voice.css';

// Its own chunk, loaded when the user first stands in a voice channel.
const SoundboardPanel = lazy(() => import('./SoundboardPanel'));

export interface VoiceChannelViewProps {
  channel: Pick<ChannelRecord, 'id' | 'name' | 'topic' | 'serverId' | 'type'>;
  focusText: string;
  onLeave: () => void;
}

const NO_IDS: readonly string[] = [];

export function VoiceChannelView({ channel, focusText, onLeave }: VoiceChannelViewProps) {
  const { t } = useTranslation();
  const liveHere = useVoiceStore((s) => s.activeScope === 'channel' && s.activeChannelId === channel.id);
  const connecting = useVoiceStore((s) => s.connecting);
  const participants = useVoiceStore((s) => s.participants);
  const locallyMuted = usePreferencesStore((s) => s.localMutedUsersByServer[channel.serverId] ?? NO_IDS);
  const inGame = useGameStore((s) => s.activeChannelId === channel.id);
  const camera = useVoiceStore(
    useShallow((s) => ({ allowed: s.canPublishMicrophone, on: s.localCameraEnabled, starting: s.cameraStarting })),
  );
  const problem = useJoinProblemStore((s) =>
    s.problem?.scope === 'channel' && s.problem.roomId === channel.id ? s.problem : null,
  );
  const speakingCount = liveHere ? participants.filter((p) => p.isSpeaking && !p.isMuted).length : 0;
  const topic = channel.topic?.trim() || focusText;
  const chip = connecting
    ? 'voice.view.chipConnecting'
    : liveHere
      ? 'voice.view.chipConnected'
      : 'voice.view.chipReady';

  return (
    <section
      className={`voice-view${liveHere ? ' is-live' : ''}`}
      data-channel-id={channel.id}
      aria-label={channel.name}
    >
      <header className="voice-view__header">
        <RoomTitle kicker={t('voice.view.kicker')} channel={channel}>
          <p className="voice-view__topic">{topic}</p>
        </RoomTitle>
        <div className="voice-view__actions">
          {speakingCount > 0 ? (
            <span className="ui-tag voice-view__speaking">
              {t('voice.view.speakingCount', { count: speakingCount })}
            </span>
          ) : null}
          <span className={`ui-tag voice-view__stage-chip${liveHere ? ' is-live' : ''}`}>
            {t(liveHere ? 'voice.view.liveChip' : 'voice.view.idleChip')}
          </span>
          {liveHere ? (
            <button
              type="button"
              className="ui-button ui-button--danger ui-button--small voice-view__leave"
              onClick={onLeave}
            >
              {t('voice.view.leave')}
            </button>
          ) : null}
        </div>
      </header>

      <div className="voice-view__body">
        {inGame ? (
          <GameView />
        ) : (
          <div className="voice-view__main">
            <div className="voice-view__section-head">
              <div>
                <h2 className="voice-view__section-title">{t('voice.view.participantsTitle')}</h2>
                <p className="voice-view__section-body">
                  {liveHere
                    ? t('voice.view.participantsConnected', { count: participants.length })
                    : t('voice.view.participantsPending')}
                </p>
              </div>
              <span
                className={`ui-tag voice-view__state-chip${connecting ? ' is-connecting' : liveHere ? ' is-connected' : ''}`}
              >
                {t(chip)}
              </span>
            </div>

            {problem && !liveHere && !connecting ? (
              <div className="voice-view__notice" role="alert">
                <strong>{t('voice.view.mediaUnreachableTitle')}</strong>
                <p>{t('voice.view.mediaUnreachableBody', { url: problem.url })}</p>
              </div>
            ) : null}

            {liveHere && participants.length > 0 ? (
              <ul className="voice-view__grid">
                {participants.map((participant) => (
                  <ParticipantCard
                    key={participant.userId}
                    participant={participant}
                    serverId={channel.serverId}
                    locallyMuted={locallyMuted.includes(participant.userId)}
                  />
                ))}
              </ul>
            ) : (
              <div className="voice-view__empty">
                <span className="ui-kicker">{t('voice.view.emptyKicker')}</span>
                <h3>{t(liveHere ? 'voice.view.emptyAlone' : 'voice.view.emptyReady')}</h3>
                <p>{t(liveHere ? 'voice.view.emptyJoined' : 'voice.view.emptyIdle')}</p>
              </div>
            )}
          </div>
        )}

        <aside className="voice-view__controls">
          {liveHere && !inGame ? (
            <div className="voice-view__game-entry">
              {/* A failure is already reported by the game's own toast. */}
              <button
                type="button"
                className="ui-button ui-button--primary voice-view__game-join"
                onClick={() => void joinGame(channel.id, false).catch(() => undefined)}
              >
                {t('game.snake.join')}
              </button>
              <button
                type="button"
                className="ui-button ui-button--secondary voice-view__game-spectate"
                onClick={() => void joinGame(channel.id, true).catch(() => undefined)}
              >
                {t('game.snake.spectate')}
              </button>
            </div>
          ) : null}
          {liveHere && camera.allowed ? (
            <button
              type="button"
              className={`ui-button ui-button--secondary voice-view__camera${camera.on ? ' is-active' : ''}`}
              aria-pressed={camera.on}
              disabled={camera.starting}
              onClick={() => void setCameraActive(!camera.on)}
            >
              {t(camera.on ? 'voice.view.camera.off' : 'voice.view.camera.on')}
            </button>
          ) : null}
          {liveHere ? (
            <div className="voice-view__card">
              <span className="ui-kicker">{t('voice.view.controlsKicker')}</span>
              <h3>{t('voice.view.controlsTitle')}</h3>
              <p>{t('voice.view.controlsBody')}</p>
            </div>
          ) : (
            <button
              type="button"
              className="ui-button ui-button--primary voice-view__join"
              disabled={connecting}
              onClick={() => void joinVoiceChannel(channel.id)}
            >
              {t(connecting ? 'voice.view.joining' : 'voice.view.join')}
            </button>
          )}
          {liveHere ? (
            <Suspense fallback={null}>
              <SoundboardPanel channelId={channel.id} serverId={channel.serverId} />
            </Suspense>
          ) : null}
        </aside>
      </div>
    </section>
  );
}

function ParticipantCard({
  participant,
  serverId,
  locallyMuted,
}: {
  participant: VoiceParticipant;
  serverId: string;
  locallyMuted: boolean;
}) {
  const { t } = useTranslation();
  const me = useAuthStore(useShallow((s) => ({ id: s.user?.id ?? null, avatarUrl: s.user?.avatarUrl ?? null })));
  const memberAvatar = useServerStore(
    (s) => s.members[serverId]?.find((m) => m.userId === participant.userId)?.avatarUrl ?? null,
  );
  const cameraTrack = useVoiceStore(
    (s) => s.cameraTracks.find((entry) => entry.userId === participant.userId)?.videoTrack ?? null,
  );
  const isSelf = participant.userId === me.id;
  const state = cardState(participant, !isSelf && locallyMuted);
  const avatar = participant.avatarUrl ?? memberAvatar ?? (isSelf ? me.avatarUrl : null);
  return (
    <li
      className={`voice-card is-${state}${state === 'speaking' ? ' is-speaking' : ''}`}
      data-user-id={participant.userId}
      data-state={state}
    >
      {cameraTrack ? (
        <VideoTrack track={cameraTrack} muted={isSelf} className="voice-card__camera" />
      ) : (
        <PersonAvatar
          userId={participant.userId}
          displayName={participant.displayName}
          avatarUrl={avatar}
          className="voice-card__avatar"
        />
      )}
      <span className="voice-card__name">{participant.displayName}</span>
      {participant.isScreenSharing ? (
        <span className="voice-card__badge" title={t('voice.view.activity.sharing')}>
          {t('voice.view.activity.sharing')}
        </span>
      ) : null}
      {cameraTrack ? <span className="voice-card__badge is-camera">{t('voice.view.activity.camera')}</span> : null}
      <span className="voice-card__state">{t(CARD_TEXT[state].state)}</span>
      <span className="voice-card__note">{t(CARD_TEXT[state].note)}</span>
    </li>
  );
}
