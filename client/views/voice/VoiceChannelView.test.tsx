// The voice channel view: how each participant card reads, the speaking count, the join button
// outside the room, and the notice when the media server could not be reached.
import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAuthStore } from '../../stores/authStore';
import { usePreferencesStore } from '../../stores/preferencesStore';
import { participantFromService, useVoiceStore } from '../../stores/voiceStore';
import { userRecord } from '../../test/records';
import { useJoinProblemStore } from '../../voice/joinProblem';
import { avatarColour, voiceSignal } from './voiceViewModel';

const join = vi.hoisted(() => vi.fn());
vi.mock('../../voice/controller', () => ({ joinVoiceChannel: join }));
const { VoiceChannelView } = await import('./VoiceChannelView');

const channel = { id: 'v1', name: 'Lounge', topic: null, serverId: 's1', type: 'voice' as const };
const person = (userId: string, flags: Partial<{ isMuted: boolean; isSpeaking: boolean }> = {}) => ({
  ...participantFromService({ userId, displayName: userId }),
  ...flags,
});

beforeEach(() => {
  usePreferencesStore.getState().setLocalePreference('en');
  usePreferencesStore.setState({ localMutedUsersByServer: {} });
  useAuthStore.setState({ user: userRecord('me'), isAuthenticated: true });
  useVoiceStore.getState().resetAll();
  useJoinProblemStore.getState().setProblem(null);
});

afterEach(() => cleanup());

describe('the voice channel view', () => {
  it('reads each card as speaking, locally muted, mic off or ready, and counts the speakers', () => {
    useVoiceStore.getState().setActiveChannel('v1');
    useVoiceStore
      .getState()
      .setParticipants([
        person('me', { isSpeaking: true }),
        person('quiet', { isSpeaking: true }),
        person('muted', { isMuted: true, isSpeaking: true }),
        person('ready'),
      ]);
    usePreferencesStore.getState().setMemberLocallyMuted('s1', 'quiet', true);
    const { container } = render(<VoiceChannelView channel={channel} focusText="focus" onLeave={() => undefined} />);
    const states = [...container.querySelectorAll('.voice-card')].map((card) => [
      card.getAttribute('data-user-id'),
      card.getAttribute('data-state'),
    ]);
    expect(states).toEqual([
      ['me', 'speaking'],
      ['quiet', 'locallyMuted'],
      ['muted', 'micOff'],
      ['ready', 'ready'],
    ]);
    // The header counts everyone speaking with the microphone on, local mutes included.
    expect(screen.getByText('2 speaking')).toBeTruthy();
    expect(screen.getByText('Leave channel')).toBeTruthy();
  });

  it('outside the room shows the join button, and the notice when the media server could not be reached', () => {
    useVoiceStore.getState().setChannelParticipantsSnapshot(['v1'], { v1: [person('someone')] });
    useJoinProblemStore
      .getState()
      .setProblem({ scope: 'channel', roomId: 'v1', kind: 'media-unreachable', url: 'ws://127.0.0.1:7880' });
    const { container } = render(<VoiceChannelView channel={channel} focusText="focus" onLeave={() => undefined} />);
    expect(container.querySelectorAll('.voice-card')).toHaveLength(0);
    expect(screen.getByText('Stage is ready')).toBeTruthy();
    expect(screen.getByRole('alert').textContent).toContain('ws://127.0.0.1:7880');
    screen.getByText('Join channel').click();
    expect(join).toHaveBeenCalledWith('v1');
  });

  it('gives the same id the same avatar colour, and the voice badge its bars', () => {
    // h = c + ((h << 5) - h) per code unit: "a" gives 97 (entry 1), "ab" gives 3105 (entry 3).
    expect([avatarColour('a'), avatarColour('ab')]).toEqual(['#5a78c9', '#6f88c9']);
    expect(avatarColour('u-123')).toBe(avatarColour('u-123'));
    const cases: [Parameters<typeof voiceSignal>[0], number, string][] = [
      [{ live: false, connecting: false, quality: 'unknown', conversation: false }, 0, 'neutral'],
      [{ live: false, connecting: true, quality: 'unknown', conversation: false }, 0, 'neutral'],
      [{ live: true, connecting: false, quality: 'excellent', conversation: false }, 4, 'online'],
      [{ live: true, connecting: false, quality: 'poor', conversation: true }, 2, 'online'],
      [{ live: true, connecting: false, quality: 'lost', conversation: false }, 4, 'offline'],
      [{ live: true, connecting: false, quality: 'unknown', conversation: false }, 1, 'neutral'],
    ];
    for (const [input, bars, variant] of cases) expect(voiceSignal(input)).toMatchObject({ bars, variant });
  });
});
