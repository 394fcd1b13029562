// Tokens for the media server: the join grants of voice rooms carry a real access token of the
// media server, signed with the key and secret the server's own configuration holds. Both come
// from settings; without them a fresh random pair is made for this start, which no media server
// accepts (the join itself still works, for tests that need no media).
import { randomBytes } from 'node:crypto';
import { AccessToken, RoomServiceClient, TrackSource } from 'livekit-server-sdk';

export interface MediaCredentials {
  key: string;
  secret: string;
}

/** The configured pair, or a random one that no media server knows. */
export function mediaCredentials(key: string | undefined, secret: string | undefined): MediaCredentials {
  if (key && secret) return { key, secret };
  return { key: `devservice-${randomBytes(6).toString('hex')}`, secret: randomBytes(32).toString('hex') };
}

export interface MediaGrant {
  userId: string;
  displayName: string;
  /** The media-server room: `channel:<id>` or `conversation:<id>`. */
  room: string;
  canPublishMicrophone: boolean;
  canShareScreen: boolean;
}

export const MEDIA_TOKEN_SECONDS = 6 * 3600;

/** What a participant may publish: the microphone and camera when it may speak, screens when it may share. */
function publishRights(grant: Pick<MediaGrant, 'canPublishMicrophone' | 'canShareScreen'>) {
  const sources: TrackSource[] = [];
  if (grant.canPublishMicrophone) sources.push(TrackSource.MICROPHONE, TrackSource.CAMERA);
  if (grant.canShareScreen) sources.push(TrackSource.SCREEN_SHARE, TrackSource.SCREEN_SHARE_AUDIO);
  return { canSubscribe: true, canPublish: sources.length > 0, canPublishSources: sources, canPublishData: false };
}

/** A media-server token for one user in one room; it may publish only what the grant allows. */
export async function mintMediaToken(credentials: MediaCredentials, grant: MediaGrant): Promise<string> {
  const token = new AccessToken(credentials.key, credentials.secret, {
    identity: grant.userId,
    name: grant.displayName,
    ttl: MEDIA_TOKEN_SECONDS,
  });
  token.addGrant({ room: grant.room, roomJoin: true, ...publishRights(grant), canUpdateOwnMetadata: false });
  return token.toJwt();
}

/**
 * Changes what a connected participant may publish (a server mute given or lifted during a call),
 * so the media server itself holds the line. Answers whether the media server took it; a
 * participant that is not connected (or no media server) changes nothing.
 */
export async function updateMediaRights(
  credentials: MediaCredentials,
  mediaUrl: string,
  grant: Omit<MediaGrant, 'displayName'>,
): Promise<boolean> {
  try {
    const service = new RoomServiceClient(mediaUrl.replace(/^ws/, 'http'), credentials.key, credentials.secret);
    await service.updateParticipant(grant.room, grant.userId, undefined, publishRights(grant));
    return true;
  } catch {
    return false;
  }
}
