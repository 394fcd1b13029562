// Two users in two windows of the Corvane Lounge: Deniz at 1280x800 and Mert at 900x600, the sizes a
// desktop user and a small window see. Files that need them call `loungePair(e2e)` once at the top.
import { before } from 'node:test';
import type { Locator, Page } from 'playwright-core';
import type { E2E } from './fixture.ts';
import { channelIdsOf, type DemoSession } from './session.ts';

export interface LoungePair {
  denizPage: Page;
  mertPage: Page;
  deniz: DemoSession;
  /** Channel ids of the Lounge by name. */
  lounge: Record<string, string>;
}

export function sidebarRow(page: Page, name: string): Locator {
  return page.locator(`.channel-sidebar [data-channel-name="${name}"]`);
}

/** Signs both users in before the file's tests run; the returned object is filled then. */
export function loungePair(e2e: E2E): LoungePair {
  const pair = {} as LoungePair;
  before(async () => {
    ({ page: pair.denizPage, session: pair.deniz } = await e2e.signedInPage('deniz'));
    ({ page: pair.mertPage } = await e2e.signedInPage('mert', { viewport: { width: 900, height: 600 } }));
    pair.lounge = await channelIdsOf(pair.deniz, 'Corvane Lounge');
  });
  return pair;
}

/** Opens a Lounge channel from the sidebar and waits for its composer. */
export async function openLoungeChannel(pair: LoungePair, page: Page, name: string): Promise<void> {
  await sidebarRow(page, name).click();
  await page
    .locator(`.channel-view[data-channel-id="${pair.lounge[name]}"] .composer__input`)
    .waitFor({ timeout: 15_000 });
}
