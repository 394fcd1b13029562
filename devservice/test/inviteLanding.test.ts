import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { start, login, client, demo } from './helpers.js';
import type { DevService } from '../src/index.js';

let svc: DevService;
before(async () => (svc = await start()));
after(async () => svc.close());

test("a shared invite link opens a page in the link's language that hands the code to the app; unknown codes and languages get a page saying so", async () => {
  const owner = await login(svc, 'deniz');
  const ids = await demo(svc, owner);
  const invite = (await client(svc, owner)('POST', `/servers/${ids.lounge}/invites`, {})).body as { code: string };

  for (const [lang, invited, members] of [
    ['en', 'You are invited to join', '6 members'],
    ['tr', 'Şu sunucuya katılmaya davet edildin', '6 üye'],
  ]) {
    const answer = await fetch(`${svc.url}/${lang}/invite/${invite.code}`);
    assert.equal(answer.status, 200);
    assert.match(answer.headers.get('content-type') ?? '', /^text\/html/);
    const html = await answer.text();
    assert.match(html, new RegExp(`<html lang="${lang}">`));
    for (const part of [invited, 'Corvane Lounge', members, `href="corvane://invite/${invite.code}"`])
      assert.ok(html.includes(part), `${lang} page shows ${part}`);
  }

  for (const path of ['/en/invite/no-such-code', '/tr/invite/%3Cscript%3E', '/de/invite/' + invite.code]) {
    const answer = await fetch(svc.url + path);
    assert.equal(answer.status, 404, path);
    const html = await answer.text();
    assert.ok(!html.includes('<script>'), 'nothing from the address is written into the page unescaped');
    assert.match(html, /does not exist|yok ya da/);
  }
});
