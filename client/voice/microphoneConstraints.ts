// What the microphone is captured with: the user's automatic gain and echo cancellation choices,
// 48 kHz mono (the rate RNNoise works at, so nothing is resampled), and the platform's own noise
// suppression and voice isolation off (RNNoise does that job when the user wants it).
import type { PreferencesFields } from '../stores/preferencesStore';
import type { AudioCaptureOptions } from './media';

type CapturePreferences = Pick<PreferencesFields, 'autoGainControlEnabled' | 'echoCancellationEnabled'>;

/**
 * Constraints for `deviceId` (null: the system default). `exact` requires the device; otherwise it
 * is only preferred, so a device that has disappeared falls back to another one.
 */
export function microphoneConstraints(
  prefs: CapturePreferences,
  deviceId: string | null,
  exact: boolean,
): AudioCaptureOptions {
  const constraints: AudioCaptureOptions = {
    autoGainControl: prefs.autoGainControlEnabled,
    echoCancellation: prefs.echoCancellationEnabled,
    noiseSuppression: false,
    voiceIsolation: false,
    sampleRate: 48000,
    channelCount: 1,
  };
  if (deviceId !== null) constraints.deviceId = exact ? { exact: deviceId } : { ideal: deviceId };
  return constraints;
}
