// The accessibility audit of the browser build: axe-core, injected into the page, checks every main
// view (sign-in, the workspace with a text channel and the member list, a joined voice channel, the home workspace, the
// notification center, the quick switcher, message search, server and user settings) in English
// and Turkish, and colour contrast in every theme. A serious or critical violation fails the test;
// everything found is printed. Screen-reader announcements: a message from someone else reaches
// the window's live region once, and one's own does not; someone typing is said once however long
// they type; reduced motion stops transitions.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import type { Page } from 'playwright-core';
import { setUpE2E } from './support/fixture.ts';
import { channelIdsOf, serviceCall, signInDemo, type DemoSession } from './support/session.ts';

// The media server is up so that the voice view is audited in a joined channel.
const e2e = setUpE2E({ media: true });
const axeSource = readFile(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const THEMES = ['amber', 'mercan', 'zumrut', 'gece', 'mor', 'gunisigi'];

interface Finding {
  id: string;
  impact: string;
  help: string;
  nodes: { target: string; summary: string }[];
}

/** Waits until the page's finite animations (fades, slides) are over, so colours are final. */
async function settle(page: Page): Promise<void> {
  await page.evaluate(async () => {
    const finite = document
      .getAnimations()
      .filter((animation) => Number.isFinite(animation.effect?.getComputedTiming().endTime ?? Infinity));
    await Promise.race([
      Promise.all(finite.map((animation) => animation.finished.catch(() => undefined))),
      new Promise((resolve) => setTimeout(resolve, 2000)),
    ]);
  });
}

/** Runs axe-core over the page (or only the given rules) and returns its violations. */
async function audit(page: Page, rules?: string[]): Promise<Finding[]> {
  await settle(page);
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(await axeSource);
  return page.evaluate(async (only) => {
    const axe = (
      window as unknown as { axe: { run: (context: Document, options: object) => Promise<{ violations: Finding[] }> } }
    ).axe;
    const options = only
      ? { runOnly: { type: 'rule', values: only }, resultTypes: ['violations'] }
      : { resultTypes: ['violations'] };
    const result = await axe.run(document, options);
    return result.violations.map((violation) => ({
      id: violation.id,
      impact: violation.impact ?? 'none',
      help: violation.help,
      nodes: violation.nodes.map((node) => {
        const raw = node as unknown as { target: string[]; failureSummary?: string };
        return {
          target: raw.target.join(' '),
          summary: (raw.failureSummary ?? '').split('\n').slice(1, 2).join(' ').trim(),
        };
      }),
    }));
  }, rules ?? null);
}

function report(view: string, findings: Finding[]): string {
  return findings
    .map(
      (finding) =>
        `${view}: [${finding.impact}] ${finding.id} (${finding.help}), ${finding.nodes.length} element(s)\n` +
        finding.nodes
          .slice(0, 8)
          .map((node) => `    ${node.target}  ${node.summary}`)
          .join('\n'),
    )
    .join('\n');
}

const serious = (findings: Finding[]) =>
  findings.filter((finding) => finding.impact === 'serious' || finding.impact === 'critical');

/** Audits what the page shows: all rules in the current theme, colour contrast in every theme. */
async function auditView(page: Page, view: string, failures: string[], everyTheme = false): Promise<void> {
  const findings = await audit(page);
  if (findings.length) console.log(report(view, findings));
  if (serious(findings).length) failures.push(report(view, serious(findings)));
  if (!everyTheme) return;
  const original = await page.evaluate(() => document.documentElement.dataset.theme ?? '');
  for (const theme of THEMES) {
    await page.evaluate((name) => (document.documentElement.dataset.theme = name), theme);
    const contrast = await audit(page, ['color-contrast']);
    if (contrast.length) {
      console.log(report(`${view} [${theme}]`, contrast));
      failures.push(report(`${view} [${theme}]`, contrast));
    }
  }
  await page.evaluate((name) => (document.documentElement.dataset.theme = name), original);
}

const LANGUAGES = [
  { locale: 'en-US', tag: 'en' },
  { locale: 'tr-TR', tag: 'tr' },
];

for (const { locale, tag } of LANGUAGES) {
  test(`the main views have no serious or critical violation (${tag})`, { timeout: 480_000 }, async () => {
    const failures: string[] = [];
    const everyTheme = tag === 'en';

    const signIn = await e2e.openPage({ locale });
    await signIn.page.locator('form').first().waitFor({ timeout: 20_000 });
    await auditView(signIn.page, 'sign-in', failures, everyTheme);
    await signIn.context.close();

    await e2e.withSignedInPage('deniz', { locale }, async ({ page }) => {
      await page.locator('.timeline .message-row, .message-row').first().waitFor({ timeout: 20_000 });
      await auditView(page, 'workspace', failures, everyTheme);
      await e2e.screenshot(page, `a11y-workspace-${tag}`);

      // A voice channel joined and driven from the keyboard: the user panel's controls are named
      // buttons that Space toggles, and the view is audited while live.
      const lounge = page.locator('.channel-sidebar .channel-row[data-channel-name="Lounge"]');
      await lounge.focus();
      await page.keyboard.press('ArrowUp');
      await page.keyboard.press('ArrowDown');
      await e2e.screenshot(page, `a11y-focus-${tag}-1280`);
      await page.setViewportSize({ width: 900, height: 600 });
      await e2e.screenshot(page, `a11y-focus-${tag}-900`);
      await page.setViewportSize({ width: 1280, height: 800 });
      await page.keyboard.press('Enter');
      await page.locator('.voice-view.is-live .voice-card').first().waitFor({ timeout: 20_000 });
      // Audited once the room is joined, not while the media connection is still being made.
      await page.locator('.voice-view__state-chip.is-connected').waitFor({ timeout: 20_000 });
      const mute = page.getByRole('button', { name: /^(Turn microphone off|Mikrofonu kapat)$/ });
      await mute.focus();
      await page.keyboard.press('Space');
      await page.getByRole('button', { name: /^(Turn microphone on|Mikrofonu aç)$/, pressed: true }).waitFor();
      await auditView(page, 'voice channel', failures, everyTheme);
      await e2e.screenshot(page, `a11y-voice-${tag}-1280`);
      await page.setViewportSize({ width: 900, height: 600 });
      await e2e.screenshot(page, `a11y-voice-${tag}-900`);
      await page.setViewportSize({ width: 1280, height: 800 });
      await page.keyboard.press('Space');
      await mute.and(page.locator('[aria-pressed="false"]')).waitFor();
      await page.locator('.voice-view__leave').focus();
      await page.keyboard.press('Enter');
      await page.locator('.voice-view.is-live').waitFor({ state: 'detached', timeout: 15_000 });
      await page.locator('.user-voice').waitFor({ state: 'detached', timeout: 15_000 });

      await page.keyboard.press('Control+k');
      await page.getByRole('combobox').waitFor();
      await page.getByRole('combobox').fill('ge');
      await auditView(page, 'quick switcher', failures);
      await page.keyboard.press('Escape');

      await page.keyboard.press('Control+Shift+F');
      const search = page.locator('.message-search').getByRole('searchbox');
      await search.waitFor();
      await search.fill('stage');
      await page.locator('.message-search__hit').first().waitFor({ timeout: 10_000 });
      await auditView(page, 'message search', failures, everyTheme);
      await page.keyboard.press('Escape');
      await page.locator('.message-search').waitFor({ state: 'detached' });

      await page.keyboard.press('Control+/');
      await page.locator('.shortcuts').waitFor();
      await auditView(page, 'shortcuts help', failures);
      await e2e.screenshot(page, `a11y-shortcuts-${tag}`);
      await page.keyboard.press('Escape');
      await page.locator('.shortcuts').waitFor({ state: 'detached' });

      await page.locator('.server-header__trigger').click();
      await page.getByRole('menu').waitFor();
      await auditView(page, 'server menu', failures);
      await page.keyboard.press('Escape');
      await page.getByRole('menu').waitFor({ state: 'detached' });
      await page.locator('.server-header__trigger').click();
      await page.getByRole('menuitem', { name: /^(Server settings|Sunucu ayarları)$/ }).click();
      await page.locator('.server-settings').waitFor();
      await auditView(page, 'server settings', failures, everyTheme);
      await page.keyboard.press('Escape');
      await page.locator('.server-settings').waitFor({ state: 'detached' });

      await page
        .locator('.user-panel')
        .getByRole('button', { name: /^(Profile|Profil)$/ })
        .click();
      await page.locator('.user-settings').waitFor();
      await auditView(page, 'user settings', failures, everyTheme);
      await page
        .locator('.user-settings')
        .getByRole('button', { name: /^(Close|Kapat)$/ })
        .click();
      await page.locator('.user-settings').waitFor({ state: 'detached' });

      await page.locator('.server-rail__home').click();
      await page.locator('.conversation-list').waitFor({ timeout: 20_000 });
      await page.locator('.friends-panel').waitFor();
      await auditView(page, 'home', failures, everyTheme);

      await page.locator('.conversation-list .conversation-row').first().click();
      await page.locator('.conversation-view .message-row').first().waitFor({ timeout: 15_000 });
      await auditView(page, 'conversation', failures, everyTheme);

      await page.getByRole('button', { name: /(Open notifications|Bildirimleri aç)$/ }).click();
      await page.getByRole('dialog', { name: /Notifications|Bildirimler/ }).waitFor();
      await auditView(page, 'notification center', failures, everyTheme);
      await page.keyboard.press('Escape');
    });

    assert.deepEqual(e2e.pageErrors, []);
    assert.equal(failures.length, 0, `accessibility violations:\n${failures.join('\n')}`);
  });
}

test("a message from someone else in the open channel reaches the live region once, and their typing once; one's own and other channels' do not", async () => {
  const mert = await signInDemo('mert');
  const channels = await channelIdsOf(mert, 'Corvane Lounge');
  const post = async (session: DemoSession, channel: string, content: string) =>
    (
      await serviceCall(session, 'POST', `/channels/${channels[channel]}/messages`, {
        content,
        replyToMessageId: null,
        attachments: [],
      })
    ).json() as Promise<{ id: string }>;

  await e2e.withSignedInPage('deniz', {}, async ({ page, session: deniz }) => {
    await page.locator('.channel-sidebar [data-channel-name="general"]').click();
    await page
      .locator(`.channel-centre.is-channel[data-channel-id="${channels.general}"] .message-row`)
      .first()
      .waitFor({ timeout: 20_000 });
    // Every text the region is given, in order (a screen reader reads each change once).
    await page.evaluate(() => {
      const region = document.querySelector('.live-announcer[aria-live="polite"]')!;
      const said: string[] = ((window as unknown as { said: string[] }).said = []);
      new MutationObserver(() => said.push(region.textContent ?? '')).observe(region, {
        childList: true,
        characterData: true,
        subtree: true,
      });
    });
    // The timeline itself is silent: its backlog is never read out.
    assert.equal(await page.locator('.timeline-list[role="log"][aria-live="off"]').count(), 1);

    const stamp = Date.now();
    await post(deniz, 'general', `My own line ${stamp}`);
    await post(mert, 'random', `Elsewhere ${stamp}`);
    const theirs = await post(mert, 'general', `Fresh from Mert ${stamp}`);
    await page.locator(`.message-row[data-message-id="${theirs.id}"]`).waitFor({ timeout: 10_000 });
    await page.locator(`.message-row:has-text("My own line ${stamp}")`).waitFor({ timeout: 10_000 });
    await page.waitForTimeout(500);
    const said = await page.evaluate(() => (window as unknown as { said: string[] }).said.filter(Boolean));
    assert.deepEqual(said, [`Mert Kaya: Fresh from Mert ${stamp}`]);

    // Mert typing for a while (his composer repeats the typing event every 2 s) is said once; the
    // typing line shows it without being read out again.
    const typist = await e2e.signedInPage('mert');
    await typist.page.locator('.channel-sidebar [data-channel-name="general"]').click();
    const box = typist.page.locator(`.channel-view[data-channel-id="${channels.general}"] .composer__input`);
    await box.waitFor({ timeout: 15_000 });
    for (const letter of 'still typing') {
      await box.press(letter === ' ' ? 'Space' : letter);
      await typist.page.waitForTimeout(400);
    }
    await page.locator('.typing-line', { hasText: 'Mert Kaya is typing...' }).waitFor({ timeout: 10_000 });
    await typist.context.close();
    const typed = await page.evaluate(() => (window as unknown as { said: string[] }).said.filter(Boolean));
    assert.deepEqual(typed.slice(1), ['Mert Kaya is typing...']);

    // The same for the conversation on screen in the home workspace.
    const conversations = (await (await serviceCall(deniz, 'GET', '/conversations')).json()) as {
      id: string;
      type: string;
      members: { username: string }[];
    }[];
    const direct = conversations.find((c) => c.type === 'direct' && c.members.some((m) => m.username === 'mert'))!.id;
    await page.locator('.server-rail__home').click();
    await page.locator('.conversation-list .conversation-row', { hasText: 'Mert Kaya' }).first().click();
    await page.locator('.conversation-view .message-row').first().waitFor({ timeout: 15_000 });
    await serviceCall(mert, 'POST', `/conversations/${direct}/messages`, { content: `Direct from Mert ${stamp}` });
    await page
      .locator(`.conversation-view .message-row:has-text("Direct from Mert ${stamp}")`)
      .waitFor({ timeout: 10_000 });
    await page.waitForTimeout(500);
    const later = await page.evaluate(() => (window as unknown as { said: string[] }).said.filter(Boolean));
    assert.deepEqual(later, [
      `Mert Kaya: Fresh from Mert ${stamp}`,
      'Mert Kaya is typing...',
      `Mert Kaya: Direct from Mert ${stamp}`,
    ]);

    // With the system asking for reduced motion, rows change state without transitions or animations.
    await page.emulateMedia({ reducedMotion: 'reduce' });
    const motion = await page
      .locator('.message-row')
      .first()
      .evaluate((row) => {
        const style = getComputedStyle(row);
        return [style.transitionDuration, style.animationDuration, document.documentElement.dataset.performance];
      });
    assert.deepEqual(motion, ['0s', '0s', 'dengeli']);
  });
  assert.deepEqual(e2e.pageErrors, []);
});
