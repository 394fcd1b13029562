// Channel messages: pages, context, sending, edits, deletion, reactions, pins, attachments, search,
// read states, channel preferences, voice join and leave, and the global message search.
import type { FastifyInstance, FastifyRequest } from 'fastify';
import type { Context } from '../context.js';
import { badRequest, conflict, forbidden, notFound, tooMany } from '../errors.js';
import { obj, str, nullableStr, bool, id, ids, list, params, qInt, enumOf, uploadBody } from '../schema.js';
import { stickerOf } from './community.js';
import { applyReactionRoles } from './discovery.js';
import { channelMessageRecord, conversationMessageRecord, reactionRecords } from '../views.js';
import { createUploadSession, finishedUpload, publicUrl } from '../storage.js';
import { readSnapshot } from './servers.js';
import { isStageSpeaker } from './community.js';
import { isTextLike, isVoiceLike, type Channel, type Message, type LinkPreview, type Reaction } from '../model.js';
import type { World } from '../state.js';
// Search folds text exactly as the client's switcher and highlighting do, from the one description.
import { foldForSearch as foldText } from '../../../client/i18n/textMatch.js';

type P<T extends string> = { [K in T]: string };

const MSG = { invalidCode: 'messages.request_invalid' };
const MAX_CONTENT = 4000;

export const linkPreviewSchema = obj(
  {
    url: str(1, 2048),
    title: nullableStr(300),
    description: nullableStr(1000),
    siteName: nullableStr(100),
    imageUrl: nullableStr(2048),
  },
  ['url'],
);
export const emojiBody = obj({ unicodeEmoji: str(1, 64), customEmojiId: id });

/** A link preview the client attached, kept only when its addresses are web addresses. */
export function cleanPreview(p: LinkPreview | undefined, suppress: boolean | undefined): LinkPreview | null {
  if (!p || suppress) return null;
  const web = (u: string | null | undefined) => !u || /^https?:\/\//i.test(u);
  if (!web(p.url) || !web(p.imageUrl))
    throw badRequest('messages.request_invalid', 'Link preview addresses must be http or https.');
  return {
    url: p.url,
    title: p.title ?? null,
    description: p.description ?? null,
    siteName: p.siteName ?? null,
    imageUrl: p.imageUrl ?? null,
  };
}

function pageOf(list: Message[], before: string | undefined, limit: number) {
  let end = list.length;
  if (before) {
    end = list.findIndex((m) => m.id === before);
    if (end < 0) throw notFound('messages.message_not_found', 'The cursor message does not exist.');
  }
  const start = Math.max(0, end - limit);
  const page = list.slice(start, end);
  return { page, hasMore: start > 0, oldestId: page[0]?.id ?? null };
}

/** The answer of a messages page (channel or conversation): `limit` defaults to 50, at most 100. */
export function messagePage<R>(
  list: Message[],
  query: { before?: string; limit?: string },
  toRecord: (m: Message) => R,
) {
  const { page, hasMore, oldestId } = pageOf(list, query.before, Math.min(Math.max(Number(query.limit ?? 50), 1), 100));
  return { messages: page.map(toRecord), hasMore, oldestId };
}

/** The messages around `target`: up to `before` older and `after` newer ones (default 25, at most 100). */
export function messageContext<R>(
  list: Message[],
  target: Message,
  query: { before?: string; after?: string },
  toRecord: (m: Message) => R,
) {
  const at = list.indexOf(target);
  const start = Math.max(0, at - Math.min(Number(query.before ?? 25), 100));
  const end = Math.min(list.length, at + 1 + Math.min(Number(query.after ?? 25), 100));
  return {
    messages: list.slice(start, end).map(toRecord),
    hasOlder: start > 0,
    hasNewer: end < list.length,
    messageId: target.id,
  };
}

export interface ReactionTarget {
  key: string;
  kind: 'unicode' | 'custom';
  unicodeEmoji: string | null;
  customEmojiId: string | null;
}

/**
 * The reaction a body names: a unicode emoji, or a custom emoji of one of the user's servers
 * (`serverId` given: that server's own, or any of the user's servers with UseExternalEmoji).
 */
export function reactionTarget(
  w: World,
  userId: string,
  body: { unicodeEmoji?: string; customEmojiId?: string },
  serverId: string | null,
): ReactionTarget {
  if (!!body.unicodeEmoji === !!body.customEmojiId)
    throw badRequest('messages.request_invalid', 'Give either unicodeEmoji or customEmojiId.');
  if (body.customEmojiId) {
    const e = w.emojis.get(body.customEmojiId);
    const usable =
      e &&
      w.member(e.serverId, userId) &&
      (serverId === null || e.serverId === serverId || w.serverPermissions(serverId, userId).has('UseExternalEmoji'));
    if (!e || !usable)
      throw notFound('messages.request_invalid', 'This custom emoji does not exist or cannot be used here.');
    return { key: e.id, kind: 'custom', unicodeEmoji: null, customEmojiId: e.id };
  }
  const emoji = body.unicodeEmoji!.trim();
  if (!emoji || /[\s<>]/.test(emoji) || [...emoji].length > 16)
    throw badRequest('messages.request_invalid', 'The emoji is not valid.');
  return { key: emoji, kind: 'unicode', unicodeEmoji: emoji, customEmojiId: null };
}

/** Adds or removes one user's reaction; returns whether anything changed. */
export function toggleReaction(m: Message, target: ReactionTarget, userId: string, add: boolean): boolean {
  let r = m.reactions.find((x) => x.key === target.key);
  if (add) {
    if (r?.userIds.includes(userId)) return false;
    if (!r) {
      if (m.reactions.length >= 20)
        throw badRequest('messages.request_invalid', 'A message holds at most 20 different reactions.');
      r = { ...target, userIds: [] } as Reaction;
      m.reactions.push(r);
    }
    r.userIds.push(userId);
    return true;
  }
  if (!r || !r.userIds.includes(userId)) return false;
  r.userIds = r.userIds.filter((u) => u !== userId);
  if (r.userIds.length === 0) m.reactions = m.reactions.filter((x) => x !== r);
  return true;
}

/** How a reaction reads in a notification: the emoji, or the custom emoji's name in colons. */
export function reactionLabel(w: World, target: ReactionTarget): string {
  return target.unicodeEmoji ?? `:${w.emojis.get(target.customEmojiId!)?.name ?? 'emoji'}:`;
}

/**
 * Records a user's report of a message (`reported` holds who reported what): never their own
 * message, a reason of at most 500 characters, and once per message.
 */
export function recordReport(reported: Set<string>, m: Message, userId: string, reason: string | undefined): void {
  if (m.authorId === userId) throw badRequest('messages.self_report_forbidden', 'You cannot report your own message.');
  if ((reason ?? '').length > 500)
    throw badRequest('messages.report_reason_too_long', 'The report reason must be 500 characters or fewer.');
  const key = `${userId}:${m.id}`;
  if (reported.has(key)) throw conflict('messages.report_already_exists', 'You already reported this message.');
  reported.add(key);
}

const POLL_HOURS = [1, 4, 8, 24, 72, 168];

/** A poll from a send body: 2 to 8 distinct options (ignoring case) of at most 80 characters. */
export function makePoll(w: World, raw: unknown): Message['poll'] {
  const p = raw as { question?: unknown; options?: unknown; multipleChoice?: unknown; durationHours?: unknown };
  const question = typeof p.question === 'string' ? p.question.trim() : '';
  const options = Array.isArray(p.options) ? p.options.map((o) => (typeof o === 'string' ? o.trim() : '')) : [];
  const invalid = (why: string) => badRequest('messages.poll_invalid', why);
  if (!question || question.length > 200) throw invalid('The question must have 1 to 200 characters.');
  if (options.length < 2 || options.length > 8 || options.some((o) => !o || o.length > 80))
    throw invalid('A poll has 2 to 8 options of 1 to 80 characters.');
  if (new Set(options.map((o) => o.toLocaleLowerCase('tr'))).size !== options.length)
    throw invalid('Poll options must differ.');
  if (p.multipleChoice !== undefined && typeof p.multipleChoice !== 'boolean')
    throw invalid('multipleChoice must be true or false.');
  const hours = p.durationHours ?? null;
  if (hours !== null && !POLL_HOURS.includes(hours as number))
    throw invalid('durationHours must be null, 1, 4, 8, 24, 72 or 168.');
  return {
    question,
    options: options.map((label) => ({ id: w.newId(), label, voterIds: [] })),
    multipleChoice: p.multipleChoice === true,
    closesAt: hours === null ? null : new Date(Date.now() + (hours as number) * 3_600_000).toISOString(),
  };
}

export function registerMessages(app: FastifyInstance, ctx: Context) {
  const w = ctx.world;
  const reported = new Set<string>();
  const recentSends = new Map<string, number[]>();

  const channelOf = (req: FastifyRequest) => w.visibleChannel((req.params as P<'channelId'>).channelId, req.userId);
  const textChannel = (req: FastifyRequest) => {
    const c = channelOf(req);
    if (!isTextLike(c.type)) throw badRequest('voice.channel_type_invalid', 'This channel has no messages.');
    return c;
  };
  const readable = (req: FastifyRequest) => {
    const c = textChannel(req);
    w.requireChannelPermission(c, req.userId, 'ReadMessageHistory');
    return c;
  };
  const messageIn = (c: Channel, req: FastifyRequest) => w.message(c.id, (req.params as P<'messageId'>).messageId);

  const rateLimit = (userId: string) => {
    const now = Date.now();
    const times = (recentSends.get(userId) ?? []).filter((t) => now - t < 10_000);
    if (times.length >= 30)
      throw tooMany(
        'messages.rate_limited',
        'You are sending messages too fast.',
        Math.ceil((10_000 - (now - times[0])) / 1000),
      );
    times.push(now);
    recentSends.set(userId, times);
  };

  const mayModerate = (c: Channel, userId: string) => w.channelPermissions(c, userId).has('ManageMessages');

  app.get(
    '/api/channels/:channelId/messages',
    { config: MSG, schema: { params: params('channelId'), querystring: obj({ before: id, limit: qInt }) } },
    async (req) => {
      const c = readable(req);
      return messagePage(w.roomMessages(c.id), req.query as { before?: string; limit?: string }, (m) =>
        channelMessageRecord(w, m, req.userId),
      );
    },
  );

  app.get(
    '/api/channels/:channelId/messages/:messageId/context',
    {
      config: MSG,
      schema: { params: params('channelId', 'messageId'), querystring: obj({ before: qInt, after: qInt }) },
    },
    async (req) => {
      const c = readable(req);
      const target = messageIn(c, req);
      return messageContext(w.roomMessages(c.id), target, req.query as { before?: string; after?: string }, (m) =>
        channelMessageRecord(w, m, req.userId),
      );
    },
  );

  app.post(
    '/api/channels/:channelId/messages',
    {
      config: MSG,
      schema: {
        params: params('channelId'),
        body: obj({
          content: str(0, 100_000),
          replyToMessageId: { type: ['string', 'null'], maxLength: 100 },
          attachments: list(obj({ objectKey: str(1, 500), fileName: str(1, 255) }, ['objectKey']), 50),
          linkPreview: linkPreviewSchema,
          suppressLinkPreview: bool,
          stickerId: { type: ['string', 'null'] },
          poll: { type: ['object', 'null'] },
        }),
      },
    },
    async (req, reply) => {
      const c = textChannel(req);
      const me = req.userId;
      const perms = w.channelPermissions(c, me);
      if (!perms.has('SendMessages'))
        throw forbidden('messages.operation_forbidden', 'You cannot send messages in this channel.', {
          permission: 'SendMessages',
        });
      const member = w.member(c.serverId, me)!;
      if (member.isTextMuted || (member.timedOutUntil && Date.parse(member.timedOutUntil) > Date.now()))
        throw forbidden('messages.send_blocked', 'You cannot send messages right now.');
      const b = req.body as {
        content?: string;
        replyToMessageId?: string | null;
        attachments?: { objectKey: string; fileName?: string }[];
        linkPreview?: LinkPreview;
        suppressLinkPreview?: boolean;
        stickerId?: string | null;
        poll?: object | null;
      };
      const content = (b.content ?? '').trim();
      const attachments = b.attachments ?? [];
      const poll = b.poll ? makePoll(w, b.poll) : null;
      if (poll && attachments.length)
        throw badRequest('messages.poll_with_attachment_unsupported', 'Poll messages cannot have attachments.');
      let sticker: Message['sticker'] = null;
      if (b.stickerId) {
        const st = stickerOf(w, b.stickerId);
        if (!st || !w.member(st.serverId, me))
          throw notFound('messages.request_invalid', 'This sticker does not exist.');
        sticker = { id: st.id, url: st.url, name: st.name, description: null };
      }
      if (content.length > MAX_CONTENT)
        throw badRequest('messages.content_invalid', `A message has at most ${MAX_CONTENT} characters.`);
      if (!content && attachments.length === 0 && !poll && !sticker)
        throw badRequest('messages.content_required', 'The message is empty.');
      if (attachments.length > 10)
        throw badRequest('messages.attachment_limit_exceeded', 'A message has at most 10 attachments.');
      if (new Set(attachments.map((a) => a.objectKey)).size !== attachments.length)
        throw badRequest('messages.attachment_duplicate', 'The same file is attached twice.');
      const uploads = attachments.map((a) =>
        finishedUpload(ctx, me, a.objectKey, 'attachments', c.id, 'messages.attachment_upload_invalid'),
      );
      if (
        uploads.some((u) =>
          [...w.messageIndex.values()].some(
            (m) => !m.forwardedFrom && m.attachments.some((x) => x.objectKey === u.objectKey),
          ),
        )
      ) {
        throw badRequest('messages.attachment_duplicate', 'This file is already attached to a message.');
      }
      let replyToId: string | null = null;
      if (b.replyToMessageId) {
        const target = w.messageIndex.get(b.replyToMessageId);
        if (!target || target.roomId !== c.id)
          throw notFound('messages.reply_target_not_found', 'The message you reply to does not exist.');
        replyToId = target.id;
      }
      if (c.slowmodeSeconds > 0 && !perms.has('ManageMessages')) {
        const last = w.lastSend.get(`${me}:${c.id}`) ?? 0;
        const wait = Math.ceil((last + c.slowmodeSeconds * 1000 - Date.now()) / 1000);
        if (wait > 0) throw tooMany('messages.slowmode_rate_limited', 'Slowmode is on.', wait);
      }
      rateLimit(me);
      const now = new Date().toISOString();
      const m: Message = {
        id: w.newId(),
        roomId: c.id,
        authorId: me,
        content,
        createdAt: now,
        editedAt: null,
        replyToId,
        reactions: [],
        attachments: uploads.map((u, i) => ({
          id: w.newId(),
          objectKey: u.objectKey,
          fileName: attachments[i].fileName?.trim() || u.fileName,
          contentType: u.contentType,
          size: u.bytes!.length,
          url: publicUrl(ctx, u.objectKey),
        })),
        linkPreview: cleanPreview(b.linkPreview, b.suppressLinkPreview),
        pinnedAt: null,
        revisions: [],
        poll,
        sticker,
      };
      w.addMessage(m);
      if (c.thread) c.thread.lastActivityAt = now;
      w.lastSend.set(`${me}:${c.id}`, Date.now());
      w.readMarkers.set(`${me}:${c.id}`, { lastReadMessageId: m.id, lastReadAt: now });
      ctx.emitChannelMessage('NewMessage', m);
      // A thread's record carries its message count and last activity: its listeners hear the change.
      if (c.thread) ctx.threadChanged(c);
      notifyForMessage(c, m);
      return reply.code(201).send(channelMessageRecord(w, m, me));
    },
  );

  /** Mentions of users and roles, and replies, become notifications for their targets. */
  const notifyForMessage = (c: Channel, m: Message) => {
    const author = m.authorId;
    const notified = new Set<string>([author]);
    const base = {
      actorId: author,
      serverId: c.serverId,
      channelId: c.id,
      messageId: m.id,
      body: m.content.slice(0, 200),
    };
    const reach = (userId: string) => {
      const member = w.member(c.serverId, userId);
      return member && member.mentionsEnabled && w.canView(c, userId) && !w.isBlocked(userId, author);
    };
    for (const [, userId] of m.content.matchAll(/<@([^&>\s]{1,100})>/g)) {
      if (notified.has(userId) || !reach(userId)) continue;
      notified.add(userId);
      ctx.notify({ userId, type: 'user_tagged', ...base });
    }
    const authorPerms = w.serverPermissions(c.serverId, author);
    for (const [, roleId] of m.content.matchAll(/<@&([^>\s]{1,100})>/g)) {
      const role = w.roles.get(roleId);
      if (!role || role.serverId !== c.serverId || (!role.mentionable && !authorPerms.has('Administrator'))) continue;
      for (const member of w.members.get(c.serverId)!.values()) {
        if (!member.roleIds.includes(roleId) || notified.has(member.userId) || !reach(member.userId)) continue;
        notified.add(member.userId);
        ctx.notify({ userId: member.userId, type: 'role_tagged', ...base });
      }
    }
    const target = m.replyToId ? w.messageIndex.get(m.replyToId) : undefined;
    if (target && !notified.has(target.authorId) && reach(target.authorId))
      ctx.notify({ userId: target.authorId, type: 'reply_received', ...base });
  };

  app.patch(
    '/api/channels/:channelId/messages/:messageId',
    {
      config: MSG,
      schema: {
        params: params('channelId', 'messageId'),
        body: obj({ content: str(0, 100_000), suppressLinkPreview: bool }, ['content']),
      },
    },
    async (req) => {
      const c = textChannel(req);
      const m = messageIn(c, req);
      if (m.authorId !== req.userId)
        throw forbidden('messages.operation_forbidden', 'Only the author can edit a message.');
      const b = req.body as { content: string; suppressLinkPreview?: boolean };
      const content = b.content.trim();
      if (content.length > MAX_CONTENT)
        throw badRequest('messages.content_invalid', `A message has at most ${MAX_CONTENT} characters.`);
      if (!content && m.attachments.length === 0 && !m.poll && !m.sticker)
        throw badRequest('messages.content_required', 'The message is empty.');
      if (content !== m.content) {
        m.revisions.push({ content: m.content, editedAt: m.editedAt ?? m.createdAt });
        m.content = content;
        m.editedAt = new Date().toISOString();
      }
      if (b.suppressLinkPreview) m.linkPreview = null;
      ctx.emitChannelMessage('MessageUpdated', m);
      return channelMessageRecord(w, m, req.userId);
    },
  );

  app.delete(
    '/api/channels/:channelId/messages/:messageId',
    { schema: { params: params('channelId', 'messageId') } },
    async (req, reply) => {
      const c = textChannel(req);
      const m = messageIn(c, req);
      if (m.authorId !== req.userId && !mayModerate(c, req.userId))
        throw forbidden('messages.operation_forbidden', 'You cannot delete this message.');
      w.removeMessage(m);
      ctx.toServer(c.serverId, 'MessageDeleted', { messageId: m.id, channelId: c.id }, c);
      return reply.code(204).send();
    },
  );

  app.get(
    '/api/channels/:channelId/messages/:messageId/revisions',
    { schema: { params: params('channelId', 'messageId') } },
    async (req) => {
      const c = readable(req);
      return messageIn(c, req).revisions.map((r) => ({ content: r.content, editedAt: r.editedAt }));
    },
  );

  app.post(
    '/api/channels/:channelId/messages/:messageId/report',
    {
      config: { invalidCode: 'messages.report_reason_too_long' },
      schema: { params: params('channelId', 'messageId'), body: obj({ reason: str(0, 5000) }) },
    },
    async (req, reply) => {
      const c = textChannel(req);
      recordReport(reported, messageIn(c, req), req.userId, (req.body as { reason?: string }).reason);
      return reply.code(204).send();
    },
  );

  // ---- reactions
  const broadcastReactions = (c: Channel, m: Message) =>
    ctx.toServer(
      c.serverId,
      'MessageReactionUpdated',
      { channelId: c.id, messageId: m.id, reactions: reactionRecords(m, null) },
      c,
    );

  for (const add of [true, false]) {
    const handler = async (req: FastifyRequest) => {
      const c = textChannel(req);
      const m = messageIn(c, req);
      if (add) w.requireChannelPermission(c, req.userId, 'AddReactions');
      const target = reactionTarget(
        w,
        req.userId,
        req.body as { unicodeEmoji?: string; customEmojiId?: string },
        add ? c.serverId : null,
      );
      if (toggleReaction(m, target, req.userId, add)) {
        broadcastReactions(c, m);
        applyReactionRoles(ctx, c.serverId, m.id, target.key, req.userId, add);
        if (
          add &&
          m.authorId !== req.userId &&
          w.member(c.serverId, m.authorId) &&
          !w.isBlocked(m.authorId, req.userId)
        ) {
          ctx.notify({
            userId: m.authorId,
            type: 'message_reacted',
            actorId: req.userId,
            serverId: c.serverId,
            channelId: c.id,
            messageId: m.id,
            body: reactionLabel(w, target),
          });
        }
      }
      return { reactions: reactionRecords(m, req.userId) };
    };
    const opts = { config: MSG, schema: { params: params('channelId', 'messageId'), body: emojiBody } };
    if (add) app.put('/api/channels/:channelId/messages/:messageId/reactions/me', opts, handler);
    else app.delete('/api/channels/:channelId/messages/:messageId/reactions/me', opts, handler);
  }

  app.delete(
    '/api/channels/:channelId/messages/:messageId/reactions/users/:userId',
    { config: MSG, schema: { params: params('channelId', 'messageId', 'userId'), body: emojiBody } },
    async (req) => {
      const c = textChannel(req);
      const m = messageIn(c, req);
      w.requireChannelPermission(c, req.userId, 'ManageReactions');
      const target = reactionTarget(w, req.userId, req.body as { unicodeEmoji?: string; customEmojiId?: string }, null);
      if (toggleReaction(m, target, (req.params as P<'userId'>).userId, false)) broadcastReactions(c, m);
      return { reactions: reactionRecords(m, req.userId) };
    },
  );

  app.delete(
    '/api/channels/:channelId/messages/:messageId/reactions',
    { schema: { params: params('channelId', 'messageId') } },
    async (req, reply) => {
      const c = textChannel(req);
      const m = messageIn(c, req);
      w.requireChannelPermission(c, req.userId, 'ManageReactions');
      m.reactions = [];
      broadcastReactions(c, m);
      return reply.code(204).send();
    },
  );

  app.get(
    '/api/channels/:channelId/messages/:messageId/reactions/details',
    { config: MSG, schema: { params: params('channelId', 'messageId'), querystring: emojiBody } },
    async (req) => {
      const c = readable(req);
      const m = messageIn(c, req);
      const target = reactionTarget(
        w,
        req.userId,
        req.query as { unicodeEmoji?: string; customEmojiId?: string },
        null,
      );
      const r = m.reactions.find((x) => x.key === target.key);
      return {
        reactions: (r?.userIds ?? [])
          .map((uid) => w.users.get(uid))
          .filter(Boolean)
          .map((u) => ({ userId: u!.id, username: u!.username, displayName: u!.displayName, avatarUrl: u!.avatarUrl })),
      };
    },
  );

  // ---- polls and forwarding
  app.post(
    '/api/channels/:channelId/messages/:messageId/poll/votes',
    {
      config: { invalidCode: 'messages.poll_option_invalid' },
      schema: { params: params('channelId', 'messageId'), body: obj({ optionId: id }, ['optionId']) },
    },
    async (req, reply) => {
      const c = readable(req);
      const m = messageIn(c, req);
      if (!m.poll) throw notFound('messages.poll_not_found', 'There is no poll on this message.');
      if (m.poll.closesAt && Date.parse(m.poll.closesAt) <= Date.now())
        throw badRequest('messages.poll_closed', 'This poll is closed.');
      const option = m.poll.options.find((o) => o.id === (req.body as { optionId: string }).optionId);
      if (!option) throw badRequest('messages.poll_option_invalid', 'That poll option is invalid.');
      // A second click on one's own choice withdraws it; in a single-choice poll a new choice replaces the old one.
      if (option.voterIds.includes(req.userId)) option.voterIds = option.voterIds.filter((u) => u !== req.userId);
      else {
        if (!m.poll.multipleChoice)
          for (const o of m.poll.options) o.voterIds = o.voterIds.filter((u) => u !== req.userId);
        option.voterIds.push(req.userId);
      }
      ctx.emitChannelMessage('MessageUpdated', m);
      return reply.code(204).send();
    },
  );

  app.post(
    '/api/channels/:channelId/messages/:messageId/forward',
    {
      config: { invalidCode: 'messages.forward_targets_required' },
      schema: {
        params: params('channelId', 'messageId'),
        body: obj({ targetChannelIds: ids(50) }, ['targetChannelIds']),
      },
    },
    async (req, reply) => {
      const source = readable(req);
      const m = messageIn(source, req);
      const targets = [...new Set((req.body as { targetChannelIds: string[] }).targetChannelIds)];
      if (targets.length === 0) throw badRequest('messages.forward_targets_required', 'Choose at least one channel.');
      if (targets.length > 5)
        throw badRequest('messages.forward_target_limit', 'A message can be forwarded to at most 5 channels.');
      if (m.poll) throw forbidden('messages.forward_source_forbidden', 'Polls cannot be forwarded.');
      const channels = targets.map((t) => {
        const tc = w.channels.get(t);
        if (!tc || !w.member(tc.serverId, req.userId) || !w.canView(tc, req.userId))
          throw forbidden('messages.forward_target_forbidden', 'You cannot post in one of the chosen channels.');
        if (!isTextLike(tc.type))
          throw badRequest('messages.forward_target_type_invalid', 'Messages can be forwarded to text channels only.');
        const perms = w.channelPermissions(tc, req.userId);
        const member = w.member(tc.serverId, req.userId)!;
        if (
          !perms.has('SendMessages') ||
          member.isTextMuted ||
          (member.timedOutUntil && Date.parse(member.timedOutUntil) > Date.now())
        ) {
          throw forbidden('messages.forward_target_forbidden', 'You cannot post in one of the chosen channels.');
        }
        return tc;
      });
      rateLimit(req.userId);
      const origin = w.users.get(m.authorId);
      for (const tc of channels) {
        const now = new Date().toISOString();
        const copy: Message = {
          id: w.newId(),
          roomId: tc.id,
          authorId: req.userId,
          content: m.content,
          createdAt: now,
          editedAt: null,
          replyToId: null,
          reactions: [],
          attachments: m.attachments.map((a) => ({ ...a, id: w.newId() })),
          linkPreview: m.linkPreview,
          pinnedAt: null,
          revisions: [],
          sticker: m.sticker ?? null,
          forwardedFrom: {
            messageId: m.id,
            channelId: source.id,
            channelName: source.name,
            authorId: m.authorId,
            authorDisplayName: origin?.displayName ?? '',
          },
        };
        w.addMessage(copy);
        ctx.emitChannelMessage('NewMessage', copy);
      }
      return reply.code(204).send();
    },
  );

  // ---- pins
  app.get('/api/channels/:channelId/pins', { schema: { params: params('channelId') } }, async (req) => {
    const c = readable(req);
    return w
      .roomMessages(c.id)
      .filter((m) => m.pinnedAt)
      .sort((a, b) => b.pinnedAt!.localeCompare(a.pinnedAt!))
      .map((m) => channelMessageRecord(w, m, req.userId));
  });
  for (const pin of [true, false]) {
    const handler = async (req: FastifyRequest) => {
      const c = textChannel(req);
      const m = messageIn(c, req);
      if (!mayModerate(c, req.userId))
        throw forbidden('messages.operation_forbidden', 'Pinning needs the ManageMessages permission.', {
          permission: 'ManageMessages',
        });
      if (pin && !m.pinnedAt && w.roomMessages(c.id).filter((x) => x.pinnedAt).length >= 50)
        throw badRequest('messages.request_invalid', 'A channel holds at most 50 pins.');
      m.pinnedAt = pin ? (m.pinnedAt ?? new Date().toISOString()) : null;
      ctx.emitChannelMessage('MessageUpdated', m);
      return channelMessageRecord(w, m, req.userId);
    };
    const opts = { schema: { params: params('channelId', 'messageId') } };
    if (pin) app.put('/api/channels/:channelId/messages/:messageId/pin', opts, handler);
    else app.delete('/api/channels/:channelId/messages/:messageId/pin', opts, handler);
  }

  // ---- attachments
  app.post(
    '/api/channels/:channelId/messages/attachments/upload-session',
    {
      config: { invalidCode: 'messages.attachment_upload_invalid' },
      schema: { params: params('channelId'), body: uploadBody },
    },
    async (req) => {
      const c = textChannel(req);
      w.requireChannelPermission(c, req.userId, 'SendMessages');
      return createUploadSession(ctx, req.userId, req.body as never, {
        purpose: 'attachments',
        scopeId: c.id,
        maxSize: ctx.opts.maxUploadBytes,
        types: [],
        invalidCode: 'messages.attachment_upload_invalid',
      });
    },
  );

  app.get(
    '/api/channels/:channelId/messages/:messageId/attachments/:attachmentId/access-url',
    { schema: { params: params('channelId', 'messageId', 'attachmentId') } },
    async (req) => {
      const c = readable(req);
      const a = messageIn(c, req).attachments.find((x) => x.id === (req.params as P<'attachmentId'>).attachmentId);
      if (!a) throw notFound('messages.message_not_found', 'This attachment does not exist.');
      return { url: publicUrl(ctx, a.objectKey), expiresAt: new Date(Date.now() + 10 * 60_000).toISOString() };
    },
  );

  // ---- search in one channel
  app.get(
    '/api/channels/:channelId/messages/search',
    {
      config: MSG,
      schema: {
        params: params('channelId'),
        querystring: obj({ q: str(0, 200), authorId: id, beforeMessageId: id, limit: qInt }, ['q']),
      },
    },
    async (req) => {
      const c = readable(req);
      const q = req.query as { q: string; authorId?: string; beforeMessageId?: string; limit?: string };
      const needle = foldText(q.q.trim());
      if (needle.length < 2) throw badRequest('messages.search_query_too_short', 'The search text is too short.');
      const limit = Math.min(Math.max(Number(q.limit ?? 25), 1), 100);
      let list = w.roomMessages(c.id);
      if (q.beforeMessageId) {
        const at = list.findIndex((m) => m.id === q.beforeMessageId);
        if (at < 0) throw notFound('messages.message_not_found', 'The cursor message does not exist.');
        list = list.slice(0, at);
      }
      const hits = list
        .filter((m) => (!q.authorId || m.authorId === q.authorId) && foldText(m.content).includes(needle))
        .reverse();
      const page = hits.slice(0, limit);
      return {
        messages: page.map((m) => channelMessageRecord(w, m, req.userId)),
        beforeMessageId: hits.length > limit ? page[page.length - 1].id : null,
      };
    },
  );

  // ---- read state and channel preferences
  app.get('/api/channels/:channelId/read-state', { schema: { params: params('channelId') } }, async (req) =>
    readSnapshot(ctx, req.userId, textChannel(req).id),
  );

  app.put(
    '/api/channels/:channelId/read-state',
    {
      config: { invalidCode: 'messages.read_state_update_failed' },
      schema: { params: params('channelId'), body: obj({ lastReadMessageId: id }, ['lastReadMessageId']) },
    },
    async (req) => {
      const c = textChannel(req);
      const m = w.message(c.id, (req.body as { lastReadMessageId: string }).lastReadMessageId);
      const list = w.roomMessages(c.id);
      const current = w.readMarker(req.userId, c.id);
      // A read marker never moves backwards through this call; marking unread is the way back.
      const currentIdx = current.lastReadMessageId ? list.findIndex((x) => x.id === current.lastReadMessageId) : -1;
      if (list.indexOf(m) > currentIdx)
        w.readMarkers.set(`${req.userId}:${c.id}`, { lastReadMessageId: m.id, lastReadAt: new Date().toISOString() });
      return readSnapshot(ctx, req.userId, c.id);
    },
  );

  app.post(
    '/api/channels/:channelId/mark-unread',
    { config: MSG, schema: { params: params('channelId'), body: obj({ fromMessageId: id }, ['fromMessageId']) } },
    async (req) => {
      const c = textChannel(req);
      const m = w.message(c.id, (req.body as { fromMessageId: string }).fromMessageId);
      const list = w.roomMessages(c.id);
      const prev = list[list.indexOf(m) - 1];
      w.readMarkers.set(`${req.userId}:${c.id}`, {
        lastReadMessageId: prev?.id ?? null,
        lastReadAt: prev ? new Date().toISOString() : null,
      });
      return readSnapshot(ctx, req.userId, c.id);
    },
  );

  app.put(
    '/api/channels/:channelId/notification-preference',
    {
      schema: {
        params: params('channelId'),
        body: obj({ level: enumOf(['Default', 'AllMessages', 'MentionsOnly', 'Nothing']) }, ['level']),
      },
    },
    async (req) => {
      const c = channelOf(req);
      const key = `${req.userId}:${c.id}`;
      const pref = {
        level: (req.body as { level: string }).level,
        mutedUntil: w.channelPrefs.get(key)?.mutedUntil ?? null,
      };
      w.channelPrefs.set(key, pref);
      return { channelId: c.id, ...pref };
    },
  );

  app.put(
    '/api/channels/:channelId/mute',
    {
      schema: {
        params: params('channelId'),
        body: obj({ mutedUntil: { type: ['string', 'null'], maxLength: 40 } }, ['mutedUntil']),
      },
    },
    async (req) => {
      const c = channelOf(req);
      const raw = (req.body as { mutedUntil: string | null }).mutedUntil;
      if (raw !== null && Number.isNaN(Date.parse(raw)))
        throw badRequest('common.request_invalid', 'mutedUntil must be an ISO 8601 time stamp or null.');
      const key = `${req.userId}:${c.id}`;
      const pref = {
        level: w.channelPrefs.get(key)?.level ?? 'Default',
        mutedUntil: raw === null ? null : new Date(raw).toISOString(),
      };
      w.channelPrefs.set(key, pref);
      return {
        channelId: c.id,
        isMuted: pref.mutedUntil !== null && Date.parse(pref.mutedUntil) > Date.now(),
        mutedUntil: pref.mutedUntil,
      };
    },
  );

  // ---- voice rooms of channels
  app.post('/api/channels/:channelId/voice/join', { schema: { params: params('channelId') } }, async (req) => {
    const c = channelOf(req);
    if (!isVoiceLike(c.type)) throw badRequest('voice.channel_type_invalid', 'This is not a voice channel.');
    const perms = w.channelPermissions(c, req.userId);
    if (!perms.has('Connect'))
      throw forbidden('messages.operation_forbidden', 'You cannot join this voice channel.', { permission: 'Connect' });
    const member = w.member(c.serverId, req.userId)!;
    if (member.timedOutUntil && Date.parse(member.timedOutUntil) > Date.now())
      throw forbidden('voice.join_blocked_by_timeout', 'You are timed out.');
    // On a stage only its speakers publish anything; the audience listens.
    const onStage = c.type !== 'stage' || isStageSpeaker(w, c, req.userId);
    return ctx.joinVoice(`channel:${c.id}`, req.userId, {
      canPublishMicrophone: perms.has('Speak') && onStage,
      canShareScreen: perms.has('Stream') && onStage,
      serverMuted: member.isMuted,
    });
  });

  app.post('/api/channels/:channelId/voice/leave', { schema: { params: params('channelId') } }, async (req, reply) => {
    const c = channelOf(req);
    ctx.leaveVoice(`channel:${c.id}`, req.userId);
    return reply.code(204).send();
  });

  // ---- the global search
  app.get(
    '/api/search',
    {
      config: MSG,
      schema: {
        querystring: obj(
          {
            q: str(0, 200),
            scope: enumOf(['all', 'server', 'channel', 'dm']),
            serverId: id,
            channelId: id,
            limit: qInt,
            cursor: str(1, 200),
          },
          ['q'],
        ),
      },
    },
    async (req) => {
      const q = req.query as {
        q: string;
        scope?: string;
        serverId?: string;
        channelId?: string;
        limit?: string;
        cursor?: string;
      };
      const needle = foldText(q.q.trim());
      if (needle.length < 3) throw badRequest('messages.search_query_too_short', 'The search text is too short.');
      const scope = q.scope ?? 'all';
      const limit = Math.min(Math.max(Number(q.limit ?? 25), 1), 100);
      const me = req.userId;
      const results: { createdAt: string; item: object }[] = [];
      if (scope !== 'dm') {
        for (const c of w.channels.values()) {
          if (!isTextLike(c.type) || !w.member(c.serverId, me)) continue;
          if (scope === 'server' && c.serverId !== q.serverId) continue;
          if (scope === 'channel' && c.id !== q.channelId) continue;
          const perms = w.channelPermissions(c, me);
          if (!perms.has('ViewChannel') || !perms.has('ReadMessageHistory')) continue;
          const server = w.servers.get(c.serverId)!;
          for (const m of w.roomMessages(c.id)) {
            if (!foldText(m.content).includes(needle)) continue;
            results.push({
              createdAt: m.createdAt,
              item: {
                kind: 'channel',
                serverId: server.id,
                serverName: server.name,
                channelId: c.id,
                channelName: c.name,
                conversationId: null,
                conversationName: null,
                ...pick(channelMessageRecord(w, m, me)),
                messageId: m.id,
                excerpt: m.content.slice(0, 200),
              },
            });
          }
        }
      }
      if (scope === 'all' || scope === 'dm') {
        for (const conv of w.conversations.values()) {
          if (!conv.memberIds.includes(me)) continue;
          for (const m of w.roomMessages(conv.id)) {
            if (!foldText(m.content).includes(needle)) continue;
            results.push({
              createdAt: m.createdAt,
              item: {
                kind: 'conversation',
                serverId: null,
                serverName: null,
                channelId: null,
                channelName: null,
                conversationId: conv.id,
                conversationName: conv.name || null,
                ...pick(conversationMessageRecord(w, m, me)),
                messageId: m.id,
                excerpt: m.content.slice(0, 200),
              },
            });
          }
        }
      }
      results.sort((a, b) => b.createdAt.localeCompare(a.createdAt));
      let start = 0;
      if (q.cursor) {
        start = Number(Buffer.from(q.cursor, 'base64url').toString('utf8'));
        if (!Number.isInteger(start) || start < 0)
          throw badRequest('messages.request_invalid', 'The cursor is not valid.');
      }
      const page = results.slice(start, start + limit).map((r) => r.item);
      return {
        results: page,
        nextCursor: start + limit < results.length ? Buffer.from(String(start + limit)).toString('base64url') : null,
      };
    },
  );
}

function pick(m: { authorId: string; authorDisplayName: string; authorAvatarUrl: string | null; createdAt: string }) {
  return {
    authorId: m.authorId,
    authorDisplayName: m.authorDisplayName,
    authorAvatarUrl: m.authorAvatarUrl,
    createdAt: m.createdAt,
  };
}
