import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { reloadStoredSession } from '../session/tokenStorage';
import { installFetch, json, makeToken, type RecordedRequest } from '../session/testFetch';
import {
  authApi,
  conversationApi,
  directoryApi,
  forumApi,
  friendsApi,
  gifMessageBody,
  inviteApi,
  legalApi,
  linkPreviewApi,
  messageApi,
  notificationApi,
  notificationPreferenceApi,
  onboardingApi,
  pollMessageBody,
  presenceApi,
  searchApi,
  serverApi,
  serverEventApi,
  soundApi,
  stageApi,
  stickerApi,
  templateApi,
  textMessageBody,
  threadApi,
  userApi,
  channelVoiceApi,
  stickerMessageBody,
} from './index';

interface Expected {
  method: string;
  path: string;
  query?: Record<string, string>;
  body?: unknown;
  headers?: Record<string, string>;
}

const upload = { fileName: 'a.png', contentType: 'image/png', size: 10 };
const smile = { unicodeEmoji: '😀' };

// [operation, call, expected request]
const catalogue: [string, () => Promise<unknown>, Expected][] = [
  [
    'authApi.register',
    () =>
      authApi.register({
        username: 'ada',
        email: 'a@x.test',
        password: 'password1',
        acceptedLegalDocuments: [{ slug: 'terms', version: '2' }],
      }),
    {
      method: 'POST',
      path: '/auth/register',
      body: {
        username: 'ada',
        email: 'a@x.test',
        password: 'password1',
        acceptedLegalDocuments: [{ slug: 'terms', version: '2' }],
      },
    },
  ],
  [
    'authApi.login',
    () => authApi.login('ada', 'password1'),
    { method: 'POST', path: '/auth/login', body: { identifier: 'ada', password: 'password1' } },
  ],
  [
    'authApi.exchangeHandoff',
    () => authApi.exchangeHandoff('h1'),
    { method: 'POST', path: '/auth/handoff/exchange', body: { code: 'h1' } },
  ],
  ['authApi.refresh', () => authApi.refresh('r-9'), { method: 'POST', path: '/auth/refresh', body: { token: 'r-9' } }],
  [
    'authApi.getSessions',
    () => authApi.getSessions(),
    { method: 'GET', path: '/auth/sessions', headers: { 'x-refresh-token': 'refresh-1' } },
  ],
  ['authApi.revokeSession', () => authApi.revokeSession('s/1'), { method: 'DELETE', path: '/auth/sessions/s%2F1' }],
  [
    'authApi.revokeOtherSessions',
    () => authApi.revokeOtherSessions(),
    { method: 'POST', path: '/auth/sessions/revoke-others', body: {}, headers: { 'x-refresh-token': 'refresh-1' } },
  ],
  ['legalApi.getCatalog', () => legalApi.getCatalog(), { method: 'GET', path: '/legal/catalog' }],

  [
    'userApi.updateMe',
    () => userApi.updateMe({ displayName: 'Ada', clearAboutMe: true }),
    { method: 'PATCH', path: '/users/me', body: { displayName: 'Ada', clearAboutMe: true } },
  ],
  [
    'userApi.finalizeAvatarUpload',
    () => userApi.finalizeAvatarUpload('k1'),
    { method: 'POST', path: '/users/me/avatar/complete', body: { objectKey: 'k1' } },
  ],
  [
    'userApi.createAvatarUploadSession',
    () => userApi.createAvatarUploadSession(upload),
    { method: 'POST', path: '/users/me/avatar/upload-session', body: upload },
  ],
  ['userApi.deleteAvatar', () => userApi.deleteAvatar(), { method: 'DELETE', path: '/users/me/avatar' }],
  ['userApi.getProfileSummary', () => userApi.getProfileSummary('u1'), { method: 'GET', path: '/users/u1/profile' }],
  [
    'userApi.saveNote',
    () => userApi.saveNote('u1', '  hi  '),
    { method: 'PUT', path: '/users/u1/note', body: { content: 'hi' } },
  ],

  [
    'serverApi.create',
    () => serverApi.create('  Guild  '),
    { method: 'POST', path: '/servers', body: { name: 'Guild' } },
  ],
  [
    'serverApi.setVanityCode (remove)',
    () => serverApi.setVanityCode('s1', null),
    { method: 'PUT', path: '/servers/s1/vanity', body: { code: null } },
  ],
  [
    'serverApi.setMyNickname',
    () => serverApi.setMyNickname('s1', null),
    { method: 'PUT', path: '/servers/s1/members/me/nickname', body: { nickname: null } },
  ],
  ['serverApi.leave', () => serverApi.leave('s1'), { method: 'DELETE', path: '/servers/s1/membership' }],
  [
    'serverApi.createChannel',
    () => serverApi.createChannel('s1', { name: ' general ', topic: '  ', type: 'text', categoryId: null }),
    {
      method: 'POST',
      path: '/servers/s1/channels',
      body: { name: 'general', topic: null, type: 'text', categoryId: null },
    },
  ],
  [
    'serverApi.updateChannel',
    () => serverApi.updateChannel('s1', 'c1', { name: 'news', topic: ' daily ', slowmodeSeconds: 10 }),
    { method: 'PATCH', path: '/servers/s1/channels/c1', body: { name: 'news', topic: 'daily', slowmodeSeconds: 10 } },
  ],
  [
    'serverApi.reorderChannelLayout',
    () =>
      serverApi.reorderChannelLayout('s1', {
        categories: [{ id: 'k', position: 0 }],
        channels: [{ id: 'c', categoryId: 'k', position: 1 }],
      }),
    {
      method: 'PUT',
      path: '/servers/s1/channels/layout',
      body: { categories: [{ id: 'k', position: 0 }], channels: [{ id: 'c', categoryId: 'k', position: 1 }] },
    },
  ],
  [
    'serverApi.getMemberDirectoryPage (first page)',
    () => serverApi.getMemberDirectoryPage('s1'),
    { method: 'GET', path: '/servers/s1/members/directory', query: { limit: '120' } },
  ],
  [
    'serverApi.getMemberDirectoryPage (continuing)',
    () => serverApi.getMemberDirectoryPage('s1', { cursor: 'next=2&x' }),
    { method: 'GET', path: '/servers/s1/members/directory', query: { limit: '120', cursor: 'next=2&x' } },
  ],
  [
    'serverApi.createEmoji (gif by type)',
    () => serverApi.createEmoji('s1', { name: 'wave', objectKey: 'k', fileName: 'wave.bin', contentType: 'image/gif' }),
    { method: 'POST', path: '/servers/s1/emojis', body: { name: 'wave', objectKey: 'k', isAnimated: true } },
  ],
  [
    'serverApi.createEmoji (png)',
    () => serverApi.createEmoji('s1', { name: 'dot', objectKey: 'k', fileName: 'dot.png', contentType: 'image/png' }),
    { method: 'POST', path: '/servers/s1/emojis', body: { name: 'dot', objectKey: 'k', isAnimated: false } },
  ],
  [
    'serverApi.createRole (settings page)',
    () => serverApi.createRole('s1'),
    { method: 'POST', path: '/servers/s1/roles', body: {} },
  ],
  [
    'serverApi.reorderRoles',
    () => serverApi.reorderRoles('s1', ['r2', 'r1']),
    { method: 'PUT', path: '/servers/s1/roles/order', body: { roleIds: ['r2', 'r1'] } },
  ],
  [
    'serverApi.applyMemberTimeout',
    () =>
      serverApi.applyMemberTimeout('s1', 'u1', { durationMinutes: 10, untilUtc: '2026-01-01T00:00:00Z', reason: '  ' }),
    {
      method: 'PUT',
      path: '/servers/s1/members/u1/timeout',
      body: { durationMinutes: 10, untilUtc: '2026-01-01T00:00:00Z', reason: null },
    },
  ],
  [
    'serverApi.applyMemberBan',
    () => serverApi.applyMemberBan('s1', 'u1', ' spam '),
    { method: 'PUT', path: '/servers/s1/members/u1/ban', body: { reason: 'spam', isActive: true } },
  ],
  [
    'serverApi.moveMemberVoiceChannel',
    () => serverApi.moveMemberVoiceChannel('s1', 'u1', 'v2'),
    { method: 'PUT', path: '/servers/s1/members/u1/voice-channel', body: { channelId: 'v2' } },
  ],
  [
    'serverApi.kickMember',
    () => serverApi.kickMember('s1', 'u1'),
    { method: 'DELETE', path: '/servers/s1/members/u1' },
  ],
  [
    'serverApi.replaceCategoryPermissions',
    () => serverApi.replaceCategoryPermissions('s1', 'k1', []),
    { method: 'PUT', path: '/servers/s1/categories/k1/permissions', body: { overrides: [] } },
  ],
  [
    'serverApi.updateOwnMentionPreference',
    () => serverApi.updateOwnMentionPreference('s1', false),
    { method: 'PUT', path: '/servers/s1/membership/mentions', body: { mentionsEnabled: false } },
  ],
  [
    'serverApi.createReactionRoleBinding',
    () =>
      serverApi.createReactionRoleBinding('s1', { channelId: 'c1', messageId: ' m1 ', emojiKey: 'e', roleId: 'r1' }),
    {
      method: 'POST',
      path: '/servers/s1/reaction-roles',
      body: { channelId: 'c1', messageId: 'm1', emojiKey: 'e', roleId: 'r1' },
    },
  ],
  [
    'serverApi.createInvite (no body given)',
    () => serverApi.createInvite('s1'),
    { method: 'POST', path: '/servers/s1/invites', body: {} },
  ],
  [
    'serverApi.createInvite (24 h)',
    () => serverApi.createInvite('s1', { isUnlimited: false }),
    { method: 'POST', path: '/servers/s1/invites', body: { expiresInHours: 24, isUnlimited: false } },
  ],
  [
    'serverApi.createInvite (unlimited)',
    () => serverApi.createInvite('s1', { isUnlimited: true }),
    { method: 'POST', path: '/servers/s1/invites', body: { expiresInHours: null, isUnlimited: true } },
  ],
  [
    'serverApi.sendDirectInvite',
    () => serverApi.sendDirectInvite('s1', 'u2'),
    { method: 'POST', path: '/servers/s1/invites/direct-messages', body: { targetUserId: 'u2' } },
  ],

  ['inviteApi.get', () => inviteApi.get('AbC-9_x'), { method: 'GET', path: '/invites/AbC-9_x' }],
  ['inviteApi.join', () => inviteApi.join('AbC'), { method: 'POST', path: '/invites/AbC/join' }],

  ['stageApi.promote', () => stageApi.promote('c1', 'u1'), { method: 'POST', path: '/channels/c1/stage/speakers/u1' }],
  ['stageApi.demote', () => stageApi.demote('c1', 'u1'), { method: 'DELETE', path: '/channels/c1/stage/speakers/u1' }],
  [
    'stageApi.updateTopic',
    () => stageApi.updateTopic('c1', '  '),
    { method: 'PATCH', path: '/channels/c1/stage', body: { topic: null } },
  ],

  [
    'threadApi.list (defaults)',
    () => threadApi.list('c1'),
    { method: 'GET', path: '/channels/c1/threads', query: { archived: 'false', limit: '25' } },
  ],
  [
    'threadApi.create',
    () => threadApi.create('c1', { name: 'T', rootMessageId: 'm1', autoArchiveMinutes: 1440 }),
    {
      method: 'POST',
      path: '/channels/c1/threads',
      body: { name: 'T', rootMessageId: 'm1', autoArchiveMinutes: 1440 },
    },
  ],
  [
    'threadApi.update',
    () => threadApi.update('t1', { isLocked: true }),
    { method: 'PATCH', path: '/threads/t1', body: { isLocked: true } },
  ],
  ['threadApi.unarchive', () => threadApi.unarchive('t1'), { method: 'POST', path: '/threads/t1/unarchive' }],

  [
    'stickerApi.create',
    () => stickerApi.create('s1', { objectKey: 'k', name: 'cat' }),
    { method: 'POST', path: '/servers/s1/stickers', body: { objectKey: 'k', name: 'cat' } },
  ],
  [
    'soundApi.create',
    () => soundApi.create('s1', { objectKey: 'k', name: 'horn', durationMs: 900 }),
    { method: 'POST', path: '/servers/s1/sounds', body: { objectKey: 'k', name: 'horn', durationMs: 900 } },
  ],
  [
    'soundApi.play',
    () => soundApi.play('v1', 'snd1'),
    { method: 'POST', path: '/channels/v1/soundboard/play', body: { soundId: 'snd1' } },
  ],

  [
    'onboardingApi.complete',
    () => onboardingApi.complete('s1', { acceptRules: true, selectedOptionIds: ['o1'] }),
    { method: 'POST', path: '/servers/s1/onboarding/complete', body: { acceptRules: true, selectedOptionIds: ['o1'] } },
  ],
  [
    'templateApi.apply',
    () => templateApi.apply('gaming', 'My place'),
    { method: 'POST', path: '/templates/gaming/apply', body: { serverName: 'My place' } },
  ],
  [
    'serverEventApi.list (no status)',
    () => serverEventApi.list('s1'),
    { method: 'GET', path: '/servers/s1/events', query: {} },
  ],
  [
    'serverEventApi.list (status)',
    () => serverEventApi.list('s1', 'scheduled'),
    { method: 'GET', path: '/servers/s1/events', query: { status: 'scheduled' } },
  ],
  [
    'serverEventApi.create',
    () => serverEventApi.create('s1', { name: ' Game night ', startsAt: '2026-12-20T18:00:00Z', channelId: 'v1' }),
    {
      method: 'POST',
      path: '/servers/s1/events',
      body: { name: 'Game night', startsAt: '2026-12-20T18:00:00Z', location: 'VoiceChannel', channelId: 'v1' },
    },
  ],
  [
    'serverEventApi.setInterest (on)',
    () => serverEventApi.setInterest('s1', 'e1', true),
    { method: 'POST', path: '/servers/s1/events/e1/interest' },
  ],
  [
    'serverEventApi.setInterest (off)',
    () => serverEventApi.setInterest('s1', 'e1', false),
    { method: 'DELETE', path: '/servers/s1/events/e1/interest' },
  ],
  [
    'directoryApi.browse (nothing given)',
    () => directoryApi.browse(),
    { method: 'GET', path: '/directory', query: {} },
  ],
  [
    'directoryApi.browse',
    () => directoryApi.browse({ category: 'gaming', q: '  chess ' }),
    { method: 'GET', path: '/directory', query: { category: 'gaming', q: 'chess' } },
  ],
  [
    'directoryApi.submit',
    () => directoryApi.submit('s1', { category: 'gaming', description: ' fun ', tags: ' A, b ,,C,d,e,f,g ' }),
    {
      method: 'POST',
      path: '/servers/s1/directory',
      body: { category: 'gaming', description: 'fun', tags: ['a', 'b', 'c', 'd', 'e'] },
    },
  ],

  [
    'forumApi.listPosts (defaults)',
    () => forumApi.listPosts('f1'),
    { method: 'GET', path: '/channels/f1/forum/posts', query: { archived: 'false', limit: '25' } },
  ],
  [
    'forumApi.listPosts (tag)',
    () => forumApi.listPosts('f1', { tagId: 'g1', archived: true }),
    { method: 'GET', path: '/channels/f1/forum/posts', query: { archived: 'true', tagId: 'g1', limit: '25' } },
  ],
  [
    'forumApi.createPost',
    () => forumApi.createPost('f1', { name: ' Q ', content: ' body ', tagIds: ['g1'] }),
    { method: 'POST', path: '/channels/f1/forum/posts', body: { name: 'Q', content: 'body', tagIds: ['g1'] } },
  ],

  [
    'searchApi.search (server scope)',
    () => searchApi.search({ q: 'hello', scope: 'server', serverId: 's1', channelId: 'c1' }),
    { method: 'GET', path: '/search', query: { q: 'hello', scope: 'server', serverId: 's1', limit: '25' } },
  ],
  [
    'searchApi.search (continuing)',
    () => searchApi.search({ q: 'hello', scope: 'dm', cursor: 'abc' }),
    { method: 'GET', path: '/search', query: { q: 'hello', scope: 'dm', limit: '25', cursor: 'abc' } },
  ],

  [
    'notificationPreferenceApi.setForServer',
    () =>
      notificationPreferenceApi.setForServer('s1', {
        level: 'MentionsOnly',
        suppressEveryone: true,
        suppressRoleMentions: false,
        mutedUntil: null,
      }),
    {
      method: 'PUT',
      path: '/servers/s1/notification-preferences',
      body: { level: 'MentionsOnly', suppressEveryone: true, suppressRoleMentions: false, mutedUntil: null },
    },
  ],
  [
    'notificationPreferenceApi.setForCategory',
    () => notificationPreferenceApi.setForCategory('s1', 'k1', 'Nothing'),
    {
      method: 'PUT',
      path: '/servers/s1/categories/k1/notification-preferences',
      body: { level: 'Nothing', mutedUntil: null },
    },
  ],

  [
    'presenceApi.setStatus',
    () => presenceApi.setStatus('dnd'),
    { method: 'PUT', path: '/presence/me/status', body: { manualStatus: 'dnd' } },
  ],
  [
    'presenceApi.setCustomStatus',
    () => presenceApi.setCustomStatus({ text: 'away', emoji: '', expiresAt: null }),
    { method: 'PUT', path: '/presence/me/custom-status', body: { text: 'away', emoji: null, expiresAt: null } },
  ],
  [
    'presenceApi.clearCustomStatus',
    () => presenceApi.clearCustomStatus(),
    { method: 'DELETE', path: '/presence/me/custom-status' },
  ],
  [
    'presenceApi.setAutoIdleMinutes',
    () => presenceApi.setAutoIdleMinutes(15),
    { method: 'PUT', path: '/presence/me/auto-idle', body: { autoIdleMinutes: 15 } },
  ],
  [
    'presenceApi.reportIdle',
    () => presenceApi.reportIdle(true),
    { method: 'POST', path: '/presence/idle', body: { isIdle: true } },
  ],

  [
    'friendsApi.search',
    () => friendsApi.search('ad a'),
    { method: 'GET', path: '/friends/search', query: { q: 'ad a' } },
  ],
  [
    'friendsApi.sendRequest',
    () => friendsApi.sendRequest('u2'),
    { method: 'POST', path: '/friends/requests', body: { targetUserId: 'u2' } },
  ],
  [
    'friendsApi.acceptRequest',
    () => friendsApi.acceptRequest('f1'),
    { method: 'POST', path: '/friends/requests/f1/accept' },
  ],
  [
    'friendsApi.cancelRequest',
    () => friendsApi.cancelRequest('f1'),
    { method: 'DELETE', path: '/friends/requests/f1' },
  ],
  [
    'friendsApi.blockUser',
    () => friendsApi.blockUser('u2'),
    { method: 'POST', path: '/friends/blocks', body: { targetUserId: 'u2' } },
  ],
  ['friendsApi.unblockUser', () => friendsApi.unblockUser('u2'), { method: 'DELETE', path: '/friends/blocks/u2' }],
  [
    'linkPreviewApi.resolve',
    () => linkPreviewApi.resolve('https://example.test/a'),
    { method: 'POST', path: '/link-previews/resolve', body: { url: 'https://example.test/a' } },
  ],

  [
    'conversationApi.createDirectConversation',
    () => conversationApi.createDirectConversation('u2'),
    { method: 'POST', path: '/conversations/direct/u2' },
  ],
  [
    'conversationApi.createGroupConversation (no name)',
    () => conversationApi.createGroupConversation(['u2', 'u3']),
    { method: 'POST', path: '/conversations/group', body: { memberUserIds: ['u2', 'u3'] } },
  ],
  [
    'conversationApi.addMembers (name)',
    () => conversationApi.addMembers('d1', ['u4'], 'Trio'),
    { method: 'POST', path: '/conversations/d1/members', body: { userIds: ['u4'], name: 'Trio' } },
  ],
  [
    'conversationApi.getMessages (newest)',
    () => conversationApi.getMessages('d1'),
    { method: 'GET', path: '/conversations/d1/messages', query: { limit: '50' } },
  ],
  [
    'conversationApi.getMessageContext',
    () => conversationApi.getMessageContext('d1', 'm1'),
    { method: 'GET', path: '/conversations/d1/messages/m1/context', query: { before: '25', after: '25' } },
  ],
  [
    'conversationApi.sendMessage (preview removed)',
    () => conversationApi.sendMessage('d1', 'hi', { suppressLinkPreview: true }),
    { method: 'POST', path: '/conversations/d1/messages', body: { content: 'hi', suppressLinkPreview: true } },
  ],
  [
    'conversationApi.reportMessage (no reason)',
    () => conversationApi.reportMessage('d1', 'm1'),
    { method: 'POST', path: '/conversations/d1/messages/m1/report', body: {} },
  ],
  [
    'conversationApi.removeReaction',
    () => conversationApi.removeReaction('d1', 'm1', smile),
    { method: 'DELETE', path: '/conversations/d1/messages/m1/reactions/me', body: smile },
  ],
  [
    'conversationApi.joinVoice',
    () => conversationApi.joinVoice('d1'),
    { method: 'POST', path: '/conversations/d1/voice/join' },
  ],
  [
    'conversationApi.pingVoice',
    () => conversationApi.pingVoice('d1'),
    { method: 'POST', path: '/conversations/d1/voice/ping' },
  ],

  [
    'messageApi.getMessages (older page)',
    () => messageApi.getMessages('c1', { before: 'm9' }),
    { method: 'GET', path: '/channels/c1/messages', query: { before: 'm9', limit: '50' } },
  ],
  [
    'messageApi.send (text)',
    () =>
      messageApi.send(
        'c1',
        textMessageBody('hi', { attachments: [{ objectKey: 'k', fileName: 'a.png' }], suppressLinkPreview: true }),
      ),
    {
      method: 'POST',
      path: '/channels/c1/messages',
      body: {
        content: 'hi',
        replyToMessageId: null,
        attachments: [{ objectKey: 'k', fileName: 'a.png' }],
        suppressLinkPreview: true,
      },
    },
  ],
  [
    'messageApi.send (sticker)',
    () => messageApi.send('c1', stickerMessageBody('st1')),
    {
      method: 'POST',
      path: '/channels/c1/messages',
      body: { content: '', replyToMessageId: null, attachments: [], stickerId: 'st1' },
    },
  ],
  [
    'messageApi.send (GIF)',
    () => messageApi.send('c1', gifMessageBody('https://gif.test/a.gif', '')),
    {
      method: 'POST',
      path: '/channels/c1/messages',
      body: {
        content: 'https://gif.test/a.gif',
        replyToMessageId: null,
        attachments: [],
        linkPreview: {
          url: 'https://gif.test/a.gif',
          imageUrl: 'https://gif.test/a.gif',
          title: null,
          description: null,
          siteName: 'KLIPY',
        },
      },
    },
  ],
  [
    'messageApi.send (poll)',
    () =>
      messageApi.send(
        'c1',
        pollMessageBody({ question: 'Q?', options: ['a', 'b'], multipleChoice: false, durationHours: 24 }, 'm0'),
      ),
    {
      method: 'POST',
      path: '/channels/c1/messages',
      body: {
        content: '',
        replyToMessageId: 'm0',
        attachments: [],
        poll: { question: 'Q?', options: ['a', 'b'], multipleChoice: false, durationHours: 24 },
      },
    },
  ],
  [
    'messageApi.createAttachmentUploadSession (type from name)',
    () => messageApi.createAttachmentUploadSession('c1', { fileName: 'SCAN.PDF', contentType: '', size: 5 }),
    {
      method: 'POST',
      path: '/channels/c1/messages/attachments/upload-session',
      body: { fileName: 'SCAN.PDF', contentType: 'application/pdf', size: 5 },
    },
  ],
  [
    'messageApi.createAttachmentUploadSession (unknown type)',
    () => messageApi.createAttachmentUploadSession('c1', { fileName: 'notes', size: 5 }),
    {
      method: 'POST',
      path: '/channels/c1/messages/attachments/upload-session',
      body: { fileName: 'notes', contentType: 'application/octet-stream', size: 5 },
    },
  ],
  [
    'messageApi.getAttachmentAccessUrl',
    () => messageApi.getAttachmentAccessUrl('c1', 'm1', 'a1'),
    { method: 'GET', path: '/channels/c1/messages/m1/attachments/a1/access-url' },
  ],
  [
    'messageApi.castPollVote',
    () => messageApi.castPollVote('c1', 'm1', 'o2'),
    { method: 'POST', path: '/channels/c1/messages/m1/poll/votes', body: { optionId: 'o2' } },
  ],
  [
    'messageApi.forward',
    () => messageApi.forward('c1', 'm1', ['c2']),
    { method: 'POST', path: '/channels/c1/messages/m1/forward', body: { targetChannelIds: ['c2'] } },
  ],
  [
    'messageApi.setNotificationLevel',
    () => messageApi.setNotificationLevel('c1', 'AllMessages'),
    { method: 'PUT', path: '/channels/c1/notification-preference', body: { level: 'AllMessages' } },
  ],
  [
    'messageApi.setMute (clear)',
    () => messageApi.setMute('c1', null),
    { method: 'PUT', path: '/channels/c1/mute', body: { mutedUntil: null } },
  ],
  [
    'messageApi.markUnread',
    () => messageApi.markUnread('c1', 'm3'),
    { method: 'POST', path: '/channels/c1/mark-unread', body: { fromMessageId: 'm3' } },
  ],
  [
    'messageApi.executeCommand',
    () => messageApi.executeCommand('c1', 'cmd1', '/roll 2d6'),
    { method: 'POST', path: '/channels/c1/interactions/commands', body: { commandId: 'cmd1', rawInput: '/roll 2d6' } },
  ],
  [
    'messageApi.edit',
    () => messageApi.edit('c1', 'm1', 'fixed'),
    { method: 'PATCH', path: '/channels/c1/messages/m1', body: { content: 'fixed' } },
  ],
  [
    'messageApi.report',
    () => messageApi.report('c1', 'm1', 'spam'),
    { method: 'POST', path: '/channels/c1/messages/m1/report', body: { reason: 'spam' } },
  ],
  [
    'messageApi.getReactionDetails (custom)',
    () => messageApi.getReactionDetails('c1', 'm1', { customEmojiId: 'e1' }),
    { method: 'GET', path: '/channels/c1/messages/m1/reactions/details', query: { customEmojiId: 'e1' } },
  ],
  [
    'messageApi.addReaction',
    () => messageApi.addReaction('c1', 'm1', smile),
    { method: 'PUT', path: '/channels/c1/messages/m1/reactions/me', body: smile },
  ],
  [
    'messageApi.removeReaction',
    () => messageApi.removeReaction('c1', 'm1', smile),
    { method: 'DELETE', path: '/channels/c1/messages/m1/reactions/me', body: smile },
  ],
  [
    'messageApi.removeUserReaction',
    () => messageApi.removeUserReaction('c1', 'm1', 'u2', { customEmojiId: 'e1' }),
    { method: 'DELETE', path: '/channels/c1/messages/m1/reactions/users/u2', body: { customEmojiId: 'e1' } },
  ],
  [
    'messageApi.updateReadState',
    () => messageApi.updateReadState('c1', 'm5'),
    { method: 'PUT', path: '/channels/c1/read-state', body: { lastReadMessageId: 'm5' } },
  ],
  ['messageApi.pin', () => messageApi.pin('c1', 'm1'), { method: 'PUT', path: '/channels/c1/messages/m1/pin' }],
  [
    'messageApi.search (query only)',
    () => messageApi.search('c1', { q: 'cats' }),
    { method: 'GET', path: '/channels/c1/messages/search', query: { q: 'cats' } },
  ],
  [
    'messageApi.search (all given)',
    () => messageApi.search('c1', { q: 'cats', authorId: 'u1', beforeMessageId: 'm4', limit: 10 }),
    {
      method: 'GET',
      path: '/channels/c1/messages/search',
      query: { q: 'cats', authorId: 'u1', beforeMessageId: 'm4', limit: '10' },
    },
  ],

  [
    'notificationApi.markAsRead',
    () => notificationApi.markAsRead('n1'),
    { method: 'POST', path: '/notifications/read', body: { notificationIds: ['n1'] } },
  ],
  [
    'notificationApi.markChannelAsRead',
    () => notificationApi.markChannelAsRead('c1'),
    { method: 'POST', path: '/notifications/read', body: { channelId: 'c1' } },
  ],
  [
    'notificationApi.markConversationAsRead',
    () => notificationApi.markConversationAsRead('d1'),
    { method: 'POST', path: '/notifications/read', body: { conversationId: 'd1' } },
  ],
  [
    'notificationApi.markAllAsRead',
    () => notificationApi.markAllAsRead(),
    { method: 'POST', path: '/notifications/read', body: { markAll: true } },
  ],

  // Reads and removals without a body.
  ...(
    [
      ['userApi.getMe', () => userApi.getMe(), 'GET', '/users/me'],
      ['userApi.getEmojis', () => userApi.getEmojis(), 'GET', '/users/me/emojis'],
      ['userApi.getNote', () => userApi.getNote('u1'), 'GET', '/users/u1/note'],
      ['serverApi.getAll', () => serverApi.getAll(), 'GET', '/servers'],
      ['serverApi.getServer', () => serverApi.getServer('s1'), 'GET', '/servers/s1'],
      ['serverApi.deleteIcon', () => serverApi.deleteIcon('s1'), 'DELETE', '/servers/s1/icon'],
      ['serverApi.deleteBackground', () => serverApi.deleteBackground('s1'), 'DELETE', '/servers/s1/background'],
      ['serverApi.delete', () => serverApi.delete('s1'), 'DELETE', '/servers/s1'],
      ['serverApi.getChannels', () => serverApi.getChannels('s1'), 'GET', '/servers/s1/channels'],
      [
        'serverApi.getChannelCategories',
        () => serverApi.getChannelCategories('s1'),
        'GET',
        '/servers/s1/channels/categories',
      ],
      ['serverApi.deleteChannel', () => serverApi.deleteChannel('s1', 'c1'), 'DELETE', '/servers/s1/channels/c1'],
      [
        'serverApi.deleteCategory',
        () => serverApi.deleteCategory('s1', 'k1'),
        'DELETE',
        '/servers/s1/channels/categories/k1',
      ],
      ['serverApi.getMembers', () => serverApi.getMembers('s1'), 'GET', '/servers/s1/members'],
      ['serverApi.getChannelReadStates', () => serverApi.getChannelReadStates('s1'), 'GET', '/servers/s1/read-states'],
      ['serverApi.getRoles', () => serverApi.getRoles('s1'), 'GET', '/servers/s1/roles'],
      ['serverApi.getCommands', () => serverApi.getCommands('s1'), 'GET', '/servers/s1/commands'],
      ['serverApi.getEmojis', () => serverApi.getEmojis('s1'), 'GET', '/servers/s1/emojis'],
      ['serverApi.deleteEmoji', () => serverApi.deleteEmoji('s1', 'e1'), 'DELETE', '/servers/s1/emojis/e1'],
      ['serverApi.deleteRole', () => serverApi.deleteRole('s1', 'r1'), 'DELETE', '/servers/s1/roles/r1'],
      [
        'serverApi.clearMemberTimeout',
        () => serverApi.clearMemberTimeout('s1', 'u1'),
        'DELETE',
        '/servers/s1/members/u1/timeout',
      ],
      ['serverApi.clearMemberBan', () => serverApi.clearMemberBan('s1', 'u1'), 'DELETE', '/servers/s1/members/u1/ban'],
      ['serverApi.getBans', () => serverApi.getBans('s1'), 'GET', '/servers/s1/bans'],
      ['serverApi.getModerationLogs', () => serverApi.getModerationLogs('s1'), 'GET', '/servers/s1/moderation/logs'],
      [
        'serverApi.getChannelPermissions',
        () => serverApi.getChannelPermissions('s1', 'c1'),
        'GET',
        '/servers/s1/channels/c1/permissions',
      ],
      [
        'serverApi.getCategoryPermissions',
        () => serverApi.getCategoryPermissions('s1', 'k1'),
        'GET',
        '/servers/s1/categories/k1/permissions',
      ],
      [
        'serverApi.getReactionRoleBindings',
        () => serverApi.getReactionRoleBindings('s1'),
        'GET',
        '/servers/s1/reaction-roles',
      ],
      [
        'serverApi.deleteReactionRoleBinding',
        () => serverApi.deleteReactionRoleBinding('s1', 'b1'),
        'DELETE',
        '/servers/s1/reaction-roles/b1',
      ],
      ['serverApi.getVoiceState', () => serverApi.getVoiceState('s1'), 'GET', '/servers/s1/voice-state'],
      ['serverApi.getInvites', () => serverApi.getInvites('s1'), 'GET', '/servers/s1/invites'],
      ['serverApi.deleteInvite', () => serverApi.deleteInvite('s1', 'i1'), 'DELETE', '/servers/s1/invites/i1'],
      ['stageApi.get', () => stageApi.get('c1'), 'GET', '/channels/c1/stage'],
      ['stageApi.raiseHand', () => stageApi.raiseHand('c1'), 'POST', '/channels/c1/stage/raise-hand'],
      ['stageApi.lowerHand', () => stageApi.lowerHand('c1'), 'POST', '/channels/c1/stage/lower-hand'],
      ['threadApi.get', () => threadApi.get('t1'), 'GET', '/threads/t1'],
      ['threadApi.archive', () => threadApi.archive('t1'), 'POST', '/threads/t1/archive'],
      ['threadApi.delete', () => threadApi.delete('t1'), 'DELETE', '/threads/t1'],
      ['stickerApi.list', () => stickerApi.list('s1'), 'GET', '/servers/s1/stickers'],
      ['stickerApi.delete', () => stickerApi.delete('s1', 'st1'), 'DELETE', '/servers/s1/stickers/st1'],
      ['soundApi.list', () => soundApi.list('s1'), 'GET', '/servers/s1/sounds'],
      ['soundApi.delete', () => soundApi.delete('s1', 'snd1'), 'DELETE', '/servers/s1/sounds/snd1'],
      ['onboardingApi.get', () => onboardingApi.get('s1'), 'GET', '/servers/s1/onboarding'],
      ['templateApi.listBuiltIn', () => templateApi.listBuiltIn(), 'GET', '/templates'],
      ['templateApi.get', () => templateApi.get('gaming'), 'GET', '/templates/gaming'],
      ['serverEventApi.delete', () => serverEventApi.delete('s1', 'e1'), 'DELETE', '/servers/s1/events/e1'],
      ['directoryApi.getListing', () => directoryApi.getListing('s1'), 'GET', '/servers/s1/directory'],
      ['directoryApi.withdraw', () => directoryApi.withdraw('s1'), 'DELETE', '/servers/s1/directory'],
      ['forumApi.deleteTag', () => forumApi.deleteTag('f1', 'g1'), 'DELETE', '/channels/f1/forum/tags/g1'],
      [
        'notificationPreferenceApi.getForServer',
        () => notificationPreferenceApi.getForServer('s1'),
        'GET',
        '/servers/s1/notification-preferences',
      ],
      ['presenceApi.getMine', () => presenceApi.getMine(), 'GET', '/presence/me'],
      ['friendsApi.getOverview', () => friendsApi.getOverview(), 'GET', '/friends'],
      ['friendsApi.rejectRequest', () => friendsApi.rejectRequest('f1'), 'POST', '/friends/requests/f1/reject'],
      ['friendsApi.removeFriend', () => friendsApi.removeFriend('u2'), 'DELETE', '/friends/u2'],
      ['conversationApi.getAll', () => conversationApi.getAll(), 'GET', '/conversations'],
      ['conversationApi.getConversation', () => conversationApi.getConversation('d1'), 'GET', '/conversations/d1'],
      [
        'conversationApi.deleteMessage',
        () => conversationApi.deleteMessage('d1', 'm1'),
        'DELETE',
        '/conversations/d1/messages/m1',
      ],
      [
        'conversationApi.clearAllReactions',
        () => conversationApi.clearAllReactions('d1', 'm1'),
        'DELETE',
        '/conversations/d1/messages/m1/reactions',
      ],
      ['conversationApi.leaveVoice', () => conversationApi.leaveVoice('d1'), 'POST', '/conversations/d1/voice/leave'],
      [
        'conversationApi.getVoiceParticipants',
        () => conversationApi.getVoiceParticipants('d1'),
        'GET',
        '/conversations/d1/voice/participants',
      ],
      [
        'messageApi.getRevisions',
        () => messageApi.getRevisions('c1', 'm1'),
        'GET',
        '/channels/c1/messages/m1/revisions',
      ],
      ['messageApi.delete', () => messageApi.delete('c1', 'm1'), 'DELETE', '/channels/c1/messages/m1'],
      [
        'messageApi.clearAllReactions',
        () => messageApi.clearAllReactions('c1', 'm1'),
        'DELETE',
        '/channels/c1/messages/m1/reactions',
      ],
      ['messageApi.getReadState', () => messageApi.getReadState('c1'), 'GET', '/channels/c1/read-state'],
      ['messageApi.getPins', () => messageApi.getPins('c1'), 'GET', '/channels/c1/pins'],
      ['messageApi.unpin', () => messageApi.unpin('c1', 'm1'), 'DELETE', '/channels/c1/messages/m1/pin'],
      ['notificationApi.getNotifications', () => notificationApi.getNotifications(), 'GET', '/notifications'],
      ['notificationApi.getUnreadCount', () => notificationApi.getUnreadCount(), 'GET', '/notifications/unread-count'],
      [
        'notificationApi.getChannelTagCounts',
        () => notificationApi.getChannelTagCounts(),
        'GET',
        '/notifications/channel-tag-counts',
      ],
    ] as [string, () => Promise<unknown>, string, string][]
  ).map(([name, call, method, path]): [string, () => Promise<unknown>, Expected] => [name, call, { method, path }]),

  // Remaining writes with a body.
  [
    'serverApi.update',
    () => serverApi.update('s1', ' New name '),
    { method: 'PATCH', path: '/servers/s1', body: { name: 'New name' } },
  ],
  [
    'serverApi.setMemberNickname',
    () => serverApi.setMemberNickname('s1', 'u1', 'Bo'),
    { method: 'PUT', path: '/servers/s1/members/u1/nickname', body: { nickname: 'Bo' } },
  ],
  [
    'serverApi.createIconUploadSession',
    () => serverApi.createIconUploadSession('s1', upload),
    { method: 'POST', path: '/servers/s1/icon/upload-session', body: upload },
  ],
  [
    'serverApi.finalizeIconUpload',
    () => serverApi.finalizeIconUpload('s1', 'k'),
    { method: 'POST', path: '/servers/s1/icon/complete', body: { objectKey: 'k' } },
  ],
  [
    'serverApi.createBackgroundUploadSession',
    () => serverApi.createBackgroundUploadSession('s1', upload),
    { method: 'POST', path: '/servers/s1/background/upload-session', body: upload },
  ],
  [
    'serverApi.finalizeBackgroundUpload',
    () => serverApi.finalizeBackgroundUpload('s1', 'k'),
    { method: 'POST', path: '/servers/s1/background/complete', body: { objectKey: 'k' } },
  ],
  [
    'serverApi.createCategory',
    () => serverApi.createCategory('s1', ' Voice '),
    { method: 'POST', path: '/servers/s1/channels/categories', body: { name: 'Voice' } },
  ],
  [
    'serverApi.updateCategory',
    () => serverApi.updateCategory('s1', 'k1', 'Text'),
    { method: 'PATCH', path: '/servers/s1/channels/categories/k1', body: { name: 'Text' } },
  ],
  [
    'serverApi.createEmojiUploadSession',
    () => serverApi.createEmojiUploadSession('s1', upload),
    { method: 'POST', path: '/servers/s1/emojis/upload-session', body: upload },
  ],
  [
    'serverApi.updateEmoji',
    () => serverApi.updateEmoji('s1', 'e1', 'wave2'),
    { method: 'PATCH', path: '/servers/s1/emojis/e1', body: { name: 'wave2' } },
  ],
  [
    'serverApi.updateRole',
    () =>
      serverApi.updateRole('s1', 'r1', {
        name: 'Mod',
        colorHex: '#fff',
        permissions: ['KickMembers'],
        displaySeparately: true,
        mentionable: false,
      }),
    {
      method: 'PATCH',
      path: '/servers/s1/roles/r1',
      body: {
        name: 'Mod',
        colorHex: '#fff',
        permissions: ['KickMembers'],
        displaySeparately: true,
        mentionable: false,
      },
    },
  ],
  [
    'serverApi.updateMemberRoles',
    () => serverApi.updateMemberRoles('s1', 'u1', ['r1']),
    { method: 'PUT', path: '/servers/s1/members/u1/roles', body: { roleIds: ['r1'] } },
  ],
  [
    'serverApi.updateMemberMute',
    () => serverApi.updateMemberMute('s1', 'u1', true),
    { method: 'PUT', path: '/servers/s1/members/u1/mute', body: { isMuted: true } },
  ],
  [
    'serverApi.replaceChannelPermissions',
    () =>
      serverApi.replaceChannelPermissions('s1', 'c1', [
        {
          targetType: 'Everyone',
          targetRoleId: null,
          targetUserId: null,
          allowPermissions: [],
          denyPermissions: ['SendMessages'],
        },
      ]),
    {
      method: 'PUT',
      path: '/servers/s1/channels/c1/permissions',
      body: {
        overrides: [
          {
            targetType: 'Everyone',
            targetRoleId: null,
            targetUserId: null,
            allowPermissions: [],
            denyPermissions: ['SendMessages'],
          },
        ],
      },
    },
  ],
  [
    'stickerApi.createUploadSession',
    () => stickerApi.createUploadSession('s1', upload),
    { method: 'POST', path: '/servers/s1/stickers/upload-session', body: upload },
  ],
  [
    'stickerApi.update',
    () => stickerApi.update('s1', 'st1', 'dog'),
    { method: 'PATCH', path: '/servers/s1/stickers/st1', body: { name: 'dog' } },
  ],
  [
    'soundApi.createUploadSession',
    () => soundApi.createUploadSession('s1', upload),
    { method: 'POST', path: '/servers/s1/sounds/upload-session', body: upload },
  ],
  [
    'soundApi.update',
    () => soundApi.update('s1', 'snd1', 'bell'),
    { method: 'PATCH', path: '/servers/s1/sounds/snd1', body: { name: 'bell' } },
  ],
  [
    'onboardingApi.upsert',
    () => onboardingApi.upsert('s1', { isEnabled: true }),
    { method: 'PUT', path: '/servers/s1/onboarding', body: { isEnabled: true } },
  ],
  [
    'templateApi.createFromServer',
    () => templateApi.createFromServer('s1', { name: 'Mine' }),
    { method: 'POST', path: '/servers/s1/template', body: { name: 'Mine' } },
  ],
  [
    'serverEventApi.update',
    () => serverEventApi.update('s1', 'e1', { name: 'Later' }),
    { method: 'PATCH', path: '/servers/s1/events/e1', body: { name: 'Later' } },
  ],
  [
    'forumApi.createTag',
    () => forumApi.createTag('f1', { name: 'help' }),
    { method: 'POST', path: '/channels/f1/forum/tags', body: { name: 'help' } },
  ],
  [
    'forumApi.updateSettings',
    () => forumApi.updateSettings('f1', { requireTagOnPost: true }),
    { method: 'PATCH', path: '/channels/f1/forum/settings', body: { requireTagOnPost: true } },
  ],
  [
    'conversationApi.updateConversation',
    () => conversationApi.updateConversation('d1', 'Crew'),
    { method: 'PATCH', path: '/conversations/d1', body: { name: 'Crew' } },
  ],
  [
    'conversationApi.editMessage',
    () => conversationApi.editMessage('d1', 'm1', 'fixed', { suppressLinkPreview: true }),
    { method: 'PATCH', path: '/conversations/d1/messages/m1', body: { content: 'fixed', suppressLinkPreview: true } },
  ],
  [
    'conversationApi.getReactionDetails',
    () => conversationApi.getReactionDetails('d1', 'm1', smile),
    { method: 'GET', path: '/conversations/d1/messages/m1/reactions/details', query: smile },
  ],
  [
    'conversationApi.addReaction',
    () => conversationApi.addReaction('d1', 'm1', { customEmojiId: 'e1' }),
    { method: 'PUT', path: '/conversations/d1/messages/m1/reactions/me', body: { customEmojiId: 'e1' } },
  ],
  [
    'messageApi.getMessageContext',
    () => messageApi.getMessageContext('c1', 'm1'),
    { method: 'GET', path: '/channels/c1/messages/m1/context', query: { before: '25', after: '25' } },
  ],
  [
    'notificationApi.markRead',
    () => notificationApi.markRead({ notificationIds: ['n1', 'n2'] }),
    { method: 'POST', path: '/notifications/read', body: { notificationIds: ['n1', 'n2'] } },
  ],
  ['channel voice join', () => channelVoiceApi.join('v1'), { method: 'POST', path: '/channels/v1/voice/join' }],
  ['channel voice leave', () => channelVoiceApi.leave('v1'), { method: 'POST', path: '/channels/v1/voice/leave' }],
];

let requests: RecordedRequest[];

beforeEach(() => {
  localStorage.setItem('accessToken', makeToken(3600));
  localStorage.setItem('refreshToken', 'refresh-1');
  reloadStoredSession();
  requests = installFetch(() => json({})).requests;
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('the endpoint catalogue', () => {
  it.each(catalogue)('%s', async (_name, call, expected) => {
    await call();
    expect(requests).toHaveLength(1);
    const [request] = requests;
    expect(request.method).toBe(expected.method);
    expect(request.path).toBe(expected.path);
    expect(request.query).toEqual(expected.query ?? {});
    expect(request.body).toEqual(expected.body);
    expect(request.headers['content-type']).toBe('application/json');
    expect(request.headers.authorization).toMatch(/^Bearer /);
    for (const [name, value] of Object.entries(expected.headers ?? {})) expect(request.headers[name]).toBe(value);
  });

  it('sends no refresh-token header when none is stored', async () => {
    localStorage.removeItem('refreshToken');
    reloadStoredSession();
    await authApi.getSessions();
    expect(requests[0].headers['x-refresh-token']).toBeUndefined();
  });
});
