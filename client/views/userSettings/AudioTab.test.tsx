// The audio tab's device lists over a stand-in for the platform's media devices: the one request
// for microphone access when the inputs come without labels, names for unlabelled devices, a
// vanished device choice falling back to the default, and a failed listing.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { usePreferencesStore } from '../../stores/preferencesStore';
import { AudioTab } from './AudioTab';
import { clearToasts, toastTexts } from '../../test/storeHelpers';

type Device = Pick<MediaDeviceInfo, 'deviceId' | 'kind' | 'label' | 'groupId'>;

const device = (kind: MediaDeviceKind, deviceId: string, label: string): Device => ({
  kind,
  deviceId,
  label,
  groupId: '',
});

/** Media devices whose listing answers from `listings` in turn (the last one repeats). */
function installMediaDevices(listings: Device[][], access: 'granted' | 'denied') {
  let call = 0;
  const media = {
    enumerateDevices: vi.fn(async () => listings[Math.min(call++, listings.length - 1)]),
    getUserMedia: vi.fn(async () => {
      if (access === 'denied') throw new DOMException('denied', 'NotAllowedError');
      return { getTracks: () => [{ stop: vi.fn() }] };
    }),
    addEventListener: vi.fn(),
    removeEventListener: vi.fn(),
  };
  Object.defineProperty(navigator, 'mediaDevices', { configurable: true, value: media });
  return media;
}

function optionTexts(label: string): string[] {
  return within(screen.getByLabelText(label))
    .getAllByRole('option')
    .map((option) => option.textContent ?? '');
}

beforeEach(() => {
  usePreferencesStore.getState().setLocalePreference('en');
  usePreferencesStore.getState().setMicDeviceId(null);
  usePreferencesStore.getState().setOutputDeviceId(null);
  clearToasts();
});

afterEach(() => {
  cleanup();
  Reflect.deleteProperty(navigator, 'mediaDevices');
});

describe('audio devices', () => {
  it('asks for microphone access once when the inputs have no labels, then lists the labelled devices', async () => {
    usePreferencesStore.getState().setMicDeviceId('gone-mic');
    usePreferencesStore.getState().setOutputDeviceId('spk-1');
    const media = installMediaDevices(
      [
        [device('audioinput', '', ''), device('audiooutput', '', '')],
        [
          device('audioinput', 'mic-1', 'Desk microphone'),
          device('audiooutput', 'spk-1', 'Speakers'),
          device('audiooutput', 'spk-2abcdef99', ''),
        ],
      ],
      'granted',
    );
    render(<AudioTab />);
    await waitFor(() => expect(optionTexts('Input device')).toEqual(['Default', 'Desk microphone']));
    expect(optionTexts('Output device')).toEqual(['Default', 'Speakers', 'Speaker spk-2abc']);
    expect(media.getUserMedia).toHaveBeenCalledTimes(1);
    // The stored microphone is gone from the list; the stored output is still there.
    expect(usePreferencesStore.getState().micDeviceId).toBeNull();
    expect(usePreferencesStore.getState().outputDeviceId).toBe('spk-1');
    expect(screen.queryByText(/Microphone access is being requested/)).toBeNull();
  });

  it('keeps the chosen devices when access is refused and the lists stay unlabelled', async () => {
    usePreferencesStore.getState().setMicDeviceId('mic-9');
    installMediaDevices([[device('audioinput', 'abcdef0123', '')]], 'denied');
    render(<AudioTab />);
    await waitFor(() => expect(optionTexts('Input device')).toEqual(['Default', 'Microphone abcdef01']));
    expect(usePreferencesStore.getState().micDeviceId).toBe('mic-9');
  });

  it('says when there is no microphone, and when the devices cannot be read', async () => {
    installMediaDevices([[device('audiooutput', 'spk-1', 'Speakers')]], 'denied');
    render(<AudioTab />);
    await screen.findByText('No microphone found yet. Check system permissions and try again.');
    cleanup();

    Object.defineProperty(navigator, 'mediaDevices', {
      configurable: true,
      value: {
        enumerateDevices: vi.fn(async () => Promise.reject(new Error('blocked'))),
        addEventListener: vi.fn(),
        removeEventListener: vi.fn(),
      },
    });
    render(<AudioTab />);
    await waitFor(() => expect(toastTexts()).toEqual(['Audio devices could not be read']));
  });
});

describe('output device', () => {
  it('says so, and offers no choice, where the engine cannot route playback to a device', async () => {
    installMediaDevices(
      [[device('audioinput', 'mic-1', 'Desk microphone'), device('audiooutput', 'spk-1', 'Speakers')]],
      'granted',
    );
    const descriptor = Object.getOwnPropertyDescriptor(HTMLMediaElement.prototype, 'setSinkId');
    Reflect.deleteProperty(HTMLMediaElement.prototype, 'setSinkId');
    try {
      render(<AudioTab />);
      await waitFor(() => expect(optionTexts('Output device')).toEqual(['Default', 'Speakers']));
      expect((screen.getByLabelText('Output device') as HTMLSelectElement).disabled).toBe(true);
      expect(
        screen.getByText('This version cannot choose an output device: voices play on the system default output.'),
      ).toBeTruthy();
    } finally {
      if (descriptor) Object.defineProperty(HTMLMediaElement.prototype, 'setSinkId', descriptor);
    }
  });
});

describe('levels and switches', () => {
  it('writes the sliders to the preferences; the soundboard volume waits for the soundboard switch', async () => {
    installMediaDevices([[device('audioinput', 'mic-1', 'Desk microphone')]], 'granted');
    usePreferencesStore.getState().setSoundboardEnabled(true);
    render(<AudioTab />);
    fireEvent.change(screen.getByLabelText('Input gain · 100%'), { target: { value: '180' } });
    expect(usePreferencesStore.getState().inputGain).toBe(180);
    expect(screen.getByLabelText('Input gain · 180%')).toBeTruthy();

    const volume = screen.getByLabelText(/^Soundboard volume/) as HTMLInputElement;
    expect(volume.disabled).toBe(false);
    fireEvent.click(screen.getByRole('switch', { name: 'Hear soundboard clips' }));
    expect(usePreferencesStore.getState().soundboardEnabled).toBe(false);
    expect(volume.disabled).toBe(true);

    fireEvent.click(screen.getByRole('switch', { name: 'RNNoise' }));
    expect(usePreferencesStore.getState().noiseSuppressionEnabled).toBe(false);
    await waitFor(() => expect(optionTexts('Input device')).toEqual(['Default', 'Desk microphone']));
  });
});
