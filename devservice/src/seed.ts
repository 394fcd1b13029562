// The demo workspace: deterministic users, servers, channels, roles, messages and social graph.
import type { Context } from './context.js';
import { hashPassword } from './tokens.js';
import { prng } from './random.js';
import type { Permission, User, Role, Channel, Category, Message, Override, ChannelType } from './model.js';
import { communityState } from './routes/community.js';
import { clipWav, DEMO_CLIPS } from './soundClips.js';
import { publicUrl } from './storage.js';

const hashCache = new Map<string, string>();
function cachedHash(password: string) {
  let h = hashCache.get(password);
  if (!h) hashCache.set(password, (h = hashPassword(password)));
  return h;
}

export const DEMO_USERS = [
  {
    username: 'deniz',
    displayName: 'Deniz Yılmaz',
    email: 'deniz@corvane.test',
    aboutMe: 'Kahve ve kod.',
    pronouns: 'she/her',
  },
  {
    username: 'mert',
    displayName: 'Mert Kaya',
    email: 'mert@corvane.test',
    aboutMe: 'Weekend raid leader.',
    pronouns: null,
  },
  { username: 'ayse', displayName: 'Ayşe Demir', email: 'ayse@corvane.test', aboutMe: null, pronouns: null },
  {
    username: 'john',
    displayName: 'John Carter',
    email: 'john@corvane.test',
    aboutMe: 'Here for the memes.',
    pronouns: 'he/him',
  },
  { username: 'emma', displayName: 'Emma Stone', email: 'emma@corvane.test', aboutMe: null, pronouns: null },
  { username: 'oliver', displayName: 'Oliver Smith', email: 'oliver@corvane.test', aboutMe: null, pronouns: null },
] as const;

const EVERYONE_PERMS: Permission[] = [
  'ViewChannel',
  'SendMessages',
  'ReadMessageHistory',
  'AddReactions',
  'Connect',
  'Speak',
  'Stream',
  'CreateInvites',
  'UseExternalEmoji',
];
const MOD_PERMS: Permission[] = [
  'KickMembers',
  'MuteMembers',
  'MoveMembers',
  'ManageNicknames',
  'ManageMessages',
  'ManageReactions',
  'TimeoutMembers',
  'ManageInvites',
];

const LINES_EN = [
  'Has anyone tried the new build yet?',
  'Good morning everyone!',
  'I pushed the fix, can someone review it?',
  'The meeting moved to 3 pm.',
  'That screenshot is amazing',
  'Who is up for a match tonight?',
  'Remember to update your client.',
  'Lunch break, back in 30 minutes.',
  'The docs are in the pinned message.',
  'I cannot reproduce that bug on my machine.',
  'Nice work on the release!',
  'Is voice working for you today?',
  'Let me check and get back to you.',
  'We should plan the next event.',
  'Thanks, that helped a lot.',
];
const LINES_TR = [
  'Herkese günaydın!',
  'Bu akşam oyun var mı?',
  'Toplantı yarına ertelendi.',
  'Harika iş çıkardınız, tebrikler!',
  'Kahve molası veriyorum.',
  'Yeni sürümü denediniz mi?',
  'Çok teşekkürler, işime yaradı.',
  'Birazdan döneceğim.',
];
const EMOJIS = ['👍', '🎉', '😂', '❤️', '🔥', '👀'];

// A 1x1 PNG, the image attachment of the demo workspace.
const PIXEL_PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkqP9fDwAEhAG0zBHb6QAAAABJRU5ErkJggg==',
  'base64',
);

export function seedDemo(ctx: Context) {
  const w = ctx.world;
  const rand = prng(20261216);
  const pick = <T>(list: readonly T[]) => list[Math.floor(rand() * list.length)];
  let counter = 0;
  const id = (kind: number) =>
    `00000000-0000-4000-${(8000 + kind).toString(16)}-${(++counter).toString(16).padStart(12, '0')}`;
  // Time stamps lie in the recent past so the workspace looks lived in.
  const base = Math.floor(Date.now() / 3_600_000) * 3_600_000 - 3 * 24 * 3_600_000;
  const at = (minutes: number) => new Date(base + minutes * 60_000).toISOString();
  const hash = cachedHash(ctx.opts.demoPassword);

  const users: User[] = DEMO_USERS.map((d, i) => ({
    id: id(1),
    username: d.username,
    displayName: d.displayName,
    email: d.email,
    passwordHash: hash,
    avatarUrl: null,
    bannerUrl: null,
    aboutMe: d.aboutMe,
    pronouns: d.pronouns,
    manualStatus: null,
    customStatusText: i === 1 ? 'Raid at 21:00' : null,
    customStatusEmoji: i === 1 ? '⚔️' : null,
    customStatusExpiresAt: null,
    autoIdleMinutes: 10,
    isIdle: false,
    isPlatformAdmin: false,
    isBot: false,
    allowDirectMessagesFromNonFriends: true,
    accessGeneration: 0,
    createdAt: at(-60 * 24 * 30),
    notes: new Map(),
  }));
  users.forEach((u) => w.users.set(u.id, u));
  const [deniz, mert, ayse, john, emma, oliver] = users;
  // Two demo users look present even without a client, so the workspace is not all offline.
  mert.simulatedStatus = 'online';
  emma.simulatedStatus = 'idle';

  let minute = 0;
  const makeServer = (
    name: string,
    owner: User,
    memberUsers: User[],
    layout: { category: string; channels: [string, ChannelType, string | null][] }[],
  ) => {
    const serverId = id(2);
    const everyone: Role = {
      id: id(3),
      serverId,
      name: '@everyone',
      colorHex: null,
      permissions: [...EVERYONE_PERMS],
      position: 0,
      displaySeparately: false,
      mentionable: false,
      isSystemDefault: true,
    };
    const member: Role = {
      id: id(3),
      serverId,
      name: 'Member',
      colorHex: '#3498DB',
      permissions: [],
      position: 1,
      displaySeparately: false,
      mentionable: true,
      isSystemDefault: false,
    };
    const mod: Role = {
      id: id(3),
      serverId,
      name: 'Moderator',
      colorHex: '#E67E22',
      permissions: [...MOD_PERMS],
      position: 2,
      displaySeparately: true,
      mentionable: true,
      isSystemDefault: false,
    };
    const admin: Role = {
      id: id(3),
      serverId,
      name: 'Admin',
      colorHex: '#E74C3C',
      permissions: ['Administrator'],
      position: 3,
      displaySeparately: true,
      mentionable: false,
      isSystemDefault: false,
    };
    [everyone, member, mod, admin].forEach((r) => w.roles.set(r.id, r));
    w.servers.set(serverId, {
      id: serverId,
      name,
      iconUrl: null,
      backgroundUrl: null,
      ownerId: owner.id,
      vanityCode: null,
      defaultRoleId: everyone.id,
      createdAt: at(-60 * 24 * 20),
    });
    const members = new Map();
    [owner, ...memberUsers].forEach((u, i) => {
      const roleIds = u === owner ? [admin.id] : i === 1 ? [mod.id, member.id] : [member.id];
      members.set(u.id, {
        serverId,
        userId: u.id,
        nickname: null,
        roleIds,
        isMuted: false,
        isTextMuted: false,
        timedOutUntil: null,
        mentionsEnabled: true,
        joinedAt: at(-60 * 24 * 20 + i * 60),
      });
    });
    w.members.set(serverId, members);
    const channels: Channel[] = [];
    layout.forEach((group, gi) => {
      const cat: Category = { id: id(4), serverId, name: group.category, position: gi, overrides: [] };
      w.categories.set(cat.id, cat);
      group.channels.forEach(([cname, type, topic], ci) => {
        const overrides: Override[] = [];
        if (type === 'announcement') {
          overrides.push({
            id: id(5),
            targetType: 'Everyone',
            targetRoleId: null,
            targetUserId: null,
            allowPermissions: [],
            denyPermissions: ['SendMessages'],
          });
          overrides.push({
            id: id(5),
            targetType: 'Role',
            targetRoleId: mod.id,
            targetUserId: null,
            allowPermissions: ['SendMessages'],
            denyPermissions: [],
          });
        }
        if (cname.startsWith('mod')) {
          overrides.push({
            id: id(5),
            targetType: 'Everyone',
            targetRoleId: null,
            targetUserId: null,
            allowPermissions: [],
            denyPermissions: ['ViewChannel'],
          });
          overrides.push({
            id: id(5),
            targetType: 'Role',
            targetRoleId: mod.id,
            targetUserId: null,
            allowPermissions: ['ViewChannel'],
            denyPermissions: [],
          });
        }
        const ch: Channel = {
          id: id(6),
          serverId,
          name: cname,
          type,
          topic,
          categoryId: cat.id,
          position: gi * 10 + ci,
          slowmodeSeconds: 0,
          overrides,
          createdAt: at(-60 * 24 * 20),
        };
        w.channels.set(ch.id, ch);
        channels.push(ch);
      });
    });
    return { serverId, channels, roles: { everyone, member, mod, admin }, memberUsers: [owner, ...memberUsers] };
  };

  const lounge = makeServer(
    'Corvane Lounge',
    deniz,
    [mert, ayse, john, emma, oliver],
    [
      {
        category: 'Information',
        channels: [
          ['announcements', 'announcement', 'News about the lounge'],
          ['rules', 'text', 'Be kind.'],
        ],
      },
      {
        category: 'Chat',
        channels: [
          ['general', 'text', 'Anything goes'],
          ['random', 'text', null],
          ['ideas', 'forum', 'Share an idea'],
          ['mod-room', 'text', 'Moderators only'],
        ],
      },
      {
        category: 'Voice',
        channels: [
          ['Lounge', 'voice', null],
          ['Town Hall', 'stage', 'Monthly community call'],
        ],
      },
    ],
  );
  const kulup = makeServer(
    'Kod Kulübü',
    ayse,
    [deniz, mert, john],
    [
      {
        category: 'Genel',
        channels: [
          ['duyurular', 'announcement', 'Kulüp duyuruları'],
          ['sohbet', 'text', 'Serbest sohbet'],
          ['yardım', 'text', 'Soru sor, yanıt bul'],
        ],
      },
      { category: 'Ses', channels: [['Çalışma Odası', 'voice', null]] },
    ],
  );
  const gaming = makeServer(
    'Game Night',
    mert,
    [deniz, emma, oliver],
    [
      {
        category: 'Text',
        channels: [
          ['lobby', 'text', 'Find a team'],
          ['clips', 'text', null],
        ],
      },
      {
        category: 'Voice',
        channels: [
          ['Squad 1', 'voice', null],
          ['Squad 2', 'voice', null],
        ],
      },
    ],
  );

  const addMsg = (roomId: string, author: User, content: string, extra: Partial<Message> = {}) => {
    minute += 1 + Math.floor(rand() * 7);
    const m: Message = {
      id: id(7),
      roomId,
      authorId: author.id,
      content,
      createdAt: at(minute),
      editedAt: null,
      replyToId: null,
      reactions: [],
      attachments: [],
      linkPreview: null,
      pinnedAt: null,
      revisions: [],
      ...extra,
    };
    w.addMessage(m);
    return m;
  };

  // Channel traffic: a few hundred messages with replies, mentions and reactions.
  const textChannels = [lounge, kulup, gaming].flatMap((s) =>
    s.channels.filter((c) => c.type === 'text' || c.type === 'announcement').map((c) => ({ c, s })),
  );
  for (let i = 0; i < 320; i++) {
    const { c, s } = textChannels[i % textChannels.length];
    const authors =
      c.type === 'announcement' || c.name.startsWith('mod') ? [s.memberUsers[0], s.memberUsers[1]] : s.memberUsers;
    const author = pick(authors);
    const turkish = s === kulup || rand() < 0.15;
    let content = pick(turkish ? LINES_TR : LINES_EN);
    const list = w.roomMessages(c.id);
    const extra: Partial<Message> = {};
    if (rand() < 0.12) {
      const target = pick(s.memberUsers.filter((u) => u !== author));
      content = `<@${target.id}> ${content}`;
    }
    if (list.length > 3 && rand() < 0.1) extra.replyToId = list[list.length - 1 - Math.floor(rand() * 3)].id;
    const m = addMsg(c.id, author, content, extra);
    if (rand() < 0.2) {
      const emoji = pick(EMOJIS);
      const reactors = s.memberUsers.filter((u) => u !== author && rand() < 0.5).map((u) => u.id);
      if (reactors.length)
        m.reactions.push({ key: emoji, kind: 'unicode', unicodeEmoji: emoji, customEmojiId: null, userIds: reactors });
    }
  }

  // One image attachment, kept by the fake storage like any upload, and a pinned welcome note.
  const general = lounge.channels.find((c) => c.name === 'general')!;
  const objectKey = `attachments/${general.id}/demo/corvane-pixel.png`;
  w.uploads.set(objectKey, {
    objectKey,
    ownerId: mert.id,
    purpose: 'attachment',
    scopeId: general.id,
    fileName: 'corvane-pixel.png',
    contentType: 'image/png',
    declaredSize: PIXEL_PNG.length,
    maxSize: PIXEL_PNG.length,
    policy: '',
    expiresAt: 0,
    bytes: PIXEL_PNG,
    forcedStatus: null,
  });
  addMsg(general.id, mert, 'Here is the new mark, tiny edition', {
    attachments: [
      {
        id: id(8),
        objectKey,
        fileName: 'corvane-pixel.png',
        contentType: 'image/png',
        size: PIXEL_PNG.length,
        url: `${ctx.baseUrl}/storage/objects/${objectKey}`,
      },
    ],
  });
  // Soundboard clips in the Lounge and on Game Night, stored like uploaded ones.
  for (const { serverId, owner } of [
    { serverId: lounge.serverId, owner: deniz },
    { serverId: gaming.serverId, owner: mert },
  ]) {
    for (const recipe of DEMO_CLIPS) {
      const { bytes, durationMs } = clipWav(recipe);
      const fileName = `${recipe.name.toLowerCase()}.wav`;
      const key = `sounds/${serverId}/demo/${fileName}`;
      w.uploads.set(key, {
        objectKey: key,
        ownerId: owner.id,
        purpose: 'sounds',
        scopeId: serverId,
        fileName,
        contentType: 'audio/wav',
        declaredSize: bytes.length,
        maxSize: bytes.length,
        policy: '',
        expiresAt: 0,
        bytes,
        forcedStatus: null,
      });
      const sound = {
        id: id(13),
        serverId,
        name: recipe.name,
        objectKey: key,
        url: publicUrl(ctx, key),
        durationMs,
        createdAt: at(-60 * 24 * 7),
      };
      communityState(w).sounds.set(sound.id, sound);
    }
  }
  const welcome = addMsg(
    general.id,
    deniz,
    `Welcome to the lounge! Say hi, <@${emma.id}> and <@${oliver.id}>. Hoş geldiniz!`,
  );
  welcome.pinnedAt = at(minute);
  const question = addMsg(general.id, john, 'Is the stage event still on for Friday?');
  addMsg(general.id, deniz, 'Yes, Friday at 20:00.', {
    replyToId: question.id,
    reactions: [{ key: '🎉', kind: 'unicode', unicodeEmoji: '🎉', customEmojiId: null, userIds: [john.id, emma.id] }],
  });
  const mention = addMsg(general.id, ayse, `<@${deniz.id}> can you share the slides from yesterday?`);

  // Read markers: the demo user has read most channels, leaving a few unread messages.
  for (const { c, s } of textChannels) {
    const list = w.roomMessages(c.id);
    for (const u of s.memberUsers) {
      const keep = u === deniz ? Math.min(list.length, 2 + (c.position % 3)) : 0;
      const last = list[list.length - 1 - keep];
      if (last) w.readMarkers.set(`${u.id}:${c.id}`, { lastReadMessageId: last.id, lastReadAt: last.createdAt });
    }
  }

  // Friends: two friends, one incoming and one outgoing request.
  const friendship = (a: User, b: User, status: 'pending' | 'accepted') => {
    const f = {
      id: id(9),
      requesterId: a.id,
      addresseeId: b.id,
      status,
      createdAt: at(-60 * 24 * 5),
      acceptedAt: status === 'accepted' ? at(-60 * 24 * 4) : null,
    };
    w.friendships.set(f.id, f);
    return f;
  };
  friendship(deniz, mert, 'accepted');
  friendship(ayse, deniz, 'accepted');
  friendship(mert, emma, 'accepted');
  const incoming = friendship(john, deniz, 'pending');
  friendship(deniz, emma, 'pending');

  // A direct and a group conversation.
  const direct = {
    id: id(10),
    type: 'direct' as const,
    name: '',
    memberIds: [deniz.id, mert.id],
    ownerId: deniz.id,
    createdAt: at(-60 * 24 * 3),
    updatedAt: at(-60 * 24 * 3),
  };
  const group = {
    id: id(10),
    type: 'group' as const,
    name: 'Hafta sonu planı',
    memberIds: [deniz.id, mert.id, ayse.id],
    ownerId: ayse.id,
    createdAt: at(-60 * 24 * 2),
    updatedAt: at(-60 * 24 * 2),
  };
  w.conversations.set(direct.id, direct);
  w.conversations.set(group.id, group);
  const dmLines: [User, string][] = [
    [mert, 'Are you joining the raid tonight?'],
    [deniz, 'Yes, after dinner.'],
    [mert, 'Great, bring snacks 😄'],
    [deniz, 'Deal!'],
  ];
  for (const [u, text] of dmLines) addMsg(direct.id, u, text);
  const groupLines: [User, string][] = [
    [ayse, 'Cumartesi piknik yapalım mı?'],
    [mert, 'Olur, ben varım!'],
    [deniz, 'Ben de geliyorum, tatlı getiririm.'],
    [ayse, 'Süper, saat 11 gibi buluşalım.'],
  ];
  for (const [u, text] of groupLines) addMsg(group.id, u, text);
  for (const c of [direct, group]) c.updatedAt = w.roomMessages(c.id).at(-1)!.createdAt;

  // A few notifications for the demo user.
  const note = (fields: Parameters<Context['notify']>[0]) => {
    const n = {
      id: id(11),
      actorId: null,
      friendshipId: null,
      serverId: null,
      channelId: null,
      messageId: null,
      conversationId: null,
      conversationMessageId: null,
      title: null,
      body: null,
      isRead: false,
      createdAt: at(minute),
      readAt: null,
      ...fields,
    };
    w.notifications.set(n.id, n);
  };
  note({
    userId: deniz.id,
    type: 'user_tagged',
    actorId: ayse.id,
    serverId: lounge.serverId,
    channelId: general.id,
    messageId: mention.id,
    body: mention.content,
  });
  note({ userId: deniz.id, type: 'friend_request_received', actorId: john.id, friendshipId: incoming.id });
  note({
    userId: deniz.id,
    type: 'message_reacted',
    actorId: john.id,
    serverId: lounge.serverId,
    channelId: general.id,
    messageId: welcome.id,
    body: welcome.content,
    isRead: true,
    readAt: at(minute),
  });

  // Two servers listed in the discovery directory, each with a permanent invite as its join code.
  const list = (serverId: string, owner: User, code: string, category: string, description: string, tags: string[]) => {
    w.invites.set(code, {
      id: id(12),
      code,
      serverId,
      creatorId: owner.id,
      createdAt: at(-60 * 24 * 10),
      expiresAt: null,
      maxUses: null,
      uses: 0,
    });
    w.directory.set(serverId, {
      serverId,
      category,
      description,
      tags,
      status: 'Approved',
      reviewNote: null,
      canResubmitAt: null,
      submittedAt: at(-60 * 24 * 10),
      inviteCode: code,
    });
  };
  list(gaming.serverId, mert, 'gamenight', 'oyun', 'Weekly game nights, squads and clips.', ['fps', 'coop']);
  list(kulup.serverId, ayse, 'kodkulubu', 'yazilim', 'Kod yazan herkese açık yardımlaşma kulübü.', [
    'typescript',
    'yardım',
  ]);
}
