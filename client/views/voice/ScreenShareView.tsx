// The stream view in the centre panel: the shown share's video with its header (who is live, what
// is shared, in which channel), a focus toggle, the people and live chips, and the stream controls.
import { useState } from 'react';
import type { ChannelRecord } from '../../api/types';
import { useTranslation } from '../../i18n';
import { usePreferencesStore } from '../../stores/preferencesStore';
import { useVoiceStore } from '../../stores/voiceStore';
import { stopScreenShare } from '../../voice/screenShare';
import { useScreenShareDialog } from './screenShareDialogState';
import { VideoTrack } from './VideoTrack';
import './voice.css';

export interface ScreenShareViewProps {
  channel: Pick<ChannelRecord, 'id' | 'name' | 'serverId'>;
  onLeave: () => void;
}

export function ScreenShareView({ channel, onLeave }: ScreenShareViewProps) {
  const { t } = useTranslation();
  const share = useVoiceStore(
    (s) => s.screenShares.find((entry) => entry.userId === s.activeScreenShareUserId) ?? null,
  );
  const people = useVoiceStore((s) => s.participants.length);
  const locallyMuted = usePreferencesStore((s) =>
    share ? (s.localMutedUsersByServer[channel.serverId] ?? []).includes(share.userId) : false,
  );
  const [focused, setFocused] = useState(false);
  if (!share) return null;
  const clearShown = () => useVoiceStore.getState().setActiveScreenShare(null);
  const toggleFocus = () => setFocused((value) => !value);
  let hint: string | null = null;
  if (share.isLocal) hint = t('voice.screenShareView.localControlsHint');
  else if (share.audioTrack)
    hint = t(locallyMuted ? 'voice.screenShareView.remoteAudioMuted' : 'voice.screenShareView.remoteAudioPlaying');

  return (
    <section
      className={`stream-view${focused ? ' is-focused' : ''}`}
      data-user-id={share.userId}
      data-local={share.isLocal}
    >
      <header className="stream-view__header">
        <div className="stream-view__title">
          <span className="ui-kicker">{t('voice.screenShareView.liveKicker')}</span>
          <h1>
            {share.isLocal
              ? t('voice.screenShareView.localTitle')
              : t('voice.screenShareView.remoteTitle', { name: share.displayName })}
          </h1>
          <p className="stream-view__subtitle">
            {share.surfaceLabel} · {channel.name}
          </p>
        </div>
        <div className="stream-view__actions">
          <button
            type="button"
            className="ui-button ui-button--secondary ui-button--small stream-view__focus"
            onClick={toggleFocus}
          >
            {t(focused ? 'voice.screenShareView.fullscreenOff' : 'voice.screenShareView.fullscreenOn')}
          </button>
          <span className="ui-tag stream-view__people">{t('voice.screenShareView.peopleChip', { count: people })}</span>
          <span className="ui-tag stream-view__live">{t('voice.screenShareView.liveChip')}</span>
          {share.isLocal ? null : (
            <button
              type="button"
              className="ui-button ui-button--ghost ui-button--small stream-view__back"
              onClick={clearShown}
            >
              {t('voice.screenShareView.returnChat')}
            </button>
          )}
        </div>
      </header>

      <div className="stream-view__stage">
        {share.videoTrack ? (
          <VideoTrack
            key={share.userId}
            track={share.videoTrack}
            muted={share.isLocal}
            className="stream-view__video"
            onDoubleClick={toggleFocus}
          />
        ) : (
          <div className="stream-view__waiting">
            <span className="ui-kicker">{t('voice.screenShareView.waitingKicker')}</span>
            <h2>{t('voice.screenShareView.waitingTitle')}</h2>
            <p>{t('voice.screenShareView.waitingBody')}</p>
          </div>
        )}
      </div>

      <footer className="stream-view__controls">
        {share.isLocal ? (
          <>
            <button
              type="button"
              className="ui-button ui-button--secondary stream-view__settings"
              onClick={() => useScreenShareDialog.getState().setOpen(true)}
            >
              {t('voice.screenShareView.settings')}
            </button>
            <button
              type="button"
              className="ui-button ui-button--danger stream-view__stop"
              onClick={() => void stopScreenShare()}
            >
              {t('voice.screenShareView.stop')}
            </button>
          </>
        ) : (
          <button
            type="button"
            className="ui-button ui-button--secondary stream-view__leave-stream"
            onClick={clearShown}
          >
            {t('voice.screenShareView.leaveStream')}
          </button>
        )}
        <button type="button" className="ui-button ui-button--danger stream-view__leave-channel" onClick={onLeave}>
          {t('voice.screenShareView.leaveChannel')}
        </button>
        {hint ? <p className="stream-view__hint">{hint}</p> : null}
      </footer>
    </section>
  );
}
