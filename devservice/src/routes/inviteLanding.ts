// The page a shared invite link opens in a browser (webOrigin/<en|tr>/invite/<code>): the server's
// name and member count, and a link that opens the invite in the desktop app. An unknown or
// expired code gets the same page saying so, with status 404; nothing here needs a sign-in.
import type { FastifyInstance } from 'fastify';
import type { Context } from '../context.js';

const TEXTS = {
  en: {
    title: 'Corvane invite',
    invited: 'You are invited to join',
    members: (count: number) => (count === 1 ? '1 member' : `${new Intl.NumberFormat('en-US').format(count)} members`),
    open: 'Open in Corvane',
    hint: 'Corvane must be installed on this computer. You can also paste the link into the app.',
    missing: 'This invite does not exist or has expired.',
  },
  tr: {
    title: 'Corvane daveti',
    invited: 'Şu sunucuya katılmaya davet edildin',
    members: (count: number) => `${new Intl.NumberFormat('tr-TR').format(count)} üye`,
    open: "Corvane'da aç",
    hint: 'Corvane bu bilgisayarda kurulu olmalı. Bağlantıyı uygulamaya da yapıştırabilirsin.',
    missing: 'Bu davet yok ya da süresi dolmuş.',
  },
} as const;

const CODE = /^[A-Za-z0-9_-]{1,64}$/;

function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]!);
}

function page(lang: 'en' | 'tr', body: string): string {
  const t = TEXTS[lang];
  return `<!doctype html>
<html lang="${lang}">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${escapeHtml(t.title)}</title>
<style>
body { margin: 0; min-height: 100vh; display: grid; place-items: center; background: #15171c; color: #e6e8ee; font: 16px/1.5 system-ui, sans-serif; }
main { max-width: 420px; padding: 32px; border-radius: 16px; background: #1e2129; text-align: center; }
h1 { margin: 4px 0 8px; font-size: 24px; }
.kicker, .hint { color: #a3a9b7; font-size: 14px; }
a.open { display: inline-block; margin: 16px 0 8px; padding: 10px 20px; border-radius: 8px; background: #6b7bff; color: #fff; font-weight: 700; text-decoration: none; }
</style>
</head>
<body><main>${body}</main></body>
</html>
`;
}

export function registerInviteLanding(app: FastifyInstance, ctx: Context) {
  const w = ctx.world;
  app.get('/:lang/invite/:code', { config: { public: true } }, async (req, reply) => {
    const { lang: rawLang, code } = req.params as { lang: string; code: string };
    const lang = rawLang === 'tr' ? 'tr' : rawLang === 'en' ? 'en' : null;
    reply.header('Content-Type', 'text/html; charset=utf-8');
    reply.header('Content-Security-Policy', "default-src 'none'; style-src 'unsafe-inline'");
    if (lang === null) return reply.code(404).send(page('en', `<p>${escapeHtml(TEXTS.en.missing)}</p>`));
    const t = TEXTS[lang];
    const invite = CODE.test(code) ? [...w.invites.values()].find((entry) => entry.code === code) : undefined;
    const live =
      invite &&
      !(invite.expiresAt && Date.parse(invite.expiresAt) < Date.now()) &&
      !(invite.maxUses && invite.uses >= invite.maxUses);
    const server = live
      ? w.servers.get(invite.serverId)
      : CODE.test(code)
        ? [...w.servers.values()].find((entry) => entry.vanityCode === code.toLowerCase())
        : undefined;
    if (!server)
      return reply
        .code(404)
        .send(page(lang, `<p class="kicker">${escapeHtml(t.title)}</p><p>${escapeHtml(t.missing)}</p>`));
    const members = w.members.get(server.id)?.size ?? 0;
    const deepLink = `corvane://invite/${encodeURIComponent(code)}`;
    return reply.send(
      page(
        lang,
        `<p class="kicker">${escapeHtml(t.invited)}</p>
<h1>${escapeHtml(server.name)}</h1>
<p class="kicker">${escapeHtml(t.members(members))}</p>
<a class="open" href="${escapeHtml(deepLink)}">${escapeHtml(t.open)}</a>
<p class="hint">${escapeHtml(t.hint)}</p>`,
      ),
    );
  });
}
