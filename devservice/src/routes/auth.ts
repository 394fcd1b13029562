// Sign-in, registration, refresh with rotation, hand-off codes, sign-out and sessions; legal catalogue.
import type { FastifyInstance } from 'fastify';
import { randomBytes } from 'node:crypto';
import { platformBanned, type Context } from '../context.js';
import { badRequest, conflict, notFound, unauthorized } from '../errors.js';
import { hashPassword, hashToken, verifyPassword } from '../tokens.js';
import { obj, str, list, params } from '../schema.js';
import type { User } from '../model.js';

export const LEGAL_DOCUMENTS = [
  {
    slug: 'terms-of-service',
    version: '2026-01',
    title: 'Terms of Service',
    summary: 'The rules for using Corvane.',
    eyebrow: 'Legal',
    updatedAt: '2026-01-05',
    requiredForRegistration: true,
    sections: [
      {
        title: 'Using the service',
        paragraphs: ['Be respectful to other people.', 'Do not abuse the service.'],
        bullets: ['No spam', 'No harassment'],
      },
    ],
  },
  {
    slug: 'privacy-policy',
    version: '2026-01',
    title: 'Privacy Policy',
    summary: 'What we store and why.',
    eyebrow: 'Privacy',
    updatedAt: '2026-01-05',
    requiredForRegistration: true,
    sections: [
      {
        title: 'Data we keep',
        paragraphs: ['Your account data and the messages you send.'],
        bullets: ['Account', 'Messages'],
      },
    ],
  },
  {
    slug: 'community-guidelines',
    version: '2025-11',
    title: 'Community Guidelines',
    summary: 'How communities work together.',
    eyebrow: 'Community',
    updatedAt: '2025-11-20',
    requiredForRegistration: false,
    sections: [{ title: 'Be kind', paragraphs: ['Treat others as you want to be treated.'], bullets: [] }],
  },
];

const USERNAME = /^[a-z0-9]+([._-]?[a-z0-9]+)*$/;
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

const AUTH_INVALID = { invalidCode: 'auth.credential_required' };

export function registerAuth(app: FastifyInstance, ctx: Context) {
  const w = ctx.world;

  app.get('/api/legal/catalog', { config: { public: true } }, async () => ({ documents: LEGAL_DOCUMENTS }));

  app.post(
    '/api/auth/register',
    {
      config: { public: true, ...AUTH_INVALID },
      schema: {
        body: obj(
          {
            username: str(0, 200),
            displayName: str(0, 200),
            email: str(0, 320),
            password: str(0, 1024),
            acceptedLegalDocuments: list(obj({ slug: str(1, 100), version: str(1, 50) }, ['slug', 'version']), 20),
          },
          ['username', 'email', 'password'],
        ),
      },
    },
    async (req, reply) => {
      const b = req.body as {
        username: string;
        displayName?: string;
        email: string;
        password: string;
        acceptedLegalDocuments?: { slug: string; version: string }[];
      };
      const username = b.username.trim().toLowerCase();
      if (username.length < 3 || username.length > 32 || !USERNAME.test(username))
        throw badRequest('auth.username_invalid', 'The username is not valid.');
      const email = b.email.trim();
      if (!EMAIL.test(email)) throw badRequest('auth.email_invalid', 'The e-mail address is not valid.');
      if (b.password.length < 8)
        throw badRequest('auth.credential_required', 'The password must have at least 8 characters.');
      const displayName = (b.displayName ?? '').trim();
      if (displayName.length > 64)
        throw badRequest('auth.credential_required', 'The display name must have at most 64 characters.');
      const accepted = b.acceptedLegalDocuments ?? [];
      for (const doc of LEGAL_DOCUMENTS.filter((d) => d.requiredForRegistration)) {
        if (!accepted.some((a) => a.slug === doc.slug && a.version === doc.version)) {
          throw badRequest('auth.legal_documents_required', 'Every current agreement must be accepted.', {
            slug: doc.slug,
            version: doc.version,
          });
        }
      }
      for (const u of w.users.values()) {
        if (u.username === username) throw conflict('auth.username_taken', 'This username is taken.');
        if (u.email.toLowerCase() === email.toLowerCase())
          throw conflict('auth.email_taken', 'This e-mail address is already registered.');
      }
      const user: User = {
        id: w.newId(),
        username,
        displayName: displayName || username,
        email,
        passwordHash: hashPassword(b.password),
        avatarUrl: null,
        bannerUrl: null,
        aboutMe: null,
        pronouns: null,
        manualStatus: null,
        customStatusText: null,
        customStatusEmoji: null,
        customStatusExpiresAt: null,
        autoIdleMinutes: 10,
        isIdle: false,
        isPlatformAdmin: false,
        isBot: false,
        allowDirectMessagesFromNonFriends: true,
        accessGeneration: 0,
        createdAt: new Date().toISOString(),
        notes: new Map(),
      };
      w.users.set(user.id, user);
      return reply.code(201).send(ctx.issueSession(user.id, req));
    },
  );

  app.post(
    '/api/auth/login',
    {
      config: { public: true, ...AUTH_INVALID },
      schema: { body: obj({ identifier: str(0, 320), password: str(0, 1024) }, ['identifier', 'password']) },
    },
    async (req) => {
      const b = req.body as { identifier: string; password: string };
      if (!b.identifier.trim() || !b.password)
        throw badRequest('auth.credential_required', 'Enter your username or e-mail and your password.');
      const user = w.findUserByIdentifier(b.identifier);
      // The same answer for an unknown user and a wrong password, so accounts cannot be probed.
      if (!user || !verifyPassword(b.password, user.passwordHash))
        throw unauthorized('auth.invalid_credentials', 'The username or password is incorrect.');
      if (user.platformBanned) throw platformBanned();
      ctx.counters.logins++;
      return ctx.issueSession(user.id, req);
    },
  );

  app.post(
    '/api/auth/refresh',
    {
      config: { public: true, invalidCode: 'auth.refresh_token_invalid' },
      schema: { body: obj({ token: str(1, 512) }, ['token']) },
    },
    async (req) => {
      ctx.counters.refreshes++;
      const hash = hashToken((req.body as { token: string }).token);
      for (const s of w.sessions.values()) {
        if (s.refreshHash === hash && !s.revoked) return ctx.issueSession(s.userId, req, s);
        if (s.rotatedHashes.has(hash)) break;
      }
      throw unauthorized('auth.refresh_token_invalid', 'The session has expired. Sign in again.');
    },
  );

  // Issues a one-time hand-off code for the signed-in user (what the web page does before opening the desktop client).
  app.post('/api/auth/handoff', async (req) => {
    const code = randomBytes(18).toString('base64url');
    w.handoffCodes.set(code, { userId: req.userId, expiresAt: Date.now() + 120_000 });
    return { code, expiresInSeconds: 120 };
  });

  app.post(
    '/api/auth/handoff/exchange',
    {
      config: { public: true, invalidCode: 'auth.handoff_code_required' },
      schema: { body: obj({ code: str(0, 200) }, ['code']) },
    },
    async (req) => {
      const code = (req.body as { code: string }).code.trim();
      if (!code) throw badRequest('auth.handoff_code_required', 'A hand-off code is required.');
      const entry = w.handoffCodes.get(code);
      w.handoffCodes.delete(code);
      if (!entry || entry.expiresAt < Date.now() || !w.users.has(entry.userId))
        throw badRequest('auth.handoff_code_invalid', 'The hand-off code is invalid or has expired.');
      return ctx.issueSession(entry.userId, req);
    },
  );

  // Signs a session out: its refresh token and access tokens stop working. The session is the
  // bearer's, or the one the refresh token in the body belongs to (also a rotated one), so signing
  // out ends the session even after its access token ran out. Always 204: nothing is revealed.
  app.post(
    '/api/auth/logout',
    {
      config: { public: true, invalidCode: 'auth.refresh_token_invalid' },
      schema: { body: obj({ refreshToken: str(0, 512) }) },
    },
    async (req, reply) => {
      const bearerUser = ctx.userFromToken(ctx.bearer(req));
      const sid = bearerUser ? ctx.sessionOf(req) : null;
      if (sid) {
        const s = w.sessions.get(sid);
        if (s) s.revoked = true;
      }
      const refreshToken = (req.body as { refreshToken?: string }).refreshToken?.trim();
      if (refreshToken) {
        const hash = hashToken(refreshToken);
        for (const s of w.sessions.values()) if (s.refreshHash === hash || s.rotatedHashes.has(hash)) s.revoked = true;
      }
      return reply.code(204).send();
    },
  );

  const currentSessionId = (req: import('fastify').FastifyRequest) => {
    const header = req.headers['x-refresh-token'];
    if (typeof header === 'string' && header) {
      const hash = hashToken(header.trim());
      for (const s of w.sessions.values()) if (s.refreshHash === hash && s.userId === req.userId) return s.id;
    }
    return ctx.sessionOf(req);
  };

  app.get('/api/auth/sessions', async (req) => {
    const current = currentSessionId(req);
    return [...w.sessions.values()]
      .filter((s) => s.userId === req.userId && !s.revoked)
      .sort((a, b) => b.lastSeenAt.localeCompare(a.lastSeenAt))
      .map((s) => ({
        id: s.id,
        isCurrent: s.id === current,
        deviceLabel: s.deviceLabel,
        userAgent: s.userAgent,
        ipAddress: s.ipAddress,
        lastSeenAt: s.lastSeenAt,
        createdAt: s.createdAt,
      }));
  });

  app.delete('/api/auth/sessions/:sessionId', { schema: { params: params('sessionId') } }, async (req, reply) => {
    const s = w.sessions.get((req.params as { sessionId: string }).sessionId);
    if (!s || s.userId !== req.userId || s.revoked)
      throw notFound('auth.session_not_found', 'This session does not exist.');
    s.revoked = true;
    return reply.code(204).send();
  });

  app.post('/api/auth/sessions/revoke-others', async (req, reply) => {
    const current = currentSessionId(req);
    for (const s of w.sessions.values()) if (s.userId === req.userId && s.id !== current) s.revoked = true;
    return reply.code(204).send();
  });
}
