// The signed-in user's panel under the side column: avatar with the own shown presence, name,
// the hub latency badge, the presence button with its menu, and the account actions. The voice
// controls are a separate view handed in through the `voiceControls` slot.
import type { ReactNode } from 'react';
import { useTranslation, type TranslationParams } from '../../i18n';
import { useOwnShownStatus } from '../../presence';
import { useAuthStore } from '../../stores/authStore';
import { useConnectionStore, type ConnectionStatus } from '../../stores/connectionStore';
import { useProfileStore } from '../../stores/profileStore';
import { useServerStore } from '../../stores/serverStore';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import { useShellPanels } from '../shell/shellPanels';
import { Avatar } from '../ui/Avatar';
import { UserVoiceControls, useVoiceLocation, VoiceSignalBadge } from '../voice/UserVoiceControls';
import { PresenceMenuButton } from './PresenceMenu';

export const SIGNAL_BAR_HEIGHTS = [5, 8, 11, 14] as const;

export interface LatencySignal {
  /** Lit bars, 0 to 4. */
  bars: number;
  offline: boolean;
  tooltip: string;
}

/** The hub latency badge: bars and tooltip from the connection status and the measured latency. */
export function latencySignal(
  status: ConnectionStatus,
  latencyMs: number | null,
  t: (key: string, params?: TranslationParams) => string,
): LatencySignal {
  if (status === 'disconnected' || status === 'error')
    return { bars: 0, offline: true, tooltip: t('channelSidebar.userPanel.pingOffline') };
  if (status === 'connecting')
    return { bars: 0, offline: false, tooltip: t('channelSidebar.userPanel.pingConnecting') };
  if (latencyMs === null) return { bars: 3, offline: false, tooltip: t('channelSidebar.userPanel.ping') };
  const bars = latencyMs <= 80 ? 4 : latencyMs <= 140 ? 3 : latencyMs <= 220 ? 2 : 1;
  return { bars, offline: false, tooltip: t('channelSidebar.userPanel.pingMs', { ms: latencyMs }) };
}

export interface UserPanelProps {
  /** Replaces the presence button and its menu. */
  presenceControl?: ReactNode;
  /** Microphone, deafen and leave buttons while in a voice session. */
  voiceControls?: ReactNode;
  /** Opens user settings on a tab (by default through the shell's settings request). */
  onOpenUserSettings?: (tab: 'profile' | 'audio') => void;
}

const openUserSettingsFromShell = (tab: 'profile' | 'audio') => useShellPanels.getState().openUserSettings(tab);

export function UserPanel({
  presenceControl,
  voiceControls,
  onOpenUserSettings = openUserSettingsFromShell,
}: UserPanelProps) {
  const { t } = useTranslation();
  const user = useAuthStore((s) => s.user);
  const logout = useAuthStore((s) => s.logout);
  const status = useConnectionStore((s) => s.status);
  const latencyMs = useConnectionStore((s) => s.latencyMs);
  const activeServerId = useServerStore((s) => s.activeServerId);
  const workspace = useWorkspaceStore((s) => s.activeWorkspace);
  const openProfile = useProfileStore((s) => s.openProfile);
  const presence = useOwnShownStatus();
  const voiceLocation = useVoiceLocation();
  if (!user) return null;

  const name = user.displayName || user.username;
  const signal = latencySignal(status, latencyMs, t);

  return (
    <section className="user-panel" aria-label={t('channelSidebar.userPanel.label')}>
      <div className="user-panel__identity">
        <button
          type="button"
          className="user-panel__avatar"
          aria-label={t('channelSidebar.voice.openProfile')}
          title={t('channelSidebar.voice.openProfile')}
          onClick={() => openProfile(user.id, workspace === 'server' ? activeServerId : null)}
        >
          <Avatar name={name} imageUrl={user.avatarUrl} size={36} status={presence} />
        </button>
        <button type="button" className="user-panel__names" onClick={() => onOpenUserSettings('profile')}>
          <span className="user-panel__name">{name}</span>
          <span className="user-panel__username">@{user.username}</span>
        </button>
        <span
          className={`signal-badge${signal.offline ? ' is-offline' : ''}`}
          role="img"
          aria-label={signal.tooltip}
          title={signal.tooltip}
          data-bars={signal.bars}
        >
          {SIGNAL_BAR_HEIGHTS.map((height, index) => (
            <span
              key={height}
              className={`signal-badge__bar${index < signal.bars ? ' is-lit' : ''}`}
              style={{ height }}
            />
          ))}
        </span>
        <VoiceSignalBadge />
      </div>
      <div className="user-panel__status" data-slot="presence">
        {presenceControl ?? <PresenceMenuButton voiceLocation={voiceLocation} />}
      </div>
      {voiceControls || voiceLocation ? (
        <div className="user-panel__voice" data-slot="voice-controls">
          {voiceControls ?? <UserVoiceControls />}
        </div>
      ) : null}
      <div className="user-panel__actions">
        <button type="button" className="user-panel__action" onClick={() => onOpenUserSettings('profile')}>
          {t('channelSidebar.userPanel.profile')}
        </button>
        <button type="button" className="user-panel__action" onClick={() => onOpenUserSettings('audio')}>
          {t('channelSidebar.userPanel.settings')}
        </button>
        <button type="button" className="user-panel__action is-danger" onClick={() => void logout()}>
          {t('channelSidebar.userPanel.signOut')}
        </button>
      </div>
    </section>
  );
}
