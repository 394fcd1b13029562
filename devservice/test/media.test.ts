// Voice join grants carry media-server tokens signed with the configured key and secret, naming
// the user and the room and allowing only the sources the grant allows.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { TokenVerifier } from 'livekit-server-sdk';
import { start, login, client, demo } from './helpers.js';
import type { DevService } from '../src/index.js';

const KEY = 'media-test-key';
const SECRET = 'media-test-secret-that-is-long-enough-0123456789';
let svc: DevService;
before(async () => (svc = await start({ mediaKey: KEY, mediaSecret: SECRET, mediaUrl: 'ws://127.0.0.1:7999' })));
after(async () => svc.close());

test('a join grant holds a media token for the user and the room, limited to what the user may publish', async () => {
  const owner = await login(svc, 'deniz');
  const member = await login(svc, 'john');
  const ids = await demo(svc, owner);
  const verifier = new TokenVerifier(KEY, SECRET);

  const grant = await client(svc, member)('POST', `/channels/${ids.lobbyVoice}/voice/join`);
  assert.equal(grant.status, 200);
  assert.equal(grant.body.url, 'ws://127.0.0.1:7999');
  const claims = await verifier.verify(grant.body.token);
  assert.equal(claims.sub, member.user.id);
  assert.equal(claims.name, member.user.displayName);
  assert.equal(claims.video?.room, `channel:${ids.lobbyVoice}`);
  assert.equal(claims.video?.roomJoin, true);
  assert.deepEqual(claims.video?.canPublishSources, ['microphone', 'camera', 'screen_share', 'screen_share_audio']);

  // A server-muted member may listen only: the token allows no microphone, while the grant keeps
  // the right to speak that lifting the mute gives back.
  await client(svc, owner)('PUT', `/servers/${ids.lounge}/members/${member.user.id}/mute`, { isMuted: true });
  const muted = await client(svc, member)('POST', `/channels/${ids.lobbyVoice}/voice/join`);
  assert.equal(muted.body.canPublishMicrophone, true);
  const mutedClaims = await verifier.verify(muted.body.token);
  assert.ok(!(mutedClaims.video?.canPublishSources as unknown as string[] | undefined)?.includes('microphone'));

  // A token signed with another secret is refused by a server holding this one.
  const other = await start({ mediaKey: KEY, mediaSecret: 'another-secret-that-is-long-enough-987654321' });
  try {
    const stranger = await login(other, 'john');
    const foreign = await client(other, stranger)(
      'POST',
      `/channels/${(await demo(other, await login(other, 'deniz'))).lobbyVoice}/voice/join`,
    );
    await assert.rejects(verifier.verify(foreign.body.token));
  } finally {
    await other.close();
  }
});

test('a conversation grant is silent about screens and its token allows no screen source', async () => {
  const owner = await login(svc, 'deniz');
  const member = await login(svc, 'john');
  const conversation = await client(svc, owner)('POST', `/conversations/direct/${member.user.id}`);
  const grant = await client(svc, owner)('POST', `/conversations/${conversation.body.id}/voice/join`);
  assert.equal(grant.status, 200);
  assert.equal('canShareScreen' in grant.body, false);
  assert.equal(grant.body.canPublishMicrophone, true);
  const claims = await new TokenVerifier(KEY, SECRET).verify(grant.body.token);
  assert.equal(claims.video?.room, `conversation:${conversation.body.id}`);
  assert.deepEqual(claims.video?.canPublishSources, ['microphone', 'camera']);
});
