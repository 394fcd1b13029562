// Pruning of saved device choices against what the platform lists.
import { beforeEach, describe, expect, it } from 'vitest';
import { usePreferencesStore } from '../stores/preferencesStore';
import { pruneSavedDevices } from './devices';

const device = (kind: MediaDeviceKind, deviceId: string, label: string) =>
  ({ kind, deviceId, label, groupId: '' }) as MediaDeviceInfo;

beforeEach(() => {
  usePreferencesStore.getState().setMicDeviceId('mic-1');
  usePreferencesStore.getState().setOutputDeviceId('spk-1');
});

describe('pruneSavedDevices', () => {
  it.each([
    [
      'both still listed',
      [device('audioinput', 'mic-1', 'Desk')],
      [device('audiooutput', 'spk-1', 'Speakers')],
      'mic-1',
      'spk-1',
    ],
    [
      'both gone from labelled lists',
      [device('audioinput', 'mic-2', 'USB')],
      [device('audiooutput', 'spk-2', 'Headset')],
      null,
      null,
    ],
    // Before access is granted the engine lists one blank entry per kind: it tells nothing.
    ['blank entries only', [device('audioinput', '', '')], [device('audiooutput', '', '')], 'mic-1', 'spk-1'],
    [
      'blank entries beside labelled ones',
      [device('audioinput', '', ''), device('audioinput', 'mic-1', 'Desk')],
      [device('audiooutput', '  ', 'Speakers')],
      'mic-1',
      'spk-1',
    ],
    // Some engines list no outputs at all: the saved output stays.
    ['no outputs listed', [device('audioinput', 'mic-2', 'USB')], [], null, 'spk-1'],
    ['ids without labels', [device('audioinput', 'abc', '')], [device('audiooutput', 'def', '')], 'mic-1', 'spk-1'],
  ])('%s', (_name, inputs, outputs, mic, output) => {
    pruneSavedDevices({ inputs, outputs });
    const prefs = usePreferencesStore.getState();
    expect([prefs.micDeviceId, prefs.outputDeviceId]).toEqual([mic, output]);
  });
});
