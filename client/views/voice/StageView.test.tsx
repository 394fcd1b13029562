// The stage view: who is listed where and which buttons each card carries, the topic editor, and
// actions that run one at a time and leave the state alone when they fail.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { StageState } from '../../api/types';
import { useAuthStore } from '../../stores/authStore';
import { usePreferencesStore } from '../../stores/preferencesStore';
import { useStageStore } from '../../stores/stageStore';
import { useToastStore } from '../../stores/toastStore';
import { participantFromService, useVoiceStore } from '../../stores/voiceStore';
import { userRecord } from '../../test/records';
import { speakerCardAction, stageListeners } from './stageModel';

const stageApi = vi.hoisted(() => ({
  get: vi.fn(),
  raiseHand: vi.fn(),
  lowerHand: vi.fn(),
  promote: vi.fn(),
  demote: vi.fn(),
  updateTopic: vi.fn(),
}));
vi.mock('../../api', () => ({ stageApi }));
vi.mock('../../voice/controller', () => ({ joinVoiceChannel: vi.fn() }));
const { StageView } = await import('./StageView');

const channel = { id: 'st', name: 'Town Hall', topic: null, serverId: 's1', type: 'stage' as const };
const who = (userId: string) => ({ userId, displayName: userId, avatarUrl: null });
const stage = (extra: Partial<StageState> = {}): StageState => ({
  channelId: 'st',
  topic: 'Q&A',
  speakers: [who('me'), who('ann')],
  raisedHands: [who('bob')],
  isSpeaker: true,
  hasRaisedHand: false,
  canModerate: true,
  ...extra,
});

beforeEach(() => {
  usePreferencesStore.getState().setLocalePreference('en');
  useAuthStore.setState({ user: userRecord('me'), isAuthenticated: true });
  useVoiceStore.getState().resetAll();
  useStageStore.getState().reset();
  useToastStore.setState({ toasts: [] });
  for (const mock of Object.values(stageApi)) mock.mockReset();
});

afterEach(() => cleanup());

const cardButtons = (container: HTMLElement, userId: string) =>
  [...container.querySelectorAll(`.stage-card[data-user-id="${userId}"] button`)].map((button) => button.textContent);

describe('stage rules', () => {
  it.each([
    ['me', 'me', true, 'stepDown'],
    ['me', 'me', false, 'stepDown'],
    ['ann', 'me', true, 'demote'],
    ['ann', 'me', false, null],
    ['ann', null, true, 'demote'],
  ] as const)('speaker %s seen by %s (moderator %s) carries %s', (speaker, me, moderator, action) => {
    expect(speakerCardAction(speaker, me, moderator)).toBe(action);
  });

  it('listeners are the live room minus speakers and raised hands, and nobody outside the room', () => {
    const room = ['me', 'ann', 'bob', 'cem'].map((userId) => participantFromService(who(userId)));
    expect(stageListeners(room, stage(), true).map((p) => p.userId)).toEqual(['cem']);
    expect(stageListeners(room, stage(), false)).toEqual([]);
    expect(stageListeners(room, null, true).map((p) => p.userId)).toEqual(['me', 'ann', 'bob', 'cem']);
  });
});

describe('the stage view', () => {
  it('a moderator sees step down on the own card, remove on others and promote on hands; a listener sees none of them', async () => {
    stageApi.get.mockResolvedValueOnce(stage());
    const { container, unmount } = render(<StageView channel={channel} onLeave={() => undefined} />);
    await screen.findByText('Q&A');
    expect(cardButtons(container, 'me')).toEqual(['Back to listening']);
    expect(cardButtons(container, 'ann')).toEqual(['Remove from stage']);
    expect(cardButtons(container, 'bob')).toEqual(['Make speaker']);
    // Outside the room: no listeners, and the join button with its hint.
    expect(screen.getByText('No listeners yet.')).toBeTruthy();
    expect(screen.getByText('Join stage')).toBeTruthy();
    unmount();

    stageApi.get.mockResolvedValueOnce(stage({ speakers: [who('ann')], isSpeaker: false, canModerate: false }));
    const listener = render(<StageView channel={channel} onLeave={() => undefined} />);
    await screen.findByText('Q&A');
    expect(listener.container.querySelectorAll('.stage-card button')).toHaveLength(0);
    expect(screen.queryByText('Edit topic')).toBeNull();
  });

  it('an emptied topic is saved as cleared; a failed promotion keeps the state and says so; one action at a time', async () => {
    stageApi.get.mockResolvedValue(stage());
    render(<StageView channel={channel} onLeave={() => undefined} />);
    fireEvent.click(await screen.findByText('Edit topic'));
    fireEvent.change(screen.getByLabelText('Edit topic'), { target: { value: '   ' } });
    stageApi.updateTopic.mockResolvedValueOnce(stage({ topic: null }));
    fireEvent.click(screen.getByText('Save topic'));
    await screen.findByText('No topic set yet.');
    expect(stageApi.updateTopic).toHaveBeenCalledWith('st', '   ');

    let refuse: (error: Error) => void = () => undefined;
    stageApi.promote.mockReturnValueOnce(new Promise((_, reject) => (refuse = reject)));
    fireEvent.click(screen.getByText('Make speaker'));
    fireEvent.click(screen.getByText('Remove from stage'));
    expect(stageApi.demote).not.toHaveBeenCalled();
    expect((screen.getByText('Remove from stage') as HTMLButtonElement).disabled).toBe(true);
    await act(async () => refuse(new Error('offline')));
    expect(useToastStore.getState().toasts.map((toast) => toast.message)).toEqual([
      'The speaker could not be changed.',
    ]);
    expect(useStageStore.getState().stateByChannel.st.raisedHands.map((p) => p.userId)).toEqual(['bob']);
  });
});
