// The soundboard panel: the shown server's clips, one play call at a time, late answers for a
// server no longer shown dropped, failures as toasts, and who played the last clip.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { usePreferencesStore } from '../../stores/preferencesStore';
import { useToastStore } from '../../stores/toastStore';
import { participantFromService, useVoiceStore } from '../../stores/voiceStore';
import { useSoundboardActivityStore } from '../../voice/soundboardEvents';

const soundApi = vi.hoisted(() => ({ list: vi.fn(), play: vi.fn() }));
vi.mock('../../api', () => ({ soundApi }));
const { default: SoundboardPanel } = await import('./SoundboardPanel');

const clip = (id: string, name: string) => ({ id, name, url: `https://files.test/${id}.wav`, durationMs: 1000 });

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

beforeEach(() => {
  usePreferencesStore.getState().setLocalePreference('en');
  useToastStore.setState({ toasts: [] });
  useVoiceStore.getState().resetAll();
  useSoundboardActivityStore.getState().reset();
  soundApi.list.mockReset();
  soundApi.play.mockReset();
});

afterEach(() => cleanup());

describe('the soundboard panel', () => {
  it('shows nothing while loading or without clips, then the clips by name; an answer for the previous server is dropped', async () => {
    const first = deferred<unknown[]>();
    soundApi.list.mockImplementation((serverId: string) =>
      serverId === 's1' ? first.promise : Promise.resolve([clip('b', 'Zap'), clip('a', 'Ding')]),
    );
    const { container, rerender } = render(<SoundboardPanel channelId="v1" serverId="s1" />);
    expect(container.innerHTML).toBe('');
    rerender(<SoundboardPanel channelId="v2" serverId="s2" />);
    await screen.findByRole('button', { name: 'Ding' });
    await act(async () => first.resolve([clip('old', 'Old server clip')]));
    expect(screen.getAllByRole('button').map((b) => b.textContent)).toEqual(['Ding', 'Zap']);

    soundApi.list.mockResolvedValue([]);
    rerender(<SoundboardPanel channelId="v3" serverId="s3" />);
    await vi.waitFor(() => expect(container.innerHTML).toBe(''));
  });

  it('sends one play call for a double click, and turns a failure into a toast', async () => {
    soundApi.list.mockResolvedValue([clip('a', 'Ding'), clip('b', 'Zap')]);
    const call = deferred<void>();
    soundApi.play.mockReturnValue(call.promise);
    render(<SoundboardPanel channelId="v1" serverId="s1" />);
    const ding = await screen.findByRole('button', { name: 'Ding' });
    fireEvent.click(ding);
    fireEvent.click(ding);
    fireEvent.click(screen.getByRole('button', { name: 'Zap' }));
    expect(soundApi.play.mock.calls).toEqual([['v1', 'a']]);
    expect((screen.getByRole('button', { name: 'Zap' }) as HTMLButtonElement).disabled).toBe(true);
    await act(async () => call.reject(new Error('offline')));
    expect(useToastStore.getState().toasts.map((t) => [t.type, t.message])).toEqual([
      ['error', 'The clip could not be played.'],
    ]);
    expect((screen.getByRole('button', { name: 'Zap' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it('says who played the last clip in this channel', async () => {
    soundApi.list.mockResolvedValue([clip('a', 'Ding')]);
    useVoiceStore.getState().setParticipants([participantFromService({ userId: 'u2', displayName: 'Mert Kaya' })]);
    render(<SoundboardPanel channelId="v1" serverId="s1" />);
    await screen.findByRole('button', { name: 'Ding' });
    act(() =>
      useSoundboardActivityStore.getState().recordPlay({ channelId: 'v9', userId: 'u2', soundId: 'a', url: '' }),
    );
    expect(screen.queryByRole('status')).toBeNull();
    act(() =>
      useSoundboardActivityStore.getState().recordPlay({ channelId: 'v1', userId: 'u2', soundId: 'a', url: '' }),
    );
    expect(screen.getByRole('status').textContent).toBe('Mert Kaya played Ding');
  });
});
