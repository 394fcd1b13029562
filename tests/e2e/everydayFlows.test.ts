// More of what someone using the app every day relies on, in the browser build against the local
// service, with two users in two windows: formatted messages as the other person sees them; one
// right-hand panel at a time, closed by Escape, and never over the composer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import type { Page } from 'playwright-core';
import { setUpE2E } from './support/fixture.ts';
import { loungePair, openLoungeChannel } from './support/loungePair.ts';
import { serviceCall } from './support/session.ts';

const e2e = setUpE2E();
const pair = loungePair(e2e);
const openChannel = (page: Page, name: string): Promise<void> => openLoungeChannel(pair, page, name);

test('formatting typed in one window shows as formatting in the other, and a spoiler opens on a click', async () => {
  await openChannel(pair.denizPage, 'general');
  await openChannel(pair.mertPage, 'general');
  const composer = pair.mertPage.locator('.channel-view .composer__input');
  await composer.click();
  // Ctrl+B around the selected word, then the rest typed as marks.
  await composer.pressSequentially('ship it');
  await composer.press('Shift+ArrowLeft');
  await composer.press('Shift+ArrowLeft');
  await composer.press('Control+b');
  assert.equal(await composer.inputValue(), 'ship **it**');
  await composer.press('End');
  await composer.pressSequentially(' with `npm ci` and ||the <b>surprise</b>||');
  await composer.press('Shift+Enter');
  await composer.pressSequentially('> quoted ~~old~~ line');
  await composer.press('Enter');

  const row = pair.denizPage.locator('.channel-view .message-row', { hasText: 'quoted' }).last();
  await row.waitFor({ timeout: 10_000 });
  const content = row.locator('.message-row__content');
  assert.equal(await content.locator('strong').innerText(), 'it');
  assert.equal(await content.locator('code.message-inline-code').innerText(), 'npm ci');
  assert.equal(await content.locator('blockquote.message-quote s').innerText(), 'old');
  assert.equal(await content.locator('b').count(), 0, 'typed tags stay text');
  const spoiler = content.locator('.message-spoiler');
  assert.equal(await spoiler.getAttribute('role'), 'button');
  await e2e.screenshot(pair.denizPage, 'daily-formatting-hidden-1280x800-en');
  await spoiler.click();
  await content.locator('.message-spoiler.is-revealed', { hasText: 'the <b>surprise</b>' }).waitFor();
  await e2e.screenshot(pair.denizPage, 'daily-formatting-1280x800-en');
});

/** The open channel's Send button is on screen and the topmost element at its centre. */
async function sendIsReachable(page: Page): Promise<void> {
  // The channel's own composer comes after the panels' place (a thread's composer is inside it).
  const send = page.locator('.channel-view__body .composer__send').last();
  await send.waitFor();
  const box = await send.boundingBox();
  const viewport = page.viewportSize()!;
  assert.ok(
    box && box.x >= 0 && box.y >= 0 && box.x + box.width <= viewport.width && box.y + box.height <= viewport.height,
    'Send lies inside the window',
  );
  const onTop = await send.evaluate((button) => {
    const rect = button.getBoundingClientRect();
    const hit = document.elementFromPoint(rect.x + rect.width / 2, rect.y + rect.height / 2);
    return hit !== null && button.contains(hit);
  });
  assert.ok(onTop, 'nothing lies over Send');
}

test('one right-hand panel at a time: pins replace a thread, search replaces pins, Escape closes each, and Send stays reachable', async () => {
  const general = pair.lounge.general;
  const latest = (await (await serviceCall(pair.deniz, 'GET', `/channels/${general}/messages?limit=1`)).json()) as {
    messages: { id: string }[];
  };
  await serviceCall(pair.deniz, 'POST', `/channels/${general}/threads`, {
    name: 'Panel check',
    rootMessageId: latest.messages[0].id,
    autoArchiveMinutes: 4320,
  });

  for (const page of [pair.denizPage, pair.mertPage]) {
    await openChannel(page, 'random');
    await openChannel(page, 'general');
    const view = page.locator('.channel-view');
    const panels = view.locator('.chat-panel');
    await view.locator('.thread-toggle').click();
    await page.locator('.thread-strip__chip', { hasText: 'Panel check' }).click();
    await view.locator('.thread-panel .composer__input').waitFor({ timeout: 10_000 });
    await sendIsReachable(page);

    await view.getByRole('button', { name: 'Pinned messages' }).click();
    await view.locator('.pins-panel').waitFor();
    assert.equal(await panels.count(), 1, "the pins took the thread's place");
    await sendIsReachable(page);
    const size = page.viewportSize()!;
    await e2e.screenshot(page, `daily-panels-pins-${size.width}x${size.height}-en`);

    await view.locator('.channel-search__input').fill('stage');
    await view.locator('.search-panel').waitFor();
    assert.equal(await panels.count(), 1, "the search took the pins' place");
    await page.keyboard.press('Escape');
    await view.locator('.search-panel').waitFor({ state: 'detached' });
    assert.equal(await view.locator('.channel-search__input').inputValue(), '');

    await view.getByRole('button', { name: 'Pinned messages' }).click();
    await view.locator('.pins-panel').waitFor();
    await page.keyboard.press('Escape');
    await view.locator('.pins-panel').waitFor({ state: 'detached' });
    assert.equal(await panels.count(), 0);
  }

  // The narrow window's member drawer is one of the panels and sits beside the composer, not on it.
  const drawerToggle = pair.mertPage.locator('.workspace-page__right-toggle');
  await pair.mertPage.locator('.channel-view').getByRole('button', { name: 'Pinned messages' }).click();
  await drawerToggle.click();
  await pair.mertPage.locator('.workspace-page__right.is-drawer-open').waitFor();
  assert.equal(await pair.mertPage.locator('.channel-view .chat-panel').count(), 0, "the drawer took the pins' place");
  await sendIsReachable(pair.mertPage);
  await e2e.screenshot(pair.mertPage, 'daily-panels-drawer-900x600-en');
  await pair.mertPage.keyboard.press('Escape');
  await pair.mertPage.locator('.workspace-page__right.is-drawer-open').waitFor({ state: 'detached' });

  await e2e.withSignedInPage('deniz', { locale: 'tr-TR', viewport: { width: 900, height: 600 } }, async ({ page }) => {
    await openChannel(page, 'general');
    await page.locator('.channel-view .thread-toggle').click();
    await page.locator('.thread-strip__chip', { hasText: 'Panel check' }).click();
    await page.locator('.thread-panel .composer__input').waitFor({ timeout: 10_000 });
    await sendIsReachable(page);
    await e2e.screenshot(page, 'daily-panels-thread-900x600-tr');
  });
});

test('an invite in the start address shows the server, the inviter and the member count, and joins only when accepted', async () => {
  const mert = await e2e.withSignedInPage('mert', {}, async ({ session }) => session);
  const gameNight = (await (await serviceCall(mert, 'GET', '/servers')).json()) as { id: string; name: string }[];
  const server = gameNight.find((entry) => entry.name === 'Game Night')!;
  const invite = (await (
    await serviceCall(mert, 'POST', `/servers/${server.id}/invites`, { expiresInHours: 24, isUnlimited: false })
  ).json()) as { code: string };
  await serviceCall(pair.deniz, 'DELETE', `/servers/${server.id}/membership`);
  const isMember = async () =>
    ((await (await serviceCall(pair.deniz, 'GET', '/servers')).json()) as { id: string }[]).some(
      (entry) => entry.id === server.id,
    );

  for (const [locale, viewport, name, join] of [
    ['tr-TR', { width: 900, height: 600 }, 'Bir sunucuya davet edildin', 'Sunucuya katıl'],
    ['en-US', { width: 1280, height: 800 }, 'You were invited to a server', 'Join server'],
  ] as const) {
    await e2e.withSignedInPage('deniz', { locale, viewport }, async ({ page }) => {
      await page.goto(`${e2e.baseUrl}/?invite=${invite.code}`);
      const prompt = page.getByRole('dialog', { name });
      await prompt.locator('.invite-card__name', { hasText: 'Game Night' }).waitFor({ timeout: 20_000 });
      assert.match(await prompt.innerText(), /Mert Kaya/);
      assert.match(await prompt.locator('.invite-card__meta').innerText(), /\d/);
      await e2e.screenshot(page, `daily-invite-prompt-${viewport.width}x${viewport.height}-${locale.slice(0, 2)}`);
      assert.equal(await isMember(), false, 'nothing joined before the answer');
      if (locale === 'tr-TR') {
        await page.keyboard.press('Escape');
        await prompt.waitFor({ state: 'detached' });
        assert.equal(await isMember(), false, 'dismissing joins nothing');
        return;
      }
      await prompt.getByRole('button', { name: join }).click();
      await prompt.waitFor({ state: 'detached', timeout: 15_000 });
      await page.locator('.channel-sidebar', { hasText: 'Game Night' }).waitFor({ timeout: 15_000 });
      assert.equal(await isMember(), true);
    });
  }
});

// In the page, given as text: the test runner's transform would wrap named functions in a helper
// the page lacks. Sets the theme and measures text against the first opaque ground behind it.
const MEASURE_CONTRAST = String.raw`(name) => {
  document.documentElement.dataset.theme = name;
  const rgb = (value) => (value.match(/[\d.]+/g) || []).map(Number);
  const luminance = ([r, g, b]) =>
    [r, g, b].map((c) => (c / 255 <= 0.03928 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4)).reduce((sum, c, i) => sum + c * [0.2126, 0.7152, 0.0722][i], 0);
  const ground = (element) => {
    for (let node = element; node; node = node.parentElement) {
      const colour = rgb(getComputedStyle(node).backgroundColor);
      if (colour.length === 3 || (colour[3] || 0) > 0.5) return colour;
    }
    return [255, 255, 255];
  };
  const ratio = (element) => {
    const [a, b] = [luminance(rgb(getComputedStyle(element).color)), luminance(ground(element))].sort((x, y) => y - x);
    return Math.round(((a + 0.05) / (b + 0.05)) * 100) / 100;
  };
  const send = [...document.querySelectorAll('.channel-view__body .composer__send')].pop();
  const offline = [...document.querySelectorAll('.member-card.is-offline .member-card__name:not([style])')];
  return { send: ratio(send), sendOpacity: getComputedStyle(send).opacity, offline: offline.map(ratio) };
}`;

test('offline member names and the disabled Send button read at 4.5:1 in every theme', async () => {
  await openChannel(pair.denizPage, 'general');
  const send = pair.denizPage.locator('.channel-view__body .composer__send').last();
  assert.equal(await send.isDisabled(), true, 'Send waits for text');
  await pair.denizPage.locator('.member-card.is-offline .member-card__name').first().waitFor();
  const original = await pair.denizPage.evaluate(() => document.documentElement.dataset.theme ?? '');
  const found: string[] = [];
  for (const theme of ['amber', 'mercan', 'zumrut', 'gece', 'mor', 'gunisigi']) {
    await pair.denizPage.evaluate((name) => (document.documentElement.dataset.theme = name), theme);
    // Colours change with a short transition: measure once they have settled.
    await pair.denizPage.waitForTimeout(500);
    const ratios = (await pair.denizPage.evaluate(`(${MEASURE_CONTRAST})(${JSON.stringify(theme)})`)) as {
      send: number;
      sendOpacity: string;
      offline: number[];
    };
    if (ratios.send < 4.5 || ratios.sendOpacity !== '1')
      found.push(`${theme}: disabled Send ${ratios.send}:1 at opacity ${ratios.sendOpacity}`);
    for (const value of ratios.offline) if (value < 4.5) found.push(`${theme}: offline name ${value}:1`);
    if (theme === 'gunisigi') await e2e.screenshot(pair.denizPage, 'daily-contrast-gunisigi-1280x800-en');
  }
  await pair.denizPage.evaluate((name) => (document.documentElement.dataset.theme = name), original);
  assert.deepEqual(found, []);
});
