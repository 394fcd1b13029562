// The audio settings' device lists: read when the view mounts and again on every device change.
import { useCallback, useEffect, useRef, useState } from 'react';
import { t } from '../../i18n';
import { toast } from '../../stores/toastStore';
import { deviceOption, discoverAudioDevices, type AudioDeviceOption } from '../../voice/devices';

export type { AudioDeviceOption };

export interface AudioDeviceLists {
  inputs: AudioDeviceOption[];
  outputs: AudioDeviceOption[];
  /** Microphone access is being asked for and the lists are being read again. */
  pending: boolean;
  /** The lists have been read at least once. */
  loaded: boolean;
}

export function useAudioDevices(): AudioDeviceLists & { refresh: () => Promise<void> } {
  const [lists, setLists] = useState<AudioDeviceLists>({ inputs: [], outputs: [], pending: false, loaded: false });
  const mounted = useRef(true);
  const asked = useRef(false);

  const refresh = useCallback(async () => {
    try {
      const askAccess = !asked.current;
      const { inputs, outputs } = await discoverAudioDevices(askAccess, () => {
        asked.current = true;
        if (mounted.current) setLists((current) => ({ ...current, pending: true }));
      });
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
