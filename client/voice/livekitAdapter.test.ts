// The media library still has every event and member the adapter uses: a newer livekit-client
// that renames or drops one fails here rather than leaving voice silently dead.
import { describe, expect, it } from 'vitest';
import * as livekit from 'livekit-client';
import { PARTICIPANT_EVENTS, ROOM_EVENTS } from './livekitAdapter';

describe('the livekit-client surface the adapter relies on', () => {
  it('names every room and participant event the adapter forwards', () => {
    const roomEvents = new Set<string>(Object.values(livekit.RoomEvent));
    const participantEvents = new Set<string>(Object.values(livekit.ParticipantEvent));
    for (const [name, event] of Object.entries(ROOM_EVENTS))
      expect(roomEvents.has(event), `room event ${name}`).toBe(true);
    for (const [name, event] of Object.entries(PARTICIPANT_EVENTS))
      expect(participantEvents.has(event), `participant event ${name}`).toBe(true);
    expect([livekit.Track.Source.Microphone, livekit.Track.Source.ScreenShareAudio]).toEqual([
      'microphone',
      'screen_share_audio',
    ]);
  });

  it('has the members the adapter calls on rooms, participants and tracks', () => {
    const room = new livekit.Room({ dynacast: true, webAudioMix: false });
    for (const member of ['connect', 'disconnect', 'switchActiveDevice', 'on', 'off'] as const)
      expect(typeof room[member], `Room.${member}`).toBe('function');
    expect(room.remoteParticipants).toBeInstanceOf(Map);
    const local = room.localParticipant;
    expect(local).toBeInstanceOf(livekit.LocalParticipant);
    for (const member of ['publishTrack', 'unpublishTrack', 'getTrackPublication', 'on', 'off'] as const)
      expect(typeof local[member], `LocalParticipant.${member}`).toBe('function');
    for (const member of [
      'identity',
      'isSpeaking',
      'isMicrophoneEnabled',
      'connectionQuality',
      'trackPublications',
      'audioTrackPublications',
    ] as const) {
      expect(member in local, `Participant.${member}`).toBe(true);
    }
    expect(typeof livekit.RemoteParticipant.prototype.setVolume).toBe('function');
    for (const member of ['mute', 'unmute', 'replaceTrack', 'stop', 'attach', 'detach'] as const) {
      expect(typeof livekit.LocalAudioTrack.prototype[member], `LocalAudioTrack.${member}`).toBe('function');
    }
    expect(typeof livekit.createLocalAudioTrack).toBe('function');
  });
});
