// The voice hub events on the stores: rosters of other rooms follow the pushes; in the live room
// a pushed join keeps the flags the media room maintains; a forced move only concerns its source.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useVoiceStore, participantFromService } from '../stores/voiceStore';

const follow = vi.hoisted(() => vi.fn());
vi.mock('./controller', () => ({ followVoiceChannelMove: follow, refreshConversationVoiceParticipants: vi.fn() }));
const { voiceEventHandlers } = await import('./voiceEvents');

beforeEach(() => {
  useVoiceStore.getState().resetAll();
  follow.mockReset();
});

describe('voice events', () => {
  it('rosters of other rooms follow joins and leaves; the live room keeps its flags', () => {
    const voice = () => useVoiceStore.getState();
    voiceEventHandlers.VoiceStateChanged({ action: 'joined', channelId: 'v2', userId: 'u1', displayName: 'One' });
    voiceEventHandlers.ConversationVoiceStateChanged({ action: 'joined', conversationId: 'c1', userId: 'u1' });
    expect(voice().channelParticipants.v2.map((p) => p.displayName)).toEqual(['One']);
    expect(voice().conversationParticipants.c1.map((p) => p.displayName)).toEqual(['u1']);

    voice().setActiveChannel('v1');
    voice().setParticipants([{ ...participantFromService({ userId: 'me', displayName: 'Me' }), isMuted: true }]);
    voiceEventHandlers.VoiceStateChanged({ action: 'joined', channelId: 'v1', userId: 'me', displayName: 'Me again' });
    voiceEventHandlers.VoiceStateChanged({ action: 'joined', channelId: 'v1', userId: 'u2', displayName: 'Two' });
    expect(voice().participants.map((p) => [p.displayName, p.isMuted])).toEqual([['Me again', true], ['Two', false]]);
    expect(voice().channelParticipants.v1.map((p) => [p.displayName, p.isMuted])).toEqual([['Me again', true], ['Two', false]]);

    voiceEventHandlers.VoiceStateChanged({ action: 'left', channelId: 'v1', userId: 'u2' });
    voiceEventHandlers.VoiceStateChanged({ action: 'left', channelId: 'v2', userId: 'u1' });
    expect(voice().participants.map((p) => p.userId)).toEqual(['me']);
    expect(voice().channelParticipants.v2).toEqual([]);
  });

  it('a forced move follows only from the live channel', () => {
    voiceEventHandlers.VoiceChannelMoveRequested({ fromChannelId: 'v1', toChannelId: 'v2' });
    expect(follow).not.toHaveBeenCalled();
    useVoiceStore.getState().setActiveChannel('v1');
    voiceEventHandlers.VoiceChannelMoveRequested({ fromChannelId: 'v1', toChannelId: 'v2' });
    expect(follow).toHaveBeenCalledWith('v2');
  });
});
