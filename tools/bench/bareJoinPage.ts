// The bare reference for the join-time benchmark: livekit-client alone, no application around it,
// joining a room and publishing the fake microphone.
import { createLocalAudioTrack, Room } from 'livekit-client';

async function bareJoin(url: string, token: string): Promise<void> {
  const room = new Room({ dynacast: true });
  await room.connect(url, token);
  const track = await createLocalAudioTrack({ echoCancellation: true, noiseSuppression: false, autoGainControl: true });
  await room.localParticipant.publishTrack(track, { name: 'microphone', dtx: false });
  (window as unknown as { bareRoom: Room }).bareRoom = room;
}

async function bareLeave(): Promise<void> {
  await (window as unknown as { bareRoom?: Room }).bareRoom?.disconnect();
}

Object.assign(window, { bareJoin, bareLeave });
