// Audio device discovery for the settings: the microphones and outputs the platform lists, with
// one request for microphone access when the inputs come without labels, and the removal of a
// chosen device that is no longer there.
import { useCallback, useEffect, useRef, useState } from 'react';
import { t } from '../../i18n';
import { usePreferencesStore } from '../../stores/preferencesStore';
import { toast } from '../../stores/toastStore';

export interface AudioDeviceOption {
  deviceId: string;
  label: string;
}

export interface AudioDeviceLists {
  inputs: AudioDeviceOption[];
  outputs: AudioDeviceOption[];
  /** Microphone access is being asked for and the lists are being read again. */
  pending: boolean;
  /** The lists have been read at least once. */
  loaded: boolean;
}

/** A device by its label, or "Microphone 1a2b3c4d" / "Speaker 1a2b3c4d" without one. */
export function deviceOption(device: Pick<MediaDeviceInfo, 'deviceId' | 'label'>, kind: 'input' | 'output'): AudioDeviceOption {
  const label = device.label.trim();
  if (label !== '') return { deviceId: device.deviceId, label };
  const id = device.deviceId.slice(0, 8);
  return { deviceId: device.deviceId, label: t(kind === 'input' ? 'settings.audio.deviceLabelMic' : 'settings.audio.deviceLabelSpeaker', { id }) };
}

async function listDevices(): Promise<MediaDeviceInfo[]> {
  const media = typeof navigator === 'undefined' ? undefined : navigator.mediaDevices;
  if (!media || typeof media.enumerateDevices !== 'function') throw new Error('media devices are not available');
  return media.enumerateDevices();
}

/** Asks once for microphone access (the labels come with it) and lets the microphone go at once. */
async function requestMicrophoneAccess(): Promise<boolean> {
  try {
    const stream = await navigator.mediaDevices.getUserMedia({ audio: true });
    for (const track of stream.getTracks()) track.stop();
    return true;
  } catch {
    return false;
  }
}

/**
 * Drops a chosen device that the lists no longer hold. Lists without labels (access not granted)
 * say nothing about which devices exist, so they leave the choice alone.
 */
export function forgetVanishedDevices(inputs: readonly MediaDeviceInfo[], outputs: readonly MediaDeviceInfo[]): void {
  const prefs = usePreferencesStore.getState();
  const labelled = (list: readonly MediaDeviceInfo[]) => list.some((device) => device.label.trim() !== '');
  if (prefs.micDeviceId !== null && labelled(inputs) && !inputs.some((device) => device.deviceId === prefs.micDeviceId)) prefs.setMicDeviceId(null);
  if (prefs.outputDeviceId !== null && labelled(outputs) && !outputs.some((device) => device.deviceId === prefs.outputDeviceId))
    prefs.setOutputDeviceId(null);
}

/** The device lists, read when the view mounts and again on every device change. */
export function useAudioDevices(): AudioDeviceLists & { refresh: () => Promise<void> } {
  const [lists, setLists] = useState<AudioDeviceLists>({ inputs: [], outputs: [], pending: false, loaded: false });
  const mounted = useRef(true);
  const asked = useRef(false);

  const refresh = useCallback(async () => {
    try {
      let devices = await listDevices();
      let inputs = devices.filter((device) => device.kind === 'audioinput');
      if ((inputs.length === 0 || inputs.every((device) => device.label.trim() === '')) && !asked.current) {
        asked.current = true;
        if (mounted.current) setLists((current) => ({ ...current, pending: true }));
        if (await requestMicrophoneAccess()) {
          devices = await listDevices();
          inputs = devices.filter((device) => device.kind === 'audioinput');
        }
      }
      const outputs = devices.filter((device) => device.kind === 'audiooutput');
      forgetVanishedDevices(inputs, outputs);
      if (mounted.current)
        setLists({
          inputs: inputs.map((device) => deviceOption(device, 'input')),
          outputs: outputs.map((device) => deviceOption(device, 'output')),
          pending: false,
          loaded: true,
        });
    } catch {
      toast.error(t('settings.toast.devicesReadFailed'));
      if (mounted.current) setLists((current) => ({ ...current, pending: false, loaded: true }));
    }
  }, []);

  useEffect(() => {
    mounted.current = true;
    void refresh();
    const media = typeof navigator === 'undefined' ? undefined : navigator.mediaDevices;
    const onChange = () => void refresh();
    media?.addEventListener?.('devicechange', onChange);
    return () => {
      mounted.current = false;
      media?.removeEventListener?.('devicechange', onChange);
    };
  }, [refresh]);

  return { ...lists, refresh };
}
