// The voice hub events on the stores: rosters of other rooms follow the pushes; in the live room
// a pushed join keeps the flags the media room maintains; a forced move only concerns its source.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useVoiceStore, participantFromService } from '../stores/voiceStore';
import { useToastStore } from '../stores/toastStore';
import { useWorkspaceStore } from '../stores/workspaceStore';

const follow = vi.hoisted(() => vi.fn());
const join = vi.hoisted(() => vi.fn(async () => true));
const refresh = vi.hoisted(() => vi.fn(async () => undefined));
const reloadSummary = vi.hoisted(() => vi.fn(async () => undefined));
vi.mock('./controller', () => ({
  followVoiceChannelMove: follow,
  refreshConversationVoiceParticipants: refresh,
  joinConversationVoice: join,
}));
vi.mock('../session/tokenStorage', () => ({ getStoredUserId: () => 'me' }));
vi.mock('../stores/conversationStore', async (original) => ({
  ...(await original<object>()),
  reloadConversationSummary: reloadSummary,
}));
const { voiceEventHandlers } = await import('./voiceEvents');

beforeEach(() => {
  useVoiceStore.getState().resetAll();
  useToastStore.setState({ toasts: [] });
  for (const mock of [follow, join, refresh, reloadSummary]) mock.mockClear();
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
    expect(voice().participants.map((p) => [p.displayName, p.isMuted])).toEqual([
      ['Me again', true],
      ['Two', false],
    ]);
    expect(voice().channelParticipants.v1.map((p) => [p.displayName, p.isMuted])).toEqual([
      ['Me again', true],
      ['Two', false],
    ]);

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

  it("a call from someone else rings with a join button that opens the conversation and joins it; the user's own ping changes nothing", async () => {
    voiceEventHandlers.ConversationVoicePingReceived({
      conversationId: 'c1',
      actorUserId: 'me',
      actorDisplayName: 'Me',
    });
    expect(useToastStore.getState().toasts).toEqual([]);
    expect(reloadSummary).not.toHaveBeenCalled();

    voiceEventHandlers.ConversationVoicePingReceived({
      conversationId: 'c1',
      actorUserId: 'u2',
      actorDisplayName: '  John  ',
      conversationName: ' ',
    });
    expect(reloadSummary).toHaveBeenCalledWith('c1');
    expect(refresh).toHaveBeenCalledWith('c1');
    const [ring] = useToastStore.getState().toasts;
    expect(ring.message).toBe('John is inviting you to voice chat for voice chat');
    expect(ring.actions?.map((action) => action.label)).toEqual(['Join', 'Close']);

    ring.actions![0].run();
    await vi.waitFor(() => expect(join).toHaveBeenCalledWith('c1'));
    expect(useWorkspaceStore.getState().activeWorkspace).toBe('friends');
    expect(useWorkspaceStore.getState().selectedConversationId).toBe('c1');
  });
});
