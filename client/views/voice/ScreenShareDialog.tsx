// The screen-share settings dialog: where the user streams to, what the stream shows and sends,
// the picture profile and system audio, and starting, changing or ending the stream.
import { useEffect, useRef } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { useTranslation } from '../../i18n';
import { useServerStore } from '../../stores/serverStore';
import { useVoiceStore } from '../../stores/voiceStore';
import {
  chooseScreenSharePreferences,
  isScreenShareSupported,
  restartScreenShare,
  SCREEN_SHARE_FRAME_RATES,
  SCREEN_SHARE_RESOLUTIONS,
  startScreenShare,
  stopScreenShare,
  systemAudioAvailable,
} from '../../voice/screenShare';
import { Button } from '../ui/Button';
import { Dialog } from '../ui/Dialog';
import { RadioButton } from '../ui/RadioButton';
import { useScreenShareDialog } from './screenShareDialogState';

const RESOLUTION_NOTE = {
  '720p': 'screenShare.modal.resolution.720.note',
  '900p': 'screenShare.modal.resolution.900.note',
  '1080p': 'screenShare.modal.resolution.1080.note',
} as const;

/** The audio line of the status card. */
export function audioLineKey(live: boolean, hasAudioTrack: boolean, audioRequested: boolean): string {
  if (live && hasAudioTrack) return 'screenShare.modal.audioLiveActive';
  if (live) return audioRequested ? 'screenShare.modal.audioRequestedMissing' : 'screenShare.modal.audioOff';
  return audioRequested ? 'screenShare.modal.audioWillRequest' : 'screenShare.modal.audioVideoOnly';
}

export function ScreenShareDialog() {
  const open = useScreenShareDialog((s) => s.open);
  const setOpen = useScreenShareDialog((s) => s.setOpen);
  if (!open) return null;
  return <ScreenShareDialogBody onClose={() => setOpen(false)} />;
}

function ScreenShareDialogBody({ onClose }: { onClose: () => void }) {
  const { t } = useTranslation();
  const voice = useVoiceStore(
    useShallow((s) => ({
      channelId: s.activeScope === 'channel' ? s.activeChannelId : null,
      canShare: s.canShareScreen,
      starting: s.screenShareStarting,
      preferences: s.screenSharePreferences,
      localShare: s.screenShares.find((entry) => entry.isLocal) ?? null,
    })),
  );
  const shownServerId = useServerStore((s) => s.activeServerId);
  const channel = useServerStore((s) =>
    voice.channelId
      ? (Object.values(s.channels)
          .flatMap((list) => list ?? [])
          .find((c) => c.id === voice.channelId) ?? null)
      : null,
  );
  const inShownServer = channel !== null && channel.serverId === shownServerId;
  const live = voice.localShare !== null;
  const desktop = !systemAudioAvailable();
  const audioRequested = voice.preferences.includeAudio && !desktop;

  // A start from this dialog closes it once the share is live.
  const startedHere = useRef(false);
  useEffect(() => {
    if (startedHere.current && live) onClose();
  }, [live, onClose]);

  const canStart = voice.channelId !== null && isScreenShareSupported() && voice.canShare && !voice.starting;
  const profile = `${voice.preferences.resolution} • ${voice.preferences.frameRate} FPS`;
  let visibility: string;
  if (live) visibility = t('screenShare.modal.streamVisible', { value: voice.localShare?.surfaceLabel ?? '' });
  else visibility = t(inShownServer ? 'screenShare.modal.streamSwitchesView' : 'screenShare.modal.streamVoiceOnly');

  return (
    <Dialog
      open
      onClose={onClose}
      className="share-dialog"
      size="l"
      kicker={t('screenShare.modal.kicker')}
      title={t('screenShare.modal.title')}
      description={t('screenShare.modal.body')}
      footer={
        <>
          <Button onClick={onClose}>{t('common.close')}</Button>
          {live ? (
            <>
              <Button disabled={voice.starting} onClick={() => void restartScreenShare()}>
                {t('screenShare.modal.changeSource')}
              </Button>
              <Button variant="danger" disabled={voice.starting} onClick={() => void stopScreenShare()}>
                {t('screenShare.modal.end')}
              </Button>
            </>
          ) : (
            <Button
              variant="primary"
              disabled={!canStart}
              onClick={() => {
                startedHere.current = true;
                void startScreenShare();
              }}
            >
              {t(voice.starting ? 'screenShare.modal.starting' : 'screenShare.modal.start')}
            </Button>
          )}
        </>
      }
    >
      <section className="share-dialog__section">
        <div className="share-dialog__section-head">
          <h3>{t('screenShare.modal.statusTitle')}</h3>
          <span className={`ui-tag share-dialog__chip${live ? ' is-live' : ''}`}>
            {t(live ? 'screenShare.modal.statusLive' : 'screenShare.modal.statusReady')}
          </span>
        </div>
        <p className="share-dialog__line">
          {inShownServer && channel
            ? t('screenShare.modal.connectedTo', { name: channel.name })
            : t('screenShare.modal.noChannel')}
        </p>
        {voice.channelId !== null && !voice.canShare ? (
          <p className="share-dialog__line is-warning">{t('screenShare.modal.noPermission')}</p>
        ) : null}
        <div className="share-dialog__card" data-live={live}>
          <strong>{voice.localShare?.label ?? t('screenShare.modal.streamOff')}</strong>
          <p>{visibility}</p>
          <p>{t('screenShare.modal.selectedProfile', { value: profile })}</p>
          <p>{t(audioLineKey(live, voice.localShare?.audioTrack != null, audioRequested))}</p>
          {desktop ? <p className="share-dialog__note">{t('screenShare.modal.desktopWholeScreen')}</p> : null}
        </div>
      </section>

      <section className="share-dialog__section">
        <h3>{t('screenShare.modal.videoTitle')}</h3>
        <p className="share-dialog__line">{t('screenShare.modal.videoBody')}</p>
        <div className="share-dialog__choices" role="radiogroup" aria-label={t('screenShare.modal.videoTitle')}>
          {SCREEN_SHARE_RESOLUTIONS.map((resolution) => (
            <RadioButton
              key={resolution}
              className="share-dialog__choice"
              checked={voice.preferences.resolution === resolution}
              data-resolution={resolution}
              onClick={() => void chooseScreenSharePreferences({ resolution })}
            >
              <strong>{resolution}</strong>
              <span>{t(RESOLUTION_NOTE[resolution])}</span>
            </RadioButton>
          ))}
        </div>
        <div className="share-dialog__choices" role="radiogroup" aria-label="FPS">
          {SCREEN_SHARE_FRAME_RATES.map((frameRate) => (
            <RadioButton
              key={frameRate}
              className="share-dialog__choice"
              checked={voice.preferences.frameRate === frameRate}
              data-frame-rate={frameRate}
              onClick={() => void chooseScreenSharePreferences({ frameRate })}
            >
              <strong>{frameRate} FPS</strong>
              <span>
                {t(frameRate === 60 ? 'screenShare.modal.frameRate.60.note' : 'screenShare.modal.frameRate.30.note')}
              </span>
            </RadioButton>
          ))}
        </div>
        <label className={`share-dialog__audio${desktop ? ' is-disabled' : ''}`}>
          <input
            type="checkbox"
            checked={audioRequested}
            disabled={desktop}
            onChange={(event) => void chooseScreenSharePreferences({ includeAudio: event.currentTarget.checked })}
          />
          <span>
            <strong>{t('screenShare.modal.systemAudioTitle')}</strong>
            <span>{t(desktop ? 'screenShare.modal.desktopNoAudio' : 'screenShare.modal.systemAudioBody')}</span>
          </span>
        </label>
      </section>
    </Dialog>
  );
}
