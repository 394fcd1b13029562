// Audio device discovery for the settings: the microphones and outputs the platform lists, one
// request for microphone access when the inputs come without labels, and the removal of a saved
// device that is no longer there.
import { t } from '../i18n';
import { usePreferencesStore } from '../stores/preferencesStore';

export interface AudioDeviceOption {
  deviceId: string;
  label: string;
}

export interface AudioDeviceListing {
  inputs: MediaDeviceInfo[];
  outputs: MediaDeviceInfo[];
}

/** A device by its label, or "Microphone 1a2b3c4d" / "Speaker 1a2b3c4d" without one. */
export function deviceOption(
  device: Pick<MediaDeviceInfo, 'deviceId' | 'label'>,
  kind: 'input' | 'output',
): AudioDeviceOption {
  const label = device.label.trim();
  if (label !== '') return { deviceId: device.deviceId, label };
  const id = device.deviceId.slice(0, 8);
  return {
    deviceId: device.deviceId,
    label: t(kind === 'input' ? 'settings.audio.deviceLabelMic' : 'settings.audio.deviceLabelSpeaker', { id }),
  };
}

function mediaDevices(): MediaDevices {
  const media = typeof navigator === 'undefined' ? undefined : navigator.mediaDevices;
  if (!media || typeof media.enumerateDevices !== 'function') throw new Error('media devices are not available');
  return media;
}

async function listDevices(): Promise<AudioDeviceListing> {
  const devices = await mediaDevices().enumerateDevices();
  return {
    inputs: devices.filter((device) => device.kind === 'audioinput'),
    outputs: devices.filter((device) => device.kind === 'audiooutput'),
  };
}

/** Asks once for microphone access (the labels come with it) and lets the microphone go at once. */
async function requestMicrophoneAccess(): Promise<boolean> {
  try {
    const stream = await mediaDevices().getUserMedia({ audio: true });
    for (const track of stream.getTracks()) track.stop();
    return true;
  } catch {
    return false;
  }
}

/** The inputs say nothing usable yet: none at all, or none with a label. */
export function inputsNeedAccess(inputs: readonly Pick<MediaDeviceInfo, 'label'>[]): boolean {
  return inputs.length === 0 || inputs.every((device) => device.label.trim() === '');
}

/**
 * Whether `savedId` may stay: it is listed, or the list cannot tell. A list tells only through
 * entries with a non-blank id, and only once access has been granted (some entry has a label);
 * a platform that lists no devices of a kind (some engines list no outputs) says nothing either.
 */
export function deviceStillListed(
  savedId: string,
  list: readonly Pick<MediaDeviceInfo, 'deviceId' | 'label'>[],
): boolean {
  const ids = list.map((device) => device.deviceId).filter((id) => id.trim() !== '');
  if (ids.length === 0 || !list.some((device) => device.label.trim() !== '')) return true;
  return ids.includes(savedId);
}

/** Sets a saved microphone or output that the lists no longer hold back to the default. */
export function pruneSavedDevices({ inputs, outputs }: AudioDeviceListing): void {
  const prefs = usePreferencesStore.getState();
  if (prefs.micDeviceId !== null && !deviceStillListed(prefs.micDeviceId, inputs)) prefs.setMicDeviceId(null);
  if (prefs.outputDeviceId !== null && !deviceStillListed(prefs.outputDeviceId, outputs)) prefs.setOutputDeviceId(null);
}

/**
 * Lists the devices; when the inputs need access and `askAccess` allows it, calls `onAccessPending`,
 * asks for microphone access and lists again. Saved devices that vanished are pruned. Rejects when
 * the devices cannot be listed at all.
 */
export async function discoverAudioDevices(
  askAccess: boolean,
  onAccessPending: () => void,
): Promise<AudioDeviceListing> {
  let listing = await listDevices();
  if (askAccess && inputsNeedAccess(listing.inputs)) {
    onAccessPending();
    if (await requestMicrophoneAccess()) listing = await listDevices();
  }
  pruneSavedDevices(listing);
  return listing;
}

/** Whether the platform can route playback elements to a chosen output device. */
export function outputDeviceSelectable(): boolean {
  return typeof HTMLMediaElement !== 'undefined' && 'setSinkId' in HTMLMediaElement.prototype;
}
