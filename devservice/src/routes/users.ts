// The signed-in user, profiles, private notes and presence.
import type { FastifyInstance } from 'fastify';
import type { Context } from '../context.js';
import { badRequest, notFound } from '../errors.js';
import { obj, str, nullableStr, bool, int, params, uploadBody } from '../schema.js';
import { userRecord, publicUser } from '../views.js';
import { createUploadSession, finishedUpload, publicUrl } from '../storage.js';
import type { ManualStatus } from '../model.js';

const STATUSES = ['online', 'idle', 'dnd', 'invisible'] as const;

export function registerUsers(app: FastifyInstance, ctx: Context) {
  const w = ctx.world;

  const profileChanged = (userId: string) => {
    const u = w.user(userId);
    const payload = { userId, displayName: u.displayName, avatarUrl: u.avatarUrl, username: u.username };
    const audience = new Set<string>([userId, ...w.friendIds(userId)]);
    for (const s of w.serversOf(userId)) for (const id of w.members.get(s.id)!.keys()) audience.add(id);
    for (const c of w.conversations.values())
      if (c.memberIds.includes(userId)) c.memberIds.forEach((id) => audience.add(id));
    ctx.toUsers(audience, 'UserProfileUpdated', payload);
  };

  app.get('/api/users/me', async (req) => userRecord(w.user(req.userId), ctx));

  app.patch(
    '/api/users/me',
    {
      schema: {
        body: obj({
          displayName: str(0, 200),
          aboutMe: nullableStr(1000),
          clearAboutMe: bool,
          pronouns: nullableStr(100),
          clearPronouns: bool,
          allowDirectMessagesFromNonFriends: bool,
          status: { type: ['string', 'null'], enum: [...STATUSES, 'offline', null] },
        }),
      },
    },
    async (req) => {
      const b = req.body as Record<string, unknown>;
      const u = w.user(req.userId);
      let profile = false;
      if (typeof b.displayName === 'string') {
        const name = b.displayName.trim();
        if (name.length < 1 || name.length > 64)
          throw badRequest('auth.username_invalid', 'The display name must have 1 to 64 characters.');
        u.displayName = name;
        profile = true;
      }
      if (b.clearAboutMe === true) u.aboutMe = null;
      else if (typeof b.aboutMe === 'string') u.aboutMe = b.aboutMe.trim() || null;
      if (b.clearPronouns === true) u.pronouns = null;
      else if (typeof b.pronouns === 'string') u.pronouns = b.pronouns.trim() || null;
      if (typeof b.allowDirectMessagesFromNonFriends === 'boolean')
        u.allowDirectMessagesFromNonFriends = b.allowDirectMessagesFromNonFriends;
      if ('status' in b) {
        const s = b.status as string | null;
        u.manualStatus = s === null ? null : s === 'offline' ? 'invisible' : (s as ManualStatus);
        ctx.broadcastPresence(u.id);
      }
      if (profile) profileChanged(u.id);
      return userRecord(u, ctx);
    },
  );

  app.post('/api/users/me/avatar/upload-session', { schema: { body: uploadBody } }, async (req) =>
    createUploadSession(ctx, req.userId, req.body as never, {
      purpose: 'avatars',
      scopeId: req.userId,
      maxSize: 8 * 1024 * 1024,
      types: ['image/'],
      invalidCode: 'common.upload_invalid',
    }),
  );

  app.post(
    '/api/users/me/avatar/complete',
    { schema: { body: obj({ objectKey: str(1, 500) }, ['objectKey']) } },
    async (req) => {
      const upload = finishedUpload(
        ctx,
        req.userId,
        (req.body as { objectKey: string }).objectKey,
        'avatars',
        req.userId,
        'common.upload_invalid',
      );
      const u = w.user(req.userId);
      u.avatarUrl = publicUrl(ctx, upload.objectKey);
      profileChanged(u.id);
      return userRecord(u, ctx);
    },
  );

  app.delete('/api/users/me/avatar', async (req) => {
    const u = w.user(req.userId);
    u.avatarUrl = null;
    profileChanged(u.id);
    return userRecord(u, ctx);
  });

  // Custom emoji of every server the user belongs to.
  app.get('/api/users/me/emojis', async (req) =>
    [...w.emojis.values()]
      .filter((e) => w.member(e.serverId, req.userId))
      .map((e) => ({
        id: e.id,
        serverId: e.serverId,
        name: e.name,
        url: e.url,
        imageUrl: e.url,
        isAnimated: e.isAnimated,
      })),
  );

  const knownUser = (userId: string) => {
    const u = w.users.get(userId);
    if (!u) throw notFound('invites.target_user_not_found', 'This user does not exist.');
    return u;
  };

  app.get('/api/users/:userId/profile', { schema: { params: params('userId') } }, async (req) => {
    const u = knownUser((req.params as { userId: string }).userId);
    const me = req.userId;
    const mutualServers = w
      .serversOf(u.id)
      .filter((s) => w.member(s.id, me))
      .map((s) => ({
        id: s.id,
        serverId: s.id,
        name: s.name,
        iconUrl: s.iconUrl,
        memberCount: w.members.get(s.id)?.size ?? 0,
      }));
    const myFriends = new Set(w.friendIds(me));
    const mutualFriends = w
      .friendIds(u.id)
      .filter((id) => myFriends.has(id) && id !== me)
      .map((id) => publicUser(w.users.get(id)!, ctx));
    const f = w.friendshipBetween(me, u.id);
    const relationshipState = w.isBlocked(me, u.id)
      ? 'blocked'
      : !f
        ? 'none'
        : f.status === 'accepted'
          ? 'friends'
          : f.status === 'rejected'
            ? 'rejected'
            : f.requesterId === me
              ? 'outgoing'
              : 'incoming';
    const shown = ctx.shownStatus(u.id);
    return {
      ...publicUser(u, ctx),
      id: u.id,
      bannerUrl: u.bannerUrl,
      aboutMe: u.aboutMe,
      pronouns: u.pronouns,
      customStatusText: shown === 'offline' ? null : u.customStatusText,
      customStatusEmoji: shown === 'offline' ? null : u.customStatusEmoji,
      createdAt: u.createdAt,
      isBot: u.isBot,
      mutualServers,
      mutualFriends,
      relationshipState,
      friendshipId: f && f.status === 'pending' ? f.id : null,
      directConversationId: w.directConversation(me, u.id)?.id ?? null,
    };
  });

  app.get('/api/users/:userId/note', { schema: { params: params('userId') } }, async (req) => {
    const target = knownUser((req.params as { userId: string }).userId);
    const content = w.user(req.userId).notes.get(target.id);
    return content === undefined ? {} : { content };
  });

  app.put(
    '/api/users/:userId/note',
    { schema: { params: params('userId'), body: obj({ content: str(0, 512) }, ['content']) } },
    async (req) => {
      const target = knownUser((req.params as { userId: string }).userId);
      const content = (req.body as { content: string }).content.trim();
      const me = w.user(req.userId);
      if (content) me.notes.set(target.id, content);
      else me.notes.delete(target.id);
      return content ? { content } : {};
    },
  );

  // ---- presence
  const presenceState = (userId: string) => {
    const u = w.user(userId);
    if (u.customStatusExpiresAt && Date.parse(u.customStatusExpiresAt) <= Date.now()) {
      u.customStatusText = null;
      u.customStatusEmoji = null;
      u.customStatusExpiresAt = null;
    }
    return {
      manualStatus: u.manualStatus,
      customStatusText: u.customStatusText,
      customStatusEmoji: u.customStatusEmoji,
      customStatusExpiresAt: u.customStatusExpiresAt,
      autoIdleMinutes: u.autoIdleMinutes,
    };
  };

  app.get('/api/presence/me', async (req) => presenceState(req.userId));

  app.put(
    '/api/presence/me/status',
    {
      schema: {
        body: obj({ manualStatus: { type: ['string', 'null'], enum: [...STATUSES, null] } }, ['manualStatus']),
      },
    },
    async (req) => {
      w.user(req.userId).manualStatus = (req.body as { manualStatus: ManualStatus | null }).manualStatus;
      ctx.broadcastPresence(req.userId);
      return presenceState(req.userId);
    },
  );

  app.put(
    '/api/presence/me/custom-status',
    { schema: { body: obj({ text: nullableStr(128), emoji: nullableStr(64), expiresAt: nullableStr(40) }) } },
    async (req) => {
      const b = req.body as { text?: string | null; emoji?: string | null; expiresAt?: string | null };
      if (b.expiresAt && Number.isNaN(Date.parse(b.expiresAt)))
        throw badRequest('common.request_invalid', 'expiresAt must be an ISO 8601 time stamp.');
      const u = w.user(req.userId);
      u.customStatusText = b.text?.trim() || null;
      u.customStatusEmoji = b.emoji?.trim() || null;
      u.customStatusExpiresAt = b.expiresAt ? new Date(b.expiresAt).toISOString() : null;
      ctx.broadcastPresence(req.userId);
      return presenceState(req.userId);
    },
  );

  app.delete('/api/presence/me/custom-status', async (req) => {
    const u = w.user(req.userId);
    u.customStatusText = null;
    u.customStatusEmoji = null;
    u.customStatusExpiresAt = null;
    ctx.broadcastPresence(req.userId);
    return presenceState(req.userId);
  });

  app.put(
    '/api/presence/me/auto-idle',
    { schema: { body: obj({ autoIdleMinutes: int(0, 1440) }, ['autoIdleMinutes']) } },
    async (req) => {
      w.user(req.userId).autoIdleMinutes = (req.body as { autoIdleMinutes: number }).autoIdleMinutes;
      return presenceState(req.userId);
    },
  );

  app.post('/api/presence/idle', { schema: { body: obj({ isIdle: bool }, ['isIdle']) } }, async (req, reply) => {
    const u = w.user(req.userId);
    const isIdle = (req.body as { isIdle: boolean }).isIdle;
    if (u.isIdle !== isIdle) {
      u.isIdle = isIdle;
      ctx.broadcastPresence(u.id);
    }
    return reply.code(204).send();
  });
}
