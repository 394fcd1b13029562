// Conversations and their messages, friends and blocks, and the notification center.
import type { FastifyInstance, FastifyRequest } from 'fastify';
import type { Context } from '../context.js';
import { badRequest, conflict, forbidden, notFound } from '../errors.js';
import { obj, str, bool, id, ids, params, qInt } from '../schema.js';
import {
  conversationSummary,
  conversationMessageRecord,
  reactionRecords,
  publicUser,
  notificationRecord,
} from '../views.js';
import {
  messagePage,
  messageContext,
  cleanPreview,
  linkPreviewSchema,
  emojiBody,
  reactionLabel,
  reactionTarget,
  recordReport,
  toggleReaction,
} from './messages.js';
import type { Conversation, Friendship, LinkPreview, Message } from '../model.js';

type P<T extends string> = { [K in T]: string };
const MSG = { invalidCode: 'messages.request_invalid' };

export function registerSocial(app: FastifyInstance, ctx: Context) {
  const w = ctx.world;
  const reported = new Set<string>();

  const summary = (c: Conversation, viewer: string) => conversationSummary(w, c, ctx, viewer);
  const convOf = (req: FastifyRequest) =>
    w.conversationForMember((req.params as P<'conversationId'>).conversationId, req.userId);
  const messageIn = (c: Conversation, req: FastifyRequest) => w.message(c.id, (req.params as P<'messageId'>).messageId);
  const conversationChanged = (c: Conversation, extra: string[] = []) =>
    ctx.toUsers([...c.memberIds, ...extra], 'ConversationUpdated', { conversationId: c.id });

  /** Whether `from` may start a direct conversation with, or write to, `to`. */
  const directAllowed = (from: string, to: string) => {
    if (w.eitherBlocked(from, to)) throw forbidden('messages.direct_message_blocked', 'You cannot message this user.');
    const target = w.user(to);
    if (!target.allowDirectMessagesFromNonFriends && !w.areFriends(from, to) && !w.directConversation(from, to)) {
      throw forbidden('invites.direct_message_disabled', 'This user accepts direct messages from friends only.');
    }
  };

  // ---- conversations
  app.get('/api/conversations', async (req) =>
    [...w.conversations.values()].filter((c) => c.memberIds.includes(req.userId)).map((c) => summary(c, req.userId)),
  );

  app.get('/api/conversations/:conversationId', { schema: { params: params('conversationId') } }, async (req) =>
    summary(convOf(req), req.userId),
  );

  app.post('/api/conversations/direct/:userId', { schema: { params: params('userId') } }, async (req) => {
    const other = (req.params as P<'userId'>).userId;
    if (!w.users.has(other)) throw notFound('voice.conversation_participant_unavailable', 'This user does not exist.');
    if (other === req.userId)
      throw badRequest('messages.request_invalid', 'You cannot start a conversation with yourself.');
    const existing = w.directConversation(req.userId, other);
    if (existing) return summary(existing, req.userId);
    directAllowed(req.userId, other);
    const now = new Date().toISOString();
    const c: Conversation = {
      id: w.newId(),
      type: 'direct',
      name: '',
      memberIds: [req.userId, other],
      ownerId: req.userId,
      createdAt: now,
      updatedAt: now,
    };
    w.conversations.set(c.id, c);
    ctx.toUsers([req.userId, other], 'FriendshipUpdated', { directConversationId: c.id });
    return summary(c, req.userId);
  });

  const groupMembers = (me: string, userIds: string[]) => {
    const unique = [...new Set(userIds.filter((u) => u !== me))];
    for (const u of unique) {
      if (!w.users.has(u))
        throw notFound('voice.conversation_participant_unavailable', 'A listed user does not exist.');
      if (!w.areFriends(me, u))
        throw forbidden('messages.operation_forbidden', 'Only friends can be added to a group conversation.');
      if (w.eitherBlocked(me, u)) throw forbidden('messages.direct_message_blocked', 'You cannot add this user.');
    }
    return unique;
  };

  app.post(
    '/api/conversations/group',
    { config: MSG, schema: { body: obj({ memberUserIds: ids(20), name: str(0, 100) }, ['memberUserIds']) } },
    async (req, reply) => {
      const b = req.body as { memberUserIds: string[]; name?: string };
      const others = groupMembers(req.userId, b.memberUserIds);
      if (others.length < 1) throw badRequest('messages.request_invalid', 'A group needs at least one other member.');
      if (others.length > 9) throw badRequest('messages.request_invalid', 'A group has at most 10 members.');
      const now = new Date().toISOString();
      const c: Conversation = {
        id: w.newId(),
        type: 'group',
        name: b.name?.trim() ?? '',
        memberIds: [req.userId, ...others],
        ownerId: req.userId,
        createdAt: now,
        updatedAt: now,
      };
      w.conversations.set(c.id, c);
      for (const u of others)
        ctx.notify({ userId: u, type: 'conversation_member_added', actorId: req.userId, conversationId: c.id });
      conversationChanged(c);
      return reply.code(201).send(summary(c, req.userId));
    },
  );

  app.post(
    '/api/conversations/:conversationId/members',
    {
      config: MSG,
      schema: { params: params('conversationId'), body: obj({ userIds: ids(20), name: str(0, 100) }, ['userIds']) },
    },
    async (req) => {
      const c = convOf(req);
      const b = req.body as { userIds: string[]; name?: string };
      const added = groupMembers(req.userId, b.userIds).filter((u) => !c.memberIds.includes(u));
      if (c.memberIds.length + added.length > 10)
        throw badRequest('messages.request_invalid', 'A group has at most 10 members.');
      if (added.length === 0 && b.name === undefined) return summary(c, req.userId);
      // Adding members to a direct conversation turns it into a new group; the direct one stays as it was.
      let target = c;
      if (c.type === 'direct' && added.length > 0) {
        const now = new Date().toISOString();
        target = {
          id: w.newId(),
          type: 'group',
          name: '',
          memberIds: [...c.memberIds],
          ownerId: req.userId,
          createdAt: now,
          updatedAt: now,
        };
        w.conversations.set(target.id, target);
      }
      target.memberIds.push(...added);
      if (b.name !== undefined) target.name = b.name.trim();
      target.updatedAt = new Date().toISOString();
      for (const u of added)
        ctx.notify({ userId: u, type: 'conversation_member_added', actorId: req.userId, conversationId: target.id });
      conversationChanged(target);
      return summary(target, req.userId);
    },
  );

  app.patch(
    '/api/conversations/:conversationId',
    { config: MSG, schema: { params: params('conversationId'), body: obj({ name: str(0, 100) }, ['name']) } },
    async (req) => {
      const c = convOf(req);
      if (c.type !== 'group') throw badRequest('messages.request_invalid', 'Only group conversations have a name.');
      c.name = (req.body as { name: string }).name.trim();
      c.updatedAt = new Date().toISOString();
      conversationChanged(c);
      return summary(c, req.userId);
    },
  );

  app.get(
    '/api/conversations/:conversationId/messages',
    { config: MSG, schema: { params: params('conversationId'), querystring: obj({ before: id, limit: qInt }) } },
    async (req) => {
      const c = convOf(req);
      return messagePage(w.roomMessages(c.id), req.query as { before?: string; limit?: string }, (m) =>
        conversationMessageRecord(w, m, req.userId),
      );
    },
  );

  app.get(
    '/api/conversations/:conversationId/messages/:messageId/context',
    {
      config: MSG,
      schema: { params: params('conversationId', 'messageId'), querystring: obj({ before: qInt, after: qInt }) },
    },
    async (req) => {
      const c = convOf(req);
      const target = messageIn(c, req);
      return messageContext(w.roomMessages(c.id), target, req.query as { before?: string; after?: string }, (m) =>
        conversationMessageRecord(w, m, req.userId),
      );
    },
  );

  app.post(
    '/api/conversations/:conversationId/messages',
    {
      config: MSG,
      schema: {
        params: params('conversationId'),
        body: obj(
          {
            content: str(0, 100_000),
            linkPreview: linkPreviewSchema,
            suppressLinkPreview: bool,
            replyToMessageId: { type: ['string', 'null'], maxLength: 100 },
          },
          ['content'],
        ),
      },
    },
    async (req, reply) => {
      const c = convOf(req);
      const b = req.body as {
        content: string;
        linkPreview?: LinkPreview;
        suppressLinkPreview?: boolean;
        replyToMessageId?: string | null;
      };
      const content = b.content.trim();
      if (!content) throw badRequest('messages.content_required', 'The message is empty.');
      if (content.length > 4000) throw badRequest('messages.content_invalid', 'A message has at most 4000 characters.');
      if (c.type === 'direct') {
        const other = c.memberIds.find((u) => u !== req.userId)!;
        if (w.eitherBlocked(req.userId, other))
          throw forbidden('messages.direct_message_blocked', 'You cannot message this user.');
      }
      let replyToId: string | null = null;
      if (b.replyToMessageId) {
        const t = w.messageIndex.get(b.replyToMessageId);
        if (!t || t.roomId !== c.id)
          throw notFound('messages.reply_target_not_found', 'The message you reply to does not exist.');
        replyToId = t.id;
      }
      const now = new Date().toISOString();
      const m: Message = {
        id: w.newId(),
        roomId: c.id,
        authorId: req.userId,
        content,
        createdAt: now,
        editedAt: null,
        replyToId,
        reactions: [],
        attachments: [],
        linkPreview: cleanPreview(b.linkPreview, b.suppressLinkPreview),
        pinnedAt: null,
        revisions: [],
      };
      w.addMessage(m);
      c.updatedAt = now;
      ctx.emitConversationMessage(c, m);
      return reply.code(201).send(conversationMessageRecord(w, m, req.userId));
    },
  );

  app.patch(
    '/api/conversations/:conversationId/messages/:messageId',
    {
      config: MSG,
      schema: {
        params: params('conversationId', 'messageId'),
        body: obj({ content: str(0, 100_000), suppressLinkPreview: bool }, ['content']),
      },
    },
    async (req) => {
      const c = convOf(req);
      const m = messageIn(c, req);
      if (m.authorId !== req.userId)
        throw forbidden('messages.operation_forbidden', 'Only the author can edit a message.');
      const b = req.body as { content: string; suppressLinkPreview?: boolean };
      const content = b.content.trim();
      if (!content) throw badRequest('messages.content_required', 'The message is empty.');
      if (content.length > 4000) throw badRequest('messages.content_invalid', 'A message has at most 4000 characters.');
      if (content !== m.content) {
        m.revisions.push({ content: m.content, editedAt: m.editedAt ?? m.createdAt });
        m.content = content;
        m.editedAt = new Date().toISOString();
      }
      if (b.suppressLinkPreview) m.linkPreview = null;
      ctx.toUsers(c.memberIds, 'ConversationMessageUpdated', conversationMessageRecord(w, m, null));
      return conversationMessageRecord(w, m, req.userId);
    },
  );

  app.delete(
    '/api/conversations/:conversationId/messages/:messageId',
    { schema: { params: params('conversationId', 'messageId') } },
    async (req, reply) => {
      const c = convOf(req);
      const m = messageIn(c, req);
      if (m.authorId !== req.userId)
        throw forbidden('messages.operation_forbidden', 'Only the author can delete a message.');
      w.removeMessage(m);
      ctx.toUsers(c.memberIds, 'ConversationMessageDeleted', { conversationId: c.id, messageId: m.id });
      conversationChanged(c);
      return reply.code(204).send();
    },
  );

  app.post(
    '/api/conversations/:conversationId/messages/:messageId/report',
    {
      config: { invalidCode: 'messages.report_reason_too_long' },
      schema: { params: params('conversationId', 'messageId'), body: obj({ reason: str(0, 5000) }) },
    },
    async (req, reply) => {
      const c = convOf(req);
      recordReport(reported, messageIn(c, req), req.userId, (req.body as { reason?: string }).reason);
      return reply.code(204).send();
    },
  );

  const broadcastReactions = (c: Conversation, m: Message) =>
    ctx.toUsers(c.memberIds, 'ConversationMessageReactionUpdated', {
      conversationId: c.id,
      messageId: m.id,
      reactions: reactionRecords(m, null),
    });

  for (const add of [true, false]) {
    const handler = async (req: FastifyRequest) => {
      const c = convOf(req);
      const m = messageIn(c, req);
      const target = reactionTarget(w, req.userId, req.body as { unicodeEmoji?: string; customEmojiId?: string }, null);
      if (toggleReaction(m, target, req.userId, add)) {
        broadcastReactions(c, m);
        if (add && m.authorId !== req.userId && c.memberIds.includes(m.authorId)) {
          ctx.notify({
            userId: m.authorId,
            type: 'conversation_message_reacted',
            actorId: req.userId,
            conversationId: c.id,
            conversationMessageId: m.id,
            body: reactionLabel(w, target),
          });
        }
      }
      return { reactions: reactionRecords(m, req.userId) };
    };
    const opts = { config: MSG, schema: { params: params('conversationId', 'messageId'), body: emojiBody } };
    if (add) app.put('/api/conversations/:conversationId/messages/:messageId/reactions/me', opts, handler);
    else app.delete('/api/conversations/:conversationId/messages/:messageId/reactions/me', opts, handler);
  }

  app.delete(
    '/api/conversations/:conversationId/messages/:messageId/reactions',
    { schema: { params: params('conversationId', 'messageId') } },
    async (req, reply) => {
      const c = convOf(req);
      const m = messageIn(c, req);
      if (m.authorId !== req.userId && c.ownerId !== req.userId)
        throw forbidden('messages.operation_forbidden', 'Only the author or the owner can clear reactions.');
      m.reactions = [];
      broadcastReactions(c, m);
      return reply.code(204).send();
    },
  );

  app.get(
    '/api/conversations/:conversationId/messages/:messageId/reactions/details',
    { config: MSG, schema: { params: params('conversationId', 'messageId'), querystring: emojiBody } },
    async (req) => {
      const c = convOf(req);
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
          .map((u) => w.users.get(u))
          .filter(Boolean)
          .map((u) => ({ userId: u!.id, username: u!.username, displayName: u!.displayName, avatarUrl: u!.avatarUrl })),
      };
    },
  );

  // ---- conversation voice
  app.post(
    '/api/conversations/:conversationId/voice/join',
    { schema: { params: params('conversationId') } },
    async (req) => {
      const c = convOf(req);
      if (c.type === 'direct') {
        const other = c.memberIds.find((u) => u !== req.userId)!;
        if (w.eitherBlocked(req.userId, other))
          throw forbidden('voice.conversation_call_blocked', 'You cannot call this user.');
      }
      // A conversation's grant says nothing of screens: the client reads that as no screen sharing,
      // and the token allows none.
      return ctx.joinVoice(`conversation:${c.id}`, req.userId, { canPublishMicrophone: true });
    },
  );
  app.post(
    '/api/conversations/:conversationId/voice/leave',
    { schema: { params: params('conversationId') } },
    async (req, reply) => {
      ctx.leaveVoice(`conversation:${convOf(req).id}`, req.userId);
      return reply.code(204).send();
    },
  );
  app.get(
    '/api/conversations/:conversationId/voice/participants',
    { schema: { params: params('conversationId') } },
    async (req) => ctx.voiceParticipants(`conversation:${convOf(req).id}`),
  );
  app.post(
    '/api/conversations/:conversationId/voice/ping',
    { schema: { params: params('conversationId') } },
    async (req, reply) => {
      const c = convOf(req);
      const actor = w.user(req.userId);
      const others = c.memberIds.filter((u) => u !== req.userId && !w.isBlocked(u, req.userId));
      ctx.toUsers(others, 'ConversationVoicePingReceived', {
        conversationId: c.id,
        actorUserId: actor.id,
        actorDisplayName: actor.displayName,
        conversationName: c.name || null,
      });
      for (const u of others)
        ctx.notify({ userId: u, type: 'conversation_voice_ping', actorId: actor.id, conversationId: c.id });
      return reply.code(204).send();
    },
  );

  // ---- friends
  const requestEntry = (f: Friendship, other: string) => ({
    friendshipId: f.id,
    createdAt: f.createdAt,
    user: publicUser(w.user(other), ctx),
  });
  const blockedEntry = (userId: string) => {
    const u = w.user(userId);
    return { userId: u.id, username: u.username, displayName: u.displayName, avatarUrl: u.avatarUrl };
  };

  app.get('/api/friends', async (req) => {
    const me = req.userId;
    const friends = [];
    const incomingRequests: ReturnType<typeof requestEntry>[] = [];
    const outgoingRequests: ReturnType<typeof requestEntry>[] = [];
    for (const f of w.friendships.values()) {
      const other = f.requesterId === me ? f.addresseeId : f.addresseeId === me ? f.requesterId : null;
      if (!other || !w.users.has(other)) continue;
      if (f.status === 'accepted') {
        friends.push({
          ...publicUser(w.user(other), ctx),
          directConversationId: w.directConversation(me, other)?.id ?? null,
          friendsSince: f.acceptedAt ?? f.createdAt,
        });
      } else if (f.status === 'pending') {
        (f.requesterId === me ? outgoingRequests : incomingRequests).push(requestEntry(f, other));
      }
    }
    const blockedUsers = [...w.blocks]
      .filter((k) => k.startsWith(`${me}:`))
      .map((k) => blockedEntry(k.slice(me.length + 1)));
    const blockedByUsers = [...w.blocks]
      .filter((k) => k.endsWith(`:${me}`))
      .map((k) => blockedEntry(k.slice(0, -(me.length + 1))));
    return { friends, incomingRequests, outgoingRequests, blockedUsers, blockedByUsers };
  });

  app.get('/api/friends/search', { schema: { querystring: obj({ q: str(0, 100) }, ['q']) } }, async (req) => {
    const me = req.userId;
    const q = (req.query as { q: string }).q.trim().toLocaleLowerCase('tr');
    if (q.length < 2) return [];
    return [...w.users.values()]
      .filter(
        (u) =>
          u.id !== me &&
          !w.isBlocked(u.id, me) &&
          (u.username.includes(q) || u.displayName.toLocaleLowerCase('tr').includes(q)),
      )
      .slice(0, 25)
      .map((u) => {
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
        return { ...publicUser(u, ctx), relationshipState, friendshipId: f && f.status === 'pending' ? f.id : null };
      });
  });

  const friendshipsChanged = (a: string, b: string) => {
    ctx.toUser(a, 'FriendshipUpdated', { directConversationId: w.directConversation(a, b)?.id ?? null });
    ctx.toUser(b, 'FriendshipUpdated', { directConversationId: w.directConversation(a, b)?.id ?? null });
  };

  app.post(
    '/api/friends/requests',
    { schema: { body: obj({ targetUserId: id }, ['targetUserId']) } },
    async (req, reply) => {
      const me = req.userId;
      const target = (req.body as { targetUserId: string }).targetUserId;
      if (!w.users.has(target)) throw notFound('invites.target_user_not_found', 'This user does not exist.');
      if (target === me) throw badRequest('invites.target_user_invalid', 'You cannot befriend yourself.');
      if (w.eitherBlocked(me, target))
        throw forbidden('messages.send_blocked', 'You cannot send a friend request to this user.');
      const existing = w.friendshipBetween(me, target);
      if (existing?.status === 'accepted') throw conflict('friends.already_friends', 'You are already friends.');
      if (existing?.status === 'pending' && existing.requesterId === me)
        throw conflict('friends.request_exists', 'You already sent a request.');
      let f: Friendship;
      if (existing?.status === 'pending') {
        // The other side asked already: sending back accepts.
        existing.status = 'accepted';
        existing.acceptedAt = new Date().toISOString();
        f = existing;
        ctx.notify({ userId: target, type: 'friend_request_accepted', actorId: me, friendshipId: f.id });
      } else {
        if (existing) w.friendships.delete(existing.id);
        f = {
          id: w.newId(),
          requesterId: me,
          addresseeId: target,
          status: 'pending',
          createdAt: new Date().toISOString(),
          acceptedAt: null,
        };
        w.friendships.set(f.id, f);
        ctx.notify({ userId: target, type: 'friend_request_received', actorId: me, friendshipId: f.id });
      }
      friendshipsChanged(me, target);
      return reply.code(201).send({ friendshipId: f.id, status: f.status });
    },
  );

  const incoming = (req: FastifyRequest) => {
    const f = w.friendships.get((req.params as P<'friendshipId'>).friendshipId);
    if (!f || f.addresseeId !== req.userId || f.status !== 'pending')
      throw notFound('friends.request_not_found', 'This friend request does not exist.');
    return f;
  };

  app.post(
    '/api/friends/requests/:friendshipId/accept',
    { schema: { params: params('friendshipId') } },
    async (req, reply) => {
      const f = incoming(req);
      f.status = 'accepted';
      f.acceptedAt = new Date().toISOString();
      ctx.notify({ userId: f.requesterId, type: 'friend_request_accepted', actorId: req.userId, friendshipId: f.id });
      friendshipsChanged(f.requesterId, f.addresseeId);
      return reply.code(204).send();
    },
  );

  app.post(
    '/api/friends/requests/:friendshipId/reject',
    { schema: { params: params('friendshipId') } },
    async (req, reply) => {
      const f = incoming(req);
      f.status = 'rejected';
      friendshipsChanged(f.requesterId, f.addresseeId);
      return reply.code(204).send();
    },
  );

  app.delete(
    '/api/friends/requests/:friendshipId',
    { schema: { params: params('friendshipId') } },
    async (req, reply) => {
      const f = w.friendships.get((req.params as P<'friendshipId'>).friendshipId);
      if (!f || f.requesterId !== req.userId || f.status !== 'pending')
        throw notFound('friends.request_not_found', 'This friend request does not exist.');
      w.friendships.delete(f.id);
      friendshipsChanged(f.requesterId, f.addresseeId);
      return reply.code(204).send();
    },
  );

  app.delete('/api/friends/:userId', { schema: { params: params('userId') } }, async (req, reply) => {
    const other = (req.params as P<'userId'>).userId;
    const f = w.friendshipBetween(req.userId, other);
    if (!f || f.status !== 'accepted') throw notFound('friends.not_friends', 'You are not friends with this user.');
    w.friendships.delete(f.id);
    ctx.toUser(req.userId, 'FriendshipRemoved', { userId: other });
    ctx.toUser(other, 'FriendshipRemoved', { userId: req.userId });
    return reply.code(204).send();
  });

  app.post(
    '/api/friends/blocks',
    { schema: { body: obj({ targetUserId: id }, ['targetUserId']) } },
    async (req, reply) => {
      const me = req.userId;
      const target = (req.body as { targetUserId: string }).targetUserId;
      if (!w.users.has(target)) throw notFound('invites.target_user_not_found', 'This user does not exist.');
      if (target === me) throw badRequest('invites.target_user_invalid', 'You cannot block yourself.');
      w.blocks.add(`${me}:${target}`);
      // Blocking ends a friendship and any pending request between the two.
      const f = w.friendshipBetween(me, target);
      if (f) {
        w.friendships.delete(f.id);
        if (f.status === 'accepted') {
          ctx.toUser(me, 'FriendshipRemoved', { userId: target });
          ctx.toUser(target, 'FriendshipRemoved', { userId: me });
        }
      }
      ctx.toUsers([me, target], 'UserBlockUpdated', {});
      return reply.code(204).send();
    },
  );

  app.delete('/api/friends/blocks/:userId', { schema: { params: params('userId') } }, async (req, reply) => {
    const other = (req.params as P<'userId'>).userId;
    if (!w.blocks.delete(`${req.userId}:${other}`)) throw notFound('friends.not_blocked', 'This user is not blocked.');
    ctx.toUsers([req.userId, other], 'UserBlockUpdated', {});
    return reply.code(204).send();
  });

  // ---- notifications
  const mine = (userId: string) =>
    [...w.notifications.values()]
      .filter((n) => n.userId === userId)
      .sort((a, b) => b.createdAt.localeCompare(a.createdAt));

  app.get('/api/notifications', async (req) =>
    mine(req.userId)
      .slice(0, 200)
      .map((n) => notificationRecord(w, n)),
  );
  app.get('/api/notifications/unread-count', async (req) => ({
    unreadCount: ctx.notificationCounts(req.userId).unreadCount,
  }));
  app.get('/api/notifications/channel-tag-counts', async (req) => ctx.notificationCounts(req.userId).channelTagCounts);

  app.post(
    '/api/notifications/read',
    {
      config: MSG,
      schema: {
        body: obj({
          notificationIds: ids(500),
          channelId: id,
          conversationId: id,
          markAll: { type: 'boolean', const: true },
        }),
      },
    },
    async (req) => {
      const b = req.body as {
        notificationIds?: string[];
        channelId?: string;
        conversationId?: string;
        markAll?: boolean;
      };
      const given = ['notificationIds', 'channelId', 'conversationId', 'markAll'].filter(
        (k) => (b as Record<string, unknown>)[k] !== undefined,
      );
      if (given.length !== 1)
        throw badRequest(
          'messages.request_invalid',
          'Give exactly one of notificationIds, channelId, conversationId, markAll.',
        );
      const ids = b.notificationIds ? new Set(b.notificationIds) : null;
      const now = new Date().toISOString();
      let updated = 0;
      for (const n of mine(req.userId)) {
        if (n.isRead) continue;
        const hit = ids
          ? ids.has(n.id)
          : b.channelId
            ? n.channelId === b.channelId
            : b.conversationId
              ? n.conversationId === b.conversationId
              : true;
        if (!hit) continue;
        n.isRead = true;
        n.readAt = now;
        updated++;
      }
      if (updated > 0) ctx.pushCounts(req.userId);
      return { updated, ...ctx.notificationCounts(req.userId) };
    },
  );
}
