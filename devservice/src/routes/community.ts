// Stage channels, threads and forum posts, stickers, sounds and the soundboard, scheduled events,
// and notification preferences of servers and categories.
import type { FastifyInstance, FastifyRequest } from 'fastify';
import type { Context } from '../context.js';
import { badRequest, forbidden, notFound } from '../errors.js';
import type { HubConnection } from '../hub.js';
import {
  obj,
  str,
  nullableStr,
  nullableInt,
  bool,
  int,
  id,
  ids,
  enumOf,
  params,
  qBool,
  qInt,
  uploadBody,
} from '../schema.js';
import { channelMessageRecord } from '../views.js';
import { createUploadSession, finishedUpload, publicUrl } from '../storage.js';
import { PERMISSIONS, isTextLike, type Channel, type CustomEmoji, type Message, type Permission } from '../model.js';

type P<T extends string> = { [K in T]: string };
const LEVELS = ['Default', 'AllMessages', 'MentionsOnly', 'Nothing'] as const;

interface Stage {
  topic: string | null;
  speakers: Set<string>;
  raised: Set<string>;
}
interface ForumSettings {
  tags: { id: string; name: string; emoji: string | null }[];
  guidelines: string | null;
  requireTagOnPost: boolean;
}
export interface Media {
  id: string;
  serverId: string;
  name: string;
  objectKey: string;
  url: string;
  durationMs?: number;
  createdAt: string;
}
interface ServerEvent {
  id: string;
  serverId: string;
  name: string;
  description: string | null;
  startsAt: string;
  location: string;
  channelId: string | null;
  creatorId: string;
  interested: Set<string>;
}

interface CommunityState {
  stages: Map<string, Stage>;
  forums: Map<string, ForumSettings>;
  stickers: Map<string, Media>;
  sounds: Map<string, Media>;
  events: Map<string, ServerEvent>;
  serverPrefs: Map<string, object>;
  categoryPrefs: Map<string, object>;
}

/** The community routes' state, kept beside the world (and cleared with it on reset); made on first use. */
export function communityState(w: { community: unknown }): CommunityState {
  w.community ??= {
    stages: new Map(),
    forums: new Map(),
    stickers: new Map(),
    sounds: new Map(),
    events: new Map(),
    serverPrefs: new Map(),
    categoryPrefs: new Map(),
  };
  return w.community as CommunityState;
}

/** Whether the user may speak on a stage: a listed speaker (the owner is one from the start). */
export function isStageSpeaker(
  w: { community: unknown; servers: Map<string, { ownerId: string }> },
  channel: Channel,
  userId: string,
) {
  const stages = (w.community as { stages?: Map<string, Stage> } | undefined)?.stages;
  const s = stages?.get(channel.id);
  return s ? s.speakers.has(userId) : w.servers.get(channel.serverId)?.ownerId === userId;
}

/** A sticker by id, from whichever server holds it. */
export function stickerOf(w: { community: unknown }, stickerId: string): Media | undefined {
  return (w.community as { stickers?: Map<string, Media> } | undefined)?.stickers?.get(stickerId);
}

export function registerCommunity(app: FastifyInstance, ctx: Context) {
  const w = ctx.world;
  // Kept beside the world and cleared with it on reset.
  const state = () => communityState(w);
  const person = (userId: string) => {
    const u = w.users.get(userId);
    return { userId, displayName: u?.displayName ?? userId, avatarUrl: u?.avatarUrl ?? null };
  };
  const serverOf = (req: FastifyRequest) =>
    w.serverForMember((req.params as P<'serverId'>).serverId, req.userId).server;
  const mayManage = (serverId: string, userId: string, permission: Permission) =>
    w.requireServerPermission(serverId, userId, permission);

  // ---- stage channels
  const stageChannel = (req: FastifyRequest) => {
    const c = w.visibleChannel((req.params as P<'channelId'>).channelId, req.userId);
    if (c.type !== 'stage') throw badRequest('voice.channel_type_invalid', 'This is not a stage channel.');
    return c;
  };
  const stageOf = (c: Channel) => {
    let s = state().stages.get(c.id);
    if (!s)
      state().stages.set(
        c.id,
        (s = { topic: c.topic, speakers: new Set([w.servers.get(c.serverId)!.ownerId]), raised: new Set() }),
      );
    return s;
  };
  const canModerateStage = (c: Channel, userId: string) => {
    const p = w.channelPermissions(c, userId);
    return p.has('MuteMembers') || p.has('MoveMembers');
  };
  const stageView = (c: Channel, userId: string) => {
    const s = stageOf(c);
    return {
      channelId: c.id,
      topic: s.topic,
      speakers: [...s.speakers].map(person),
      raisedHands: [...s.raised].map(person),
      isSpeaker: s.speakers.has(userId),
      hasRaisedHand: s.raised.has(userId),
      canModerate: canModerateStage(c, userId),
    };
  };
  const stageChanged = (c: Channel) => {
    const s = stageOf(c);
    ctx.toServer(
      c.serverId,
      'StageStateChanged',
      {
        channelId: c.id,
        topic: s.topic,
        speakers: [...s.speakers].map(person),
        raisedHands: [...s.raised].map(person),
      },
      c,
    );
  };
  const moderate = (c: Channel, userId: string) => {
    if (!canModerateStage(c, userId))
      throw forbidden('messages.operation_forbidden', 'Only stage moderators can do this.');
  };

  app.get('/api/channels/:channelId/stage', { schema: { params: params('channelId') } }, async (req) =>
    stageView(stageChannel(req), req.userId),
  );
  for (const [path, raise] of [
    ['raise-hand', true],
    ['lower-hand', false],
  ] as const) {
    app.post(`/api/channels/:channelId/stage/${path}`, { schema: { params: params('channelId') } }, async (req) => {
      const c = stageChannel(req);
      const s = stageOf(c);
      if (raise && !s.speakers.has(req.userId)) s.raised.add(req.userId);
      if (!raise) s.raised.delete(req.userId);
      stageChanged(c);
      return stageView(c, req.userId);
    });
  }
  app.post(
    '/api/channels/:channelId/stage/speakers/:userId',
    { schema: { params: params('channelId', 'userId') } },
    async (req) => {
      const c = stageChannel(req);
      moderate(c, req.userId);
      const target = (req.params as P<'userId'>).userId;
      if (!w.member(c.serverId, target)) throw notFound('moderation.member_not_found', 'This member does not exist.');
      const s = stageOf(c);
      s.speakers.add(target);
      s.raised.delete(target);
      stageChanged(c);
      return stageView(c, req.userId);
    },
  );
  app.delete(
    '/api/channels/:channelId/stage/speakers/:userId',
    { schema: { params: params('channelId', 'userId') } },
    async (req) => {
      const c = stageChannel(req);
      const target = (req.params as P<'userId'>).userId;
      if (target !== req.userId) moderate(c, req.userId);
      stageOf(c).speakers.delete(target);
      stageChanged(c);
      return stageView(c, req.userId);
    },
  );
  app.patch(
    '/api/channels/:channelId/stage',
    { schema: { params: params('channelId'), body: obj({ topic: nullableStr(200) }, ['topic']) } },
    async (req) => {
      const c = stageChannel(req);
      moderate(c, req.userId);
      stageOf(c).topic = (req.body as { topic: string | null }).topic?.trim() || null;
      stageChanged(c);
      return stageView(c, req.userId);
    },
  );

  // ---- threads (channels under a parent) and forum posts
  const threadRecord = (t: Channel, viewer: string) => {
    w.settleArchive(t);
    const eff = w.channelPermissions(t, viewer);
    return {
      id: t.id,
      parentChannelId: t.parentChannelId!,
      serverId: t.serverId,
      name: t.name,
      ownerId: t.thread!.ownerId,
      rootMessageId: t.thread!.rootMessageId,
      messageCount: w.roomMessages(t.id).length,
      isArchived: t.thread!.isArchived,
      isLocked: t.thread!.isLocked,
      autoArchiveMinutes: t.thread!.autoArchiveMinutes,
      lastActivityAt: t.thread!.lastActivityAt,
      createdAt: t.createdAt,
      tagIds: [...t.thread!.tagIds],
      effectivePermissions: PERMISSIONS.filter((p) => eff.has(p)),
    };
  };
  const threadOf = (req: FastifyRequest) => {
    const t = w.channels.get((req.params as P<'threadId'>).threadId);
    if (!t || !t.thread || !w.member(t.serverId, req.userId) || !w.canView(t, req.userId))
      throw notFound('common.not_found', 'This thread does not exist.');
    return t;
  };
  const emitThread = (method: string, t: Channel, payload?: unknown) => {
    const parent = w.channels.get(t.parentChannelId!)!;
    if (payload !== undefined) {
      ctx.toServer(t.serverId, method, payload, parent);
      return;
    }
    // Each user's copy of the record carries that user's own permissions in the thread.
    const byUser = new Map<string, HubConnection[]>();
    for (const conn of ctx.audience(t.serverId, parent))
      byUser.set(conn.userId, [...(byUser.get(conn.userId) ?? []), conn]);
    for (const [userId, conns] of byUser) ctx.hub.deliver(conns, method, threadRecord(t, userId));
  };
  ctx.threadChanged = (t) => emitThread('ThreadUpdated', t);
  const newThread = (
    parent: Channel,
    userId: string,
    name: string,
    rootMessageId: string | null,
    autoArchiveMinutes: number,
    tagIds: string[] = [],
  ): Channel => {
    const now = new Date().toISOString();
    const t: Channel = {
      id: w.newId(),
      serverId: parent.serverId,
      name,
      type: 'text',
      topic: null,
      categoryId: parent.categoryId,
      position: 0,
      slowmodeSeconds: 0,
      overrides: [],
      createdAt: now,
      parentChannelId: parent.id,
      thread: {
        ownerId: userId,
        rootMessageId,
        isArchived: false,
        isLocked: false,
        autoArchiveMinutes,
        lastActivityAt: now,
        tagIds,
      },
    };
    w.channels.set(t.id, t);
    return t;
  };
  const threadName = (raw: string) => {
    const name = raw.trim();
    if (!name || name.length > 100)
      throw badRequest('messages.request_invalid', 'A thread name has 1 to 100 characters.');
    return name;
  };

  app.get(
    '/api/channels/:channelId/threads',
    { schema: { params: params('channelId'), querystring: obj({ archived: qBool, limit: qInt }) } },
    async (req) => {
      const parent = w.visibleChannel((req.params as P<'channelId'>).channelId, req.userId);
      const q = req.query as { archived?: string; limit?: string };
      const archived = q.archived === 'true';
      const limit = Math.min(Math.max(Number(q.limit ?? 25), 1), 100);
      const threads = w
        .threadsOf(parent.id)
        .filter((t) => t.thread!.isArchived === archived)
        .sort((a, b) => b.thread!.lastActivityAt.localeCompare(a.thread!.lastActivityAt));
      return { threads: threads.slice(0, limit).map((t) => threadRecord(t, req.userId)) };
    },
  );

  app.post(
    '/api/channels/:channelId/threads',
    {
      config: { invalidCode: 'messages.request_invalid' },
      schema: {
        params: params('channelId'),
        body: obj(
          {
            name: str(0, 200),
            rootMessageId: { type: ['string', 'null'], maxLength: 100 },
            autoArchiveMinutes: int(60, 10080),
          },
          ['name'],
        ),
      },
    },
    async (req, reply) => {
      const parent = w.visibleChannel((req.params as P<'channelId'>).channelId, req.userId);
      if (!isTextLike(parent.type) || parent.parentChannelId)
        throw badRequest('voice.channel_type_invalid', 'Threads start in text channels.');
      w.requireChannelPermission(parent, req.userId, 'SendMessages');
      const b = req.body as { name: string; rootMessageId?: string | null; autoArchiveMinutes?: number };
      const root = b.rootMessageId ? w.message(parent.id, b.rootMessageId) : null;
      if (root && w.threadsOf(parent.id).some((t) => t.thread!.rootMessageId === root.id))
        throw badRequest('messages.request_invalid', 'This message already has a thread.');
      const t = newThread(parent, req.userId, threadName(b.name), root?.id ?? null, b.autoArchiveMinutes ?? 1440);
      emitThread('ThreadCreated', t);
      return reply.code(201).send(threadRecord(t, req.userId));
    },
  );

  app.get('/api/threads/:threadId', { schema: { params: params('threadId') } }, async (req) =>
    threadRecord(threadOf(req), req.userId),
  );

  const mayManageThread = (t: Channel, userId: string, ownerToo: boolean) => {
    if (ownerToo && t.thread!.ownerId === userId) return;
    if (!w.channelPermissions(w.channels.get(t.parentChannelId!)!, userId).has('ManageMessages'))
      throw forbidden('messages.operation_forbidden', 'This needs the ManageMessages permission.', {
        permission: 'ManageMessages',
      });
  };

  app.patch(
    '/api/threads/:threadId',
    { schema: { params: params('threadId'), body: obj({ isLocked: bool, name: str(0, 200) }) } },
    async (req) => {
      const t = threadOf(req);
      const b = req.body as { isLocked?: boolean; name?: string };
      if (b.isLocked !== undefined) {
        mayManageThread(t, req.userId, false);
        t.thread!.isLocked = b.isLocked;
      }
      if (b.name !== undefined) {
        mayManageThread(t, req.userId, true);
        t.name = threadName(b.name);
      }
      emitThread('ThreadUpdated', t);
      return threadRecord(t, req.userId);
    },
  );
  for (const [path, archived] of [
    ['archive', true],
    ['unarchive', false],
  ] as const) {
    app.post(`/api/threads/:threadId/${path}`, { schema: { params: params('threadId') } }, async (req) => {
      const t = threadOf(req);
      mayManageThread(t, req.userId, true);
      t.thread!.isArchived = archived;
      // Unarchiving counts as activity, so the thread does not archive itself again at once.
      if (!archived) t.thread!.lastActivityAt = new Date().toISOString();
      emitThread('ThreadUpdated', t);
      return threadRecord(t, req.userId);
    });
  }
  app.delete('/api/threads/:threadId', { schema: { params: params('threadId') } }, async (req, reply) => {
    const t = threadOf(req);
    mayManageThread(t, req.userId, false);
    for (const m of w.messages.get(t.id) ?? []) w.messageIndex.delete(m.id);
    w.messages.delete(t.id);
    w.channels.delete(t.id);
    emitThread('ThreadDeleted', t, { threadId: t.id, parentChannelId: t.parentChannelId });
    return reply.code(204).send();
  });

  const forumOf = (req: FastifyRequest) => {
    const c = w.visibleChannel((req.params as P<'channelId'>).channelId, req.userId);
    if (c.type !== 'forum') throw badRequest('voice.channel_type_invalid', 'This is not a forum channel.');
    let f = state().forums.get(c.id);
    if (!f) state().forums.set(c.id, (f = { tags: [], guidelines: c.topic, requireTagOnPost: false }));
    return { c, f };
  };
  const postRecord = (t: Channel, viewer: string) => {
    const first = w.roomMessages(t.id)[0];
    const author = person(t.thread!.ownerId);
    // The card text: the opening message on one line, cut to 180 characters.
    const flat = (first?.content ?? '').replace(/\s+/g, ' ').trim();
    const excerpt = flat.length > 180 ? `${flat.slice(0, 177)}...` : flat;
    return {
      id: t.id,
      thread: threadRecord(t, viewer),
      name: t.name,
      content: first?.content ?? '',
      excerpt,
      authorId: t.thread!.ownerId,
      authorDisplayName: author.displayName,
      authorAvatarUrl: author.avatarUrl,
      tagIds: [...t.thread!.tagIds],
      createdAt: t.createdAt,
      firstMessage: first ? channelMessageRecord(w, first, viewer) : null,
    };
  };

  app.get(
    '/api/channels/:channelId/forum/posts',
    { schema: { params: params('channelId'), querystring: obj({ archived: qBool, tagId: id, limit: qInt }) } },
    async (req) => {
      const { c, f } = forumOf(req);
      const q = req.query as { archived?: string; tagId?: string; limit?: string };
      const limit = Math.min(Math.max(Number(q.limit ?? 25), 1), 100);
      const posts = w
        .threadsOf(c.id)
        .filter(
          (t) => t.thread!.isArchived === (q.archived === 'true') && (!q.tagId || t.thread!.tagIds.includes(q.tagId)),
        )
        .sort((a, b) => b.thread!.lastActivityAt.localeCompare(a.thread!.lastActivityAt))
        .slice(0, limit);
      return {
        posts: posts.map((t) => postRecord(t, req.userId)),
        availableTags: f.tags,
        guidelines: f.guidelines,
        requireTagOnPost: f.requireTagOnPost,
      };
    },
  );

  app.post(
    '/api/channels/:channelId/forum/posts',
    {
      config: { invalidCode: 'messages.request_invalid' },
      schema: {
        params: params('channelId'),
        body: obj({ name: str(0, 200), content: str(0, 4000), tagIds: ids(5) }, ['name', 'content']),
      },
    },
    async (req, reply) => {
      const { c, f } = forumOf(req);
      w.requireChannelPermission(c, req.userId, 'SendMessages');
      const b = req.body as { name: string; content: string; tagIds?: string[] };
      const tagIds = [...new Set(b.tagIds ?? [])];
      if (tagIds.some((t) => !f.tags.some((x) => x.id === t)))
        throw badRequest('messages.request_invalid', 'Unknown forum tag.');
      if (f.requireTagOnPost && tagIds.length === 0)
        throw badRequest('messages.request_invalid', 'This forum needs a tag on every post.');
      const content = b.content.trim();
      if (!content) throw badRequest('messages.content_required', 'The post is empty.');
      const t = newThread(c, req.userId, threadName(b.name), null, 10080, tagIds);
      const m: Message = {
        id: w.newId(),
        roomId: t.id,
        authorId: req.userId,
        content,
        createdAt: t.createdAt,
        editedAt: null,
        replyToId: null,
        reactions: [],
        attachments: [],
        linkPreview: null,
        pinnedAt: null,
        revisions: [],
      };
      w.addMessage(m);
      const post = postRecord(t, req.userId);
      emitThread('ThreadCreated', t);
      ctx.toServer(c.serverId, 'ForumPostCreated', postRecord(t, req.userId), c);
      return reply.code(201).send(post);
    },
  );

  app.post(
    '/api/channels/:channelId/forum/tags',
    { schema: { params: params('channelId'), body: obj({ name: str(1, 40), emoji: nullableStr(64) }, ['name']) } },
    async (req, reply) => {
      const { c, f } = forumOf(req);
      w.requireChannelPermission(c, req.userId, 'EditChannels');
      if (f.tags.length >= 20) throw badRequest('messages.request_invalid', 'A forum has at most 20 tags.');
      const b = req.body as { name: string; emoji?: string | null };
      const tag = { id: w.newId(), name: b.name.trim(), emoji: b.emoji ?? null };
      if (!tag.name) throw badRequest('messages.request_invalid', 'A tag needs a name.');
      f.tags.push(tag);
      return reply.code(201).send(tag);
    },
  );
  app.delete(
    '/api/channels/:channelId/forum/tags/:tagId',
    { schema: { params: params('channelId', 'tagId') } },
    async (req, reply) => {
      const { c, f } = forumOf(req);
      w.requireChannelPermission(c, req.userId, 'EditChannels');
      const tagId = (req.params as P<'tagId'>).tagId;
      if (!f.tags.some((t) => t.id === tagId)) throw notFound('common.not_found', 'This tag does not exist.');
      f.tags = f.tags.filter((t) => t.id !== tagId);
      for (const t of w.threadsOf(c.id)) t.thread!.tagIds = t.thread!.tagIds.filter((x) => x !== tagId);
      return reply.code(204).send();
    },
  );
  app.patch(
    '/api/channels/:channelId/forum/settings',
    { schema: { params: params('channelId'), body: obj({ guidelines: nullableStr(4000), requireTagOnPost: bool }) } },
    async (req, reply) => {
      const { c, f } = forumOf(req);
      w.requireChannelPermission(c, req.userId, 'EditChannels');
      const b = req.body as { guidelines?: string | null; requireTagOnPost?: boolean };
      if (b.guidelines !== undefined) f.guidelines = b.guidelines?.trim() || null;
      if (b.requireTagOnPost !== undefined) f.requireTagOnPost = b.requireTagOnPost;
      return reply.code(204).send();
    },
  );

  // ---- custom emoji
  const emojiRecord = (e: CustomEmoji) => ({
    id: e.id,
    serverId: e.serverId,
    name: e.name,
    url: e.url,
    imageUrl: e.url,
    isAnimated: e.isAnimated,
  });
  const emojiName = (raw: string) => {
    const name = raw.trim();
    if (!/^[A-Za-z0-9_]{2,32}$/.test(name))
      throw badRequest('common.request_invalid', 'An emoji name has 2 to 32 letters, digits or underscores.');
    return name;
  };
  const emojiOf = (serverId: string, emojiId: string) => {
    const e = w.emojis.get(emojiId);
    if (!e || e.serverId !== serverId) throw notFound('common.not_found', 'This emoji does not exist.');
    return e;
  };
  app.get('/api/servers/:serverId/emojis', { schema: { params: params('serverId') } }, async (req) => {
    const server = serverOf(req);
    return [...w.emojis.values()].filter((e) => e.serverId === server.id).map(emojiRecord);
  });
  app.post(
    '/api/servers/:serverId/emojis/upload-session',
    { schema: { params: params('serverId'), body: uploadBody } },
    async (req) => {
      const server = serverOf(req);
      mayManage(server.id, req.userId, 'ManageCustomEmoji');
      return createUploadSession(ctx, req.userId, req.body as never, {
        purpose: 'emojis',
        scopeId: server.id,
        maxSize: 256 * 1024,
        types: ['image/'],
        invalidCode: 'moderation.server_media_invalid',
      });
    },
  );
  app.post(
    '/api/servers/:serverId/emojis',
    {
      schema: {
        params: params('serverId'),
        body: obj({ name: str(1, 64), objectKey: str(1, 500), isAnimated: bool }, ['name', 'objectKey']),
      },
    },
    async (req, reply) => {
      const server = serverOf(req);
      mayManage(server.id, req.userId, 'ManageCustomEmoji');
      const b = req.body as { name: string; objectKey: string; isAnimated?: boolean };
      const name = emojiName(b.name);
      if ([...w.emojis.values()].filter((e) => e.serverId === server.id).length >= 100)
        throw badRequest('common.request_invalid', 'A server has at most 100 emoji.');
      const upload = finishedUpload(
        ctx,
        req.userId,
        b.objectKey,
        'emojis',
        server.id,
        'moderation.server_media_invalid',
      );
      const e: CustomEmoji = {
        id: w.newId(),
        serverId: server.id,
        name,
        objectKey: upload.objectKey,
        url: publicUrl(ctx, upload.objectKey),
        isAnimated: b.isAnimated ?? upload.contentType === 'image/gif',
        creatorId: req.userId,
        createdAt: new Date().toISOString(),
      };
      w.emojis.set(e.id, e);
      return reply.code(201).send(emojiRecord(e));
    },
  );
  app.patch(
    '/api/servers/:serverId/emojis/:emojiId',
    { schema: { params: params('serverId', 'emojiId'), body: obj({ name: str(1, 64) }, ['name']) } },
    async (req) => {
      const server = serverOf(req);
      mayManage(server.id, req.userId, 'ManageCustomEmoji');
      const e = emojiOf(server.id, (req.params as P<'emojiId'>).emojiId);
      e.name = emojiName((req.body as { name: string }).name);
      return emojiRecord(e);
    },
  );
  app.delete(
    '/api/servers/:serverId/emojis/:emojiId',
    { schema: { params: params('serverId', 'emojiId') } },
    async (req, reply) => {
      const server = serverOf(req);
      mayManage(server.id, req.userId, 'ManageCustomEmoji');
      w.emojis.delete(emojiOf(server.id, (req.params as P<'emojiId'>).emojiId).id);
      return reply.code(204).send();
    },
  );

  // ---- stickers and sounds
  for (const kind of ['stickers', 'sounds'] as const) {
    const store = () => state()[kind];
    const record = (m: Media) =>
      kind === 'stickers'
        ? { id: m.id, name: m.name, imageUrl: m.url, url: m.url }
        : { id: m.id, name: m.name, url: m.url, durationMs: m.durationMs ?? null };
    const item = (serverId: string, itemId: string) => {
      const m = store().get(itemId);
      if (!m || m.serverId !== serverId) throw notFound('common.not_found', 'This item does not exist.');
      return m;
    };
    app.get(`/api/servers/:serverId/${kind}`, { schema: { params: params('serverId') } }, async (req) => {
      const server = serverOf(req);
      return [...store().values()].filter((m) => m.serverId === server.id).map(record);
    });
    app.post(
      `/api/servers/:serverId/${kind}/upload-session`,
      { schema: { params: params('serverId'), body: uploadBody } },
      async (req) => {
        const server = serverOf(req);
        mayManage(server.id, req.userId, 'ManageCustomEmoji');
        return createUploadSession(ctx, req.userId, req.body as never, {
          purpose: kind,
          scopeId: server.id,
          maxSize: kind === 'stickers' ? 512 * 1024 : 1024 * 1024,
          types: kind === 'stickers' ? ['image/'] : ['audio/'],
          invalidCode: 'moderation.server_media_invalid',
        });
      },
    );
    app.post(
      `/api/servers/:serverId/${kind}`,
      {
        schema: {
          params: params('serverId'),
          body: obj(
            { objectKey: str(1, 500), name: str(1, 32), durationMs: nullableInt(1, 10_000) },
            kind === 'sounds' ? ['objectKey', 'name', 'durationMs'] : ['objectKey', 'name'],
          ),
        },
      },
      async (req, reply) => {
        const server = serverOf(req);
        mayManage(server.id, req.userId, 'ManageCustomEmoji');
        const b = req.body as { objectKey: string; name: string; durationMs?: number | null };
        const upload = finishedUpload(ctx, req.userId, b.objectKey, kind, server.id, 'moderation.server_media_invalid');
        const name = b.name.trim();
        if (!name) throw badRequest('common.request_invalid', 'A name is required.');
        const m: Media = {
          id: w.newId(),
          serverId: server.id,
          name,
          objectKey: upload.objectKey,
          url: publicUrl(ctx, upload.objectKey),
          durationMs: b.durationMs ?? undefined,
          createdAt: new Date().toISOString(),
        };
        store().set(m.id, m);
        return reply.code(201).send(record(m));
      },
    );
    app.patch(
      `/api/servers/:serverId/${kind}/:itemId`,
      { schema: { params: params('serverId', 'itemId'), body: obj({ name: str(1, 32) }, ['name']) } },
      async (req) => {
        const server = serverOf(req);
        mayManage(server.id, req.userId, 'ManageCustomEmoji');
        const m = item(server.id, (req.params as P<'itemId'>).itemId);
        const name = (req.body as { name: string }).name.trim();
        if (!name) throw badRequest('common.request_invalid', 'A name is required.');
        m.name = name;
        return record(m);
      },
    );
    app.delete(
      `/api/servers/:serverId/${kind}/:itemId`,
      { schema: { params: params('serverId', 'itemId') } },
      async (req, reply) => {
        const server = serverOf(req);
        mayManage(server.id, req.userId, 'ManageCustomEmoji');
        store().delete(item(server.id, (req.params as P<'itemId'>).itemId).id);
        return reply.code(204).send();
      },
    );
  }

  app.post(
    '/api/channels/:channelId/soundboard/play',
    { schema: { params: params('channelId'), body: obj({ soundId: id }, ['soundId']) } },
    async (req, reply) => {
      const c = w.visibleChannel((req.params as P<'channelId'>).channelId, req.userId);
      if (!w.voice.get(`channel:${c.id}`)?.has(req.userId))
        throw badRequest('voice.channel_not_found', 'Join the voice channel to play sounds.');
      w.requireChannelPermission(c, req.userId, 'Speak');
      const sound = state().sounds.get((req.body as { soundId: string }).soundId);
      if (!sound || sound.serverId !== c.serverId) throw notFound('common.not_found', 'This sound does not exist.');
      ctx.toServer(
        c.serverId,
        'SoundboardPlayed',
        { channelId: c.id, soundId: sound.id, url: sound.url, userId: req.userId },
        c,
      );
      return reply.code(204).send();
    },
  );

  // ---- scheduled events
  const eventRecord = (e: ServerEvent, viewer: string) => ({
    id: e.id,
    serverId: e.serverId,
    name: e.name,
    description: e.description,
    startsAt: e.startsAt,
    location: e.location,
    channelId: e.channelId,
    creatorId: e.creatorId,
    isCurrentUserInterested: e.interested.has(viewer),
    interestedCount: e.interested.size,
    status: Date.parse(e.startsAt) > Date.now() ? 'scheduled' : 'active',
  });
  const eventOf = (serverId: string, eventId: string) => {
    const e = state().events.get(eventId);
    if (!e || e.serverId !== serverId) throw notFound('common.not_found', 'This event does not exist.');
    return e;
  };
  const mayManageEvents = (serverId: string, userId: string) => {
    const p = w.serverPermissions(serverId, userId);
    if (!p.has('ManageServerSettings'))
      throw forbidden('messages.operation_forbidden', 'This needs the ManageServerSettings permission.', {
        permission: 'ManageServerSettings',
      });
  };
  const eventBody = {
    name: str(0, 100),
    description: nullableStr(1000),
    startsAt: str(1, 40),
    location: enumOf(['VoiceChannel', 'StageChannel', 'External']),
    channelId: { type: ['string', 'null'], maxLength: 100 },
  };
  const checkEvent = (serverId: string, e: Partial<ServerEvent>) => {
    if (e.name !== undefined && !e.name.trim()) throw badRequest('common.request_invalid', 'An event needs a name.');
    if (e.startsAt !== undefined && Number.isNaN(Date.parse(e.startsAt)))
      throw badRequest('common.request_invalid', 'startsAt must be an ISO 8601 time stamp.');
    if (e.channelId) {
      const c = w.channels.get(e.channelId);
      if (!c || c.serverId !== serverId) throw notFound('voice.channel_not_found', 'This channel does not exist.');
    }
  };

  app.get(
    '/api/servers/:serverId/events',
    { schema: { params: params('serverId'), querystring: obj({ status: str(1, 20) }) } },
    async (req) => {
      const server = serverOf(req);
      const status = (req.query as { status?: string }).status;
      return [...state().events.values()]
        .filter((e) => e.serverId === server.id)
        .map((e) => eventRecord(e, req.userId))
        .filter((e) => !status || e.status === status)
        .sort((a, b) => a.startsAt.localeCompare(b.startsAt));
    },
  );
  app.post(
    '/api/servers/:serverId/events',
    { schema: { params: params('serverId'), body: obj(eventBody, ['name', 'startsAt']) } },
    async (req, reply) => {
      const server = serverOf(req);
      mayManageEvents(server.id, req.userId);
      const b = req.body as {
        name: string;
        description?: string | null;
        startsAt: string;
        location?: string;
        channelId?: string | null;
      };
      checkEvent(server.id, b);
      const e: ServerEvent = {
        id: w.newId(),
        serverId: server.id,
        name: b.name.trim(),
        description: b.description?.trim() || null,
        startsAt: new Date(b.startsAt).toISOString(),
        location: b.location ?? 'VoiceChannel',
        channelId: b.channelId ?? null,
        creatorId: req.userId,
        interested: new Set(),
      };
      state().events.set(e.id, e);
      return reply.code(201).send(eventRecord(e, req.userId));
    },
  );
  app.patch(
    '/api/servers/:serverId/events/:eventId',
    { schema: { params: params('serverId', 'eventId'), body: obj(eventBody) } },
    async (req) => {
      const server = serverOf(req);
      mayManageEvents(server.id, req.userId);
      const e = eventOf(server.id, (req.params as P<'eventId'>).eventId);
      const b = req.body as Partial<ServerEvent>;
      checkEvent(server.id, b);
      if (b.name !== undefined) e.name = b.name.trim();
      if (b.description !== undefined) e.description = b.description?.trim() || null;
      if (b.startsAt !== undefined) e.startsAt = new Date(b.startsAt).toISOString();
      if (b.location !== undefined) e.location = b.location;
      if (b.channelId !== undefined) e.channelId = b.channelId;
      return eventRecord(e, req.userId);
    },
  );
  app.delete(
    '/api/servers/:serverId/events/:eventId',
    { schema: { params: params('serverId', 'eventId') } },
    async (req, reply) => {
      const server = serverOf(req);
      mayManageEvents(server.id, req.userId);
      state().events.delete(eventOf(server.id, (req.params as P<'eventId'>).eventId).id);
      return reply.code(204).send();
    },
  );
  for (const interested of [true, false]) {
    const handler = async (req: FastifyRequest, reply: import('fastify').FastifyReply) => {
      const server = serverOf(req);
      const e = eventOf(server.id, (req.params as P<'eventId'>).eventId);
      if (interested) e.interested.add(req.userId);
      else e.interested.delete(req.userId);
      return reply.code(204).send();
    };
    const opts = { schema: { params: params('serverId', 'eventId') } };
    if (interested) app.post('/api/servers/:serverId/events/:eventId/interest', opts, handler);
    else app.delete('/api/servers/:serverId/events/:eventId/interest', opts, handler);
  }

  // ---- notification preferences
  const serverPrefs = (serverId: string, userId: string) =>
    (state().serverPrefs.get(`${userId}:${serverId}`) as
      | { level: string; suppressEveryone: boolean; suppressRoleMentions: boolean; mutedUntil: string | null }
      | undefined) ?? { level: 'Default', suppressEveryone: false, suppressRoleMentions: false, mutedUntil: null };
  const categoryPrefs = (serverId: string, userId: string) =>
    w.serverCategories(serverId).map(
      (c) =>
        (state().categoryPrefs.get(`${userId}:${c.id}`) as object | undefined) ?? {
          categoryId: c.id,
          level: 'Default',
          mutedUntil: null,
        },
    );
  const when = (raw: string | null | undefined) => {
    if (raw === null || raw === undefined) return null;
    if (Number.isNaN(Date.parse(raw)))
      throw badRequest('common.request_invalid', 'mutedUntil must be an ISO 8601 time stamp or null.');
    return new Date(raw).toISOString();
  };

  app.get(
    '/api/servers/:serverId/notification-preferences',
    { schema: { params: params('serverId') } },
    async (req) => {
      const server = serverOf(req);
      return { server: serverPrefs(server.id, req.userId), categories: categoryPrefs(server.id, req.userId) };
    },
  );
  app.put(
    '/api/servers/:serverId/notification-preferences',
    {
      schema: {
        params: params('serverId'),
        body: obj(
          {
            level: enumOf(LEVELS),
            suppressEveryone: bool,
            suppressRoleMentions: bool,
            mutedUntil: { type: ['string', 'null'], maxLength: 40 },
          },
          ['level'],
        ),
      },
    },
    async (req) => {
      const server = serverOf(req);
      const b = req.body as {
        level: string;
        suppressEveryone?: boolean;
        suppressRoleMentions?: boolean;
        mutedUntil?: string | null;
      };
      const current = serverPrefs(server.id, req.userId);
      const next = {
        level: b.level,
        suppressEveryone: b.suppressEveryone ?? current.suppressEveryone,
        suppressRoleMentions: b.suppressRoleMentions ?? current.suppressRoleMentions,
        mutedUntil: b.mutedUntil === undefined ? current.mutedUntil : when(b.mutedUntil),
      };
      state().serverPrefs.set(`${req.userId}:${server.id}`, next);
      return next;
    },
  );
  app.put(
    '/api/servers/:serverId/categories/:categoryId/notification-preferences',
    {
      schema: {
        params: params('serverId', 'categoryId'),
        body: obj({ level: enumOf(LEVELS), mutedUntil: { type: ['string', 'null'], maxLength: 40 } }, ['level']),
      },
    },
    async (req) => {
      const server = serverOf(req);
      const categoryId = (req.params as P<'categoryId'>).categoryId;
      const cat = w.categories.get(categoryId);
      if (!cat || cat.serverId !== server.id) throw notFound('common.not_found', 'This category does not exist.');
      const b = req.body as { level: string; mutedUntil?: string | null };
      const next = { categoryId, level: b.level, mutedUntil: when(b.mutedUntil) };
      state().categoryPrefs.set(`${req.userId}:${categoryId}`, next);
      return next;
    },
  );
}
