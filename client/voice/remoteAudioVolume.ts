// The playback volume of a remote voice from the user's preferences: zero when the user muted that
// member for themselves in the live channel's server, otherwise the member's volume times the
// output volume. Damaged values (not finite) count as 100 and the result stays within 0..2.
import type { PreferencesFields } from '../stores/preferencesStore';

type VolumePreferences = Pick<PreferencesFields, 'localMutedUsersByServer' | 'memberVolumesByServer' | 'outputVolume'>;

function percentOr100(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 100;
}

/** `serverId` is the server of the live channel; null in a conversation's voice chat. */
export function effectiveVolume(userId: string, serverId: string | null, prefs: VolumePreferences): number {
  if (serverId !== null && prefs.localMutedUsersByServer[serverId]?.includes(userId)) return 0;
  const member = serverId === null ? 100 : percentOr100(prefs.memberVolumesByServer[serverId]?.[userId]);
  const volume = (member / 100) * (percentOr100(prefs.outputVolume) / 100);
  return Math.min(2, Math.max(0, volume));
}
