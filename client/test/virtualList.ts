// The virtualised message list keeps its rows hidden until it has placed itself (at the end, or
// around a jumped-to message); role queries see them only after that.
import { screen, waitFor, type SelectorMatcherOptions } from '@testing-library/react';
import { expect } from 'vitest';

/** The message row holding `text`, once the list shows it. */
export async function shownRow(text: string | RegExp, options?: SelectorMatcherOptions): Promise<HTMLElement> {
  const row = (await screen.findByText(text, options, { timeout: 5000 })).closest<HTMLElement>('.message-row')!;
  await waitFor(
    () => expect(row.closest<HTMLElement>('[data-testid="virtuoso-item-list"]')?.style.visibility).not.toBe('hidden'),
    { timeout: 5000 },
  );
  return row;
}
