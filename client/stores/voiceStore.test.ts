import { beforeEach, describe, expect, it } from 'vitest';
import { participantFromService, useVoiceStore, type ScreenShareEntry, type VoiceParticipant } from './voiceStore';

const p = (userId: string, extra: Partial<VoiceParticipant> = {}): VoiceParticipant => ({
  ...participantFromService({ userId, displayName: userId.toUpperCase(), avatarUrl: null }),
  ...extra,
});
const share = (userId: string, isLocal = false): ScreenShareEntry => ({
  userId,
  displayName: userId,
  label: 'Screen share',
  surfaceLabel: 'Screen',
  isLocal,
  videoTrack: null,
  audioTrack: null,
});
const v = () => useVoiceStore.getState();

describe('voice store', () => {
  beforeEach(() => v().resetAll());

  it('switches between channel and conversation scope', () => {
    v().setActiveChannel('c1');
    expect(v()).toMatchObject({ activeScope: 'channel', activeChannelId: 'c1', activeConversationId: null });
    v().setActiveConversation('d1');
    expect(v()).toMatchObject({ activeScope: 'conversation', activeChannelId: null, activeConversationId: 'd1' });
    v().setActiveConversation(null);
    expect(v().activeScope).toBeNull();
  });

  it('mirrors the live roster into the active room list; addParticipant replaces and moves to the end', () => {
    v().setActiveChannel('c1');
    v().setParticipants([p('a'), p('b')]);
    v().addParticipant(p('a', { isMuted: true }));
    expect(v().participants.map((x) => x.userId)).toEqual(['b', 'a']);
    expect(v().channelParticipants.c1.map((x) => [x.userId, x.isMuted])).toEqual([
      ['b', false],
      ['a', true],
    ]);
    v().updateParticipant('b', { isSpeaking: true });
    expect(v().channelParticipants.c1[0].isSpeaking).toBe(true);
    expect(v().participants[0].isSpeaking).toBe(true);
  });

  it('updateParticipant creates the active room list from a patched copy of the roster when absent', () => {
    useVoiceStore.setState({ participants: [p('a')] });
    v().setActiveConversation('d1');
    v().updateParticipant('a', { isSpeaking: true });
    expect(v().conversationParticipants.d1).toEqual([p('a', { isSpeaking: true })]);
  });

  it('removing a participant drops their shares and clears the shown share', () => {
    v().setActiveChannel('c1');
    v().setParticipants([p('a'), p('b')]);
    v().setScreenShares([share('a'), share('b')]);
    v().setActiveScreenShare('a');
    v().removeParticipant('a');
    expect(v().participants.map((x) => x.userId)).toEqual(['b']);
    expect(v().channelParticipants.c1.map((x) => x.userId)).toEqual(['b']);
    expect(v().screenShares.map((x) => x.userId)).toEqual(['b']);
    expect(v().activeScreenShareUserId).toBeNull();
  });

  it('snapshots replace only the listed rooms; upsert and remove work per room', () => {
    v().setChannelParticipantsSnapshot(['c1', 'c2'], { c1: [p('a')], c2: [p('b')] });
    v().setChannelParticipantsSnapshot(['c1', 'c3'], { c3: [p('x')] });
    expect(v().channelParticipants).toEqual({ c1: [], c2: [p('b')], c3: [p('x')] });
    v().upsertChannelParticipant('c2', p('b', { displayName: 'Bee' }));
    v().upsertChannelParticipant('c2', p('c'));
    expect(v().channelParticipants.c2.map((x) => x.displayName)).toEqual(['Bee', 'C']);
    v().removeChannelParticipant('c2', 'b');
    v().upsertConversationParticipant('d1', p('q'));
    v().removeConversationParticipant('d1', 'q');
    expect(v().channelParticipants.c2.map((x) => x.userId)).toEqual(['c']);
    expect(v().conversationParticipants.d1).toEqual([]);
  });

  it('updateUserProfile reaches every roster and the user’s screen shares', () => {
    v().setActiveChannel('c1');
    v().setParticipants([p('a')]);
    v().upsertConversationParticipant('d1', p('a'));
    v().setScreenShares([share('a')]);
    v().updateUserProfile('a', { displayName: 'Ayşe', avatarUrl: 'https://x/a.png' });
    expect(v().participants[0]).toMatchObject({ displayName: 'Ayşe', avatarUrl: 'https://x/a.png' });
    expect(v().channelParticipants.c1[0].displayName).toBe('Ayşe');
    expect(v().conversationParticipants.d1[0].displayName).toBe('Ayşe');
    expect(v().screenShares[0].displayName).toBe('Ayşe');
  });

  it('shares and cameras keep the shown share and the local camera only while they still exist', () => {
    v().setScreenShares([share('a')]);
    v().setActiveScreenShare('a');
    v().setScreenShares([share('a'), share('b')]);
    expect(v().activeScreenShareUserId).toBe('a');
    v().setScreenShares([share('b')]);
    expect(v().activeScreenShareUserId).toBeNull();
    v().setLocalCameraEnabled(true);
    v().setCameraTracks([{ userId: 'me', isLocal: true, videoTrack: null }]);
    expect(v().localCameraEnabled).toBe(true);
    v().setCameraTracks([{ userId: 'b', isLocal: false, videoTrack: null }]);
    expect(v().localCameraEnabled).toBe(false);
  });

  it('resetConnection keeps the per-room rosters, resetAll forgets them', () => {
    v().setActiveChannel('c1');
    v().setParticipants([p('a')]);
    v().setDeafened(true);
    v().setScreenSharePreferences({ resolution: '720p', frameRate: 60, includeAudio: true, contentHint: 'motion' });
    v().resetConnection();
    expect(v()).toMatchObject({ activeScope: null, participants: [], isDeafened: false });
    expect(v().screenSharePreferences).toEqual({
      resolution: '1080p',
      frameRate: 30,
      includeAudio: false,
      contentHint: 'text',
    });
    expect(v().channelParticipants.c1).toHaveLength(1);
    v().resetAll();
    expect(v().channelParticipants).toEqual({});
  });
});
