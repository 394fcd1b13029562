// Mouse gestures the way a person makes them.
import type { Locator, Page } from 'playwright-core';

/**
 * Drags one element onto the upper half of another: press in the middle, a small first move
 * (`nudge` pixels down, or up when negative) that starts the drag, then a few steps to the target.
 */
export async function dragOntoUpperHalf(page: Page, from: Locator, to: Locator, nudge = 8): Promise<void> {
  const a = await from.boundingBox();
  const b = await to.boundingBox();
  if (!a || !b) throw new Error('both ends of the drag must be on screen');
  await page.mouse.move(a.x + a.width / 2, a.y + a.height / 2);
  await page.mouse.down();
  await page.mouse.move(a.x + a.width / 2, a.y + a.height / 2 + nudge, { steps: 2 });
  await page.mouse.move(b.x + b.width / 2, b.y + 4, { steps: 6 });
  await page.mouse.up();
}
