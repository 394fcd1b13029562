// The voice-channel game end to end: two users in the Lounge voice channel play a round against
// devservice's game hub (its tick paused and stepped by the test controls, so every move is
// known); the mouse steers each user's own snake for both of them, the round ends with the right
// winner, a dropped game connection rejoins without doubling the player, a failed rejoin and
// leaving the voice channel end the game as they should.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import type { Page } from 'playwright-core';
import { setUpE2E, waitForWorkspace } from './support/fixture.ts';
import { channelIdsOf, json, testControl, until, type DemoSession } from './support/session.ts';

const e2e = setUpE2E({ media: true });

interface Player {
  userId: string;
  isBot: boolean;
  score: number;
  connections: number;
  alive: boolean;
  head: [number, number] | null;
}
interface Room {
  phase: string;
  players: Player[];
  inputs: { userId: string; connectionId: string; seq: number; angle: number; accepted: boolean }[];
}

let deniz: { page: Page; session: DemoSession };
let john: { page: Page; session: DemoSession };
let lounge: string;

async function player(
  username: string,
  options: { locale?: string; viewport?: { width: number; height: number } } = {},
) {
  const { page, session } = await e2e.signedInPage(username, options);
  await page.evaluate(() =>
    localStorage.setItem('corvane-settings', JSON.stringify({ state: { roomSoundEffectsVolume: 0 }, version: 1 })),
  );
  await page.reload();
  await waitForWorkspace(page);
  await page.locator('.channel-sidebar .channel-row[data-channel-name="Lounge"]').click();
  await page.locator('.voice-view.is-live').waitFor({ timeout: 20_000 });
  return { page, session };
}

const room = async () => json<Room>(await testControl('GET', `/game/rooms/${lounge}`));
const roomControl = async (body: unknown) => json<Room>(await testControl('POST', `/game/rooms/${lounge}`, body));
const step = async (count: number) =>
  assert.equal((await testControl('POST', '/game/tick', { step: count })).status, 204);
const of = (r: Room, userId: string) => r.players.filter((p) => p.userId === userId);

/** Holds the pointer on the game canvas, `dx`/`dy` pixels from its centre. */
async function pointAt(page: Page, dx: number, dy: number): Promise<void> {
  const box = (await page.locator('.game-view__canvas').boundingBox())!;
  await page.mouse.move(box.x + box.width / 2 + dx, box.y + box.height / 2 + dy);
}

/** The colour drawn at the canvas centre, where the camera puts the followed head. */
/** Whether the canvas shows `rgb` within a few pixels of its centre (the name label may cover the very centre). */
const centreShows = (page: Page, rgb: [number, number, number]) =>
  page.locator('.game-view__canvas').evaluate((canvas: HTMLCanvasElement, [r, g, b]) => {
    const data = canvas
      .getContext('2d')!
      .getImageData(Math.floor(canvas.width / 2) - 4, Math.floor(canvas.height / 2) - 4, 9, 9).data;
    for (let i = 0; i < data.length; i += 4) if (data[i] === r && data[i + 1] === g && data[i + 2] === b) return true;
    return false;
  }, rgb);

before(async () => {
  await e2e.start();
  await testControl('POST', '/game/tick', { paused: true });
  deniz = await player('deniz');
  john = await player('john', { locale: 'tr-TR', viewport: { width: 900, height: 600 } });
  lounge = (await channelIdsOf(deniz.session, 'Corvane Lounge')).Lounge;
});

test('two users play a round: each steers their own snake for both, and the round ends with the right winner for both', async () => {
  await deniz.page.getByRole('button', { name: 'Snake Game' }).click();
  await deniz.page.locator('.game-view').waitFor();
  await john.page.getByRole('button', { name: 'Yılan Oyunu' }).click();
  await john.page.locator('.game-view').waitFor();
  const d = deniz.session.user.id;
  const j = john.session.user.id;
  await step(1);
  assert.equal((await room()).phase, 'playing');

  // Deniz points right (angle 0), John points down (angle π/2): each input is logged under its own user.
  await pointAt(deniz.page, 150, 0);
  await pointAt(john.page, 0, 120);
  await until(async () => {
    const inputs = (await room()).inputs;
    const last = (userId: string) => inputs.filter((i) => i.userId === userId).at(-1);
    return Math.abs(last(d)?.angle ?? 9) < 0.01 && Math.abs((last(j)?.angle ?? 9) - Math.PI / 2) < 0.01;
  }, 'both steering inputs');
  // Spawn protection ends on the service's clock, and with the tick paused only a stepped snapshot
  // carries its end: the steps below come after it, so both pages get snakes drawn at full colour.
  await new Promise((resolve) => setTimeout(resolve, 2_100));
  await step(15);
  const before = await room();
  await step(5);
  const after = await room();
  const moved = (userId: string) => {
    const [a] = of(before, userId);
    const [b] = of(after, userId);
    return [b.head![0] - a.head![0], b.head![1] - a.head![1]];
  };
  const [ddx, ddy] = moved(d);
  const [jdx, jdy] = moved(j);
  assert.ok(ddx > 50 && Math.abs(ddy) < 5, `Deniz heads right (${ddx}, ${ddy})`);
  assert.ok(jdy > 50 && Math.abs(jdx) < 5, `John heads down (${jdx}, ${jdy})`);

  // Both pages draw from the same snapshots: each follows its own snake, drawn in the own colour
  // once the spawn protection is over, and both list both players.
  const own: [number, number, number] = [88, 166, 255];
  await until(
    async () => (await centreShows(deniz.page, own)) && (await centreShows(john.page, own)),
    'own snakes at the centres',
    10_000,
  );
  for (const page of [deniz.page, john.page]) {
    await until(
      async () =>
        (
          await page
            .locator('.game-view__leaderboard li')
            .evaluateAll((rows) => rows.map((row) => row.getAttribute('data-player-id')))
        ).filter((id) => id === d || id === j).length === 2,
      'both players listed',
    );
  }

  // Food right ahead of Deniz: eaten; the round ends and both see Deniz as the winner.
  const [x, y] = of(after, d)[0].head!;
  await roomControl({
    food: [
      { x: x + 20, y, value: 40 },
      { x: x + 40, y, value: 40 },
    ],
  });
  await step(5);
  assert.equal(of(await room(), d)[0].score, 80);
  await roomControl({ phase: 'intermission' });
  await step(1);
  await deniz.page.locator('.game-view__status', { hasText: 'Winner: Deniz Yılmaz (80)' }).waitFor();
  await john.page.locator('.game-view__status', { hasText: 'Kazanan: Deniz Yılmaz (80)' }).waitFor();
  await e2e.screenshot(deniz.page, 'game-en-1280');
  await e2e.screenshot(john.page, 'game-tr-900');
  assert.deepEqual(e2e.pageErrors, []);
});

test('a dropped game connection rejoins as the same one player, with its input count started over', async () => {
  const j = john.session.user.id;
  await testControl('POST', '/game/tick', { paused: false });
  await roomControl({ phase: 'playing' });
  const oldConnection = (await room()).inputs.filter((i) => i.userId === j).at(-1)!.connectionId;
  await testControl('POST', '/hub/drop', { userId: j });
  const rejoined = await until(
    async () => {
      const r = await room();
      const fresh = r.inputs.filter((i) => i.userId === j && i.connectionId !== oldConnection);
      return of(r, j).length === 1 && of(r, j)[0].connections === 1 && fresh.length > 3 ? { r, fresh } : null;
    },
    'the rejoin',
    15_000,
  );
  assert.equal(rejoined.fresh[0].seq, 1);
  assert.ok(rejoined.fresh.every((i) => i.accepted));
  await john.page.locator('.game-view').waitFor();
  const ids = await john.page
    .locator('.game-view__leaderboard li')
    .evaluateAll((rows) => rows.map((row) => row.getAttribute('data-player-id')));
  assert.equal(ids.filter((id) => id === j).length, 1);
  assert.equal(await john.page.locator('.toast-card').count(), 0);

  // A rejoin the service refuses ends the game with its toast.
  await testControl('POST', `/game/users/${j}/fail-joins`, { count: 1 });
  await testControl('POST', '/hub/drop', { userId: j });
  await john.page.locator('.toast-card', { hasText: 'Oyuna yeniden katılınamadı' }).waitFor({ timeout: 15_000 });
  await john.page.locator('.game-view').waitFor({ state: 'detached' });
  await john.page.getByRole('button', { name: 'Yılan Oyunu' }).waitFor();
  assert.deepEqual(e2e.pageErrors, []);
});

test('leaving the voice channel leaves its game without the ended toast', async () => {
  const d = deniz.session.user.id;
  await deniz.page.getByRole('button', { name: 'Leave channel' }).click();
  await deniz.page.locator('.game-view').waitFor({ state: 'detached' });
  // The room may end between two reads, so one answer decides: gone, or without Deniz.
  await until(async () => {
    const answer = await testControl('GET', `/game/rooms/${lounge}`);
    return answer.status === 404 || of(await json<Room>(answer), d).length === 0;
  }, 'Deniz out of the game');
  await deniz.page.waitForTimeout(500);
  assert.equal(await deniz.page.locator('.toast-card', { hasText: 'The game has ended' }).count(), 0);
  assert.deepEqual(e2e.pageErrors, []);
});
