// The voice part of the user panel: where the user is in voice, the voice connection badge and
// the microphone, deafen and leave buttons.
import { useShallow } from 'zustand/react/shallow';
import { useTranslation } from '../../i18n';
import { useConversationStore } from '../../stores/conversationStore';
import { useServerStore } from '../../stores/serverStore';
import { useVoiceStore } from '../../stores/voiceStore';
import { leaveActiveVoiceSession, toggleDeafen, toggleMute } from '../../voice/controller';
import { stopScreenShare } from '../../voice/screenShare';
import { ScreenShareDialog } from './ScreenShareDialog';
import { useScreenShareDialog } from './screenShareDialogState';
import { voiceLocation, voiceSignal } from './voiceViewModel';
import './voice.css';

const SIGNAL_BAR_HEIGHTS = [5, 8, 11, 14] as const;

/** The user's voice location for the panel, or null (no session, or a stage room). */
export function useVoiceLocation(): string | null {
  const { t } = useTranslation();
  const session = useVoiceStore(
    useShallow((s) => ({
      activeScope: s.activeScope,
      activeChannelId: s.activeChannelId,
      activeConversationId: s.activeConversationId,
    })),
  );
  const servers = useServerStore((s) => s.servers);
  const channels = useServerStore((s) => s.channels);
  const conversations = useConversationStore((s) => s.summaries);
  return voiceLocation({
    ...session,
    servers,
    channels,
    conversations,
    voiceChatLabel: t('channelSidebar.userPanel.voice.voiceChat'),
  });
}

export function VoiceSignalBadge() {
  const { t } = useTranslation();
  const state = useVoiceStore(
    useShallow((s) => ({
      live:
        (s.activeScope === 'channel' && s.activeChannelId !== null) ||
        (s.activeScope === 'conversation' && s.activeConversationId !== null),
      connecting: s.connecting,
      quality: s.connectionQuality,
      conversation: s.activeScope === 'conversation',
    })),
  );
  const signal = voiceSignal(state);
  const tooltip = `${t(signal.prefixKey)} • ${t(signal.stateKey)}`;
  return (
    <span
      className={`signal-badge is-voice is-${signal.variant}${signal.variant === 'offline' ? ' is-offline' : ''}`}
      role="img"
      aria-label={tooltip}
      title={tooltip}
      data-bars={signal.bars}
    >
      {SIGNAL_BAR_HEIGHTS.map((height, index) => (
        <span key={height} className={`signal-badge__bar${index < signal.bars ? ' is-lit' : ''}`} style={{ height }} />
      ))}
    </span>
  );
}

export function MicrophoneIcon({ off }: { off: boolean }) {
  return (
    <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" aria-hidden="true">
      <rect x="9" y="3" width="6" height="11" rx="3" />
      <path d="M5 11a7 7 0 0 0 14 0M12 18v3" />
      {off ? <path d="M4 4l16 16" /> : null}
    </svg>
  );
}

function HeadphonesIcon({ off }: { off: boolean }) {
  return (
    <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" aria-hidden="true">
      <path d="M4 15v-3a8 8 0 0 1 16 0v3" />
      <rect x="3" y="14" width="4" height="6" rx="1.5" />
      <rect x="17" y="14" width="4" height="6" rx="1.5" />
      {off ? <path d="M4 4l16 16" /> : null}
    </svg>
  );
}

function LeaveIcon() {
  return (
    <svg
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth="2"
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
    >
      <path d="M2 14.5c5.5-5.5 14.5-5.5 20 0l-2.6 3.2-3.9-1.6v-3.2a11.5 11.5 0 0 0-7 0v3.2l-3.9 1.6z" />
    </svg>
  );
}

function ScreenIcon() {
  return (
    <svg
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth="2"
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
    >
      <rect x="3" y="4" width="18" height="12" rx="2" />
      <path d="M8 20h8M12 16v4" />
    </svg>
  );
}

function StopIcon() {
  return (
    <svg viewBox="0 0 24 24" fill="currentColor" aria-hidden="true">
      <rect x="6" y="6" width="12" height="12" rx="2" />
    </svg>
  );
}

/** Microphone, deafen, leave and (in a channel) screen share: shown while the user has a voice location. */
export function UserVoiceControls() {
  const { t } = useTranslation();
  const location = useVoiceLocation();
  const muted = useVoiceStore((s) => s.isMuted);
  const deafened = useVoiceStore((s) => s.isDeafened);
  const share = useVoiceStore(
    useShallow((s) => ({
      inChannel: s.activeScope === 'channel' && s.activeChannelId !== null,
      sharing: s.screenShares.some((entry) => entry.isLocal),
      allowed: s.canShareScreen,
    })),
  );
  if (!location) return null;
  const shareTitle = t(
    share.sharing
      ? 'channelSidebar.userPanel.voice.shareSettings'
      : share.allowed
        ? 'channelSidebar.userPanel.voice.shareStart'
        : 'channelSidebar.userPanel.voice.shareNotAllowed',
  );
  const micLabel = t(muted ? 'channelSidebar.userPanel.voice.unmute' : 'channelSidebar.userPanel.voice.mute');
  const deafenLabel = t(deafened ? 'channelSidebar.userPanel.voice.undeafen' : 'channelSidebar.userPanel.voice.deafen');
  const leaveLabel = t('channelSidebar.userPanel.voice.leave');
  return (
    <div className="user-voice">
      <button
        type="button"
        className={`user-voice__button is-mic${muted ? ' is-active' : ''}`}
        title={micLabel}
        aria-label={micLabel}
        aria-pressed={muted}
        onClick={() => void toggleMute()}
      >
        <MicrophoneIcon off={muted} />
      </button>
      <button
        type="button"
        className={`user-voice__button is-deafen${deafened ? ' is-active' : ''}`}
        title={deafenLabel}
        aria-label={deafenLabel}
        aria-pressed={deafened}
        onClick={() => void toggleDeafen()}
      >
        <HeadphonesIcon off={deafened} />
      </button>
      <button
        type="button"
        className="user-voice__button is-leave"
        title={leaveLabel}
        aria-label={leaveLabel}
        onClick={() => void leaveActiveVoiceSession()}
      >
        <LeaveIcon />
      </button>
      {share.inChannel ? (
        <button
          type="button"
          className={`user-voice__button is-share${share.sharing ? ' is-live' : ''}`}
          title={shareTitle}
          aria-label={t('channelSidebar.userPanel.voice.share')}
          disabled={!share.sharing && !share.allowed}
          onClick={() => useScreenShareDialog.getState().setOpen(true)}
        >
          <ScreenIcon />
        </button>
      ) : null}
      {share.sharing ? (
        <button
          type="button"
          className="user-voice__button is-share-stop"
          title={t('channelSidebar.userPanel.voice.shareStop')}
          aria-label={t('channelSidebar.userPanel.voice.shareStop')}
          onClick={() => void stopScreenShare()}
        >
          <StopIcon />
        </button>
      ) : null}
      <ScreenShareDialog />
    </div>
  );
}
