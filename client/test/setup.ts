// Shared set-up for client unit tests: every dictionary family is loaded (the running client loads
// the signed-in ones with its session layer), every test starts with empty web storage, and every
// render gives the virtualised lists the sizes the test document cannot measure (it lays nothing
// out), with room for all their rows.
import { createElement, type ReactNode } from 'react';
import { afterEach, beforeAll, vi } from 'vitest';
import { VirtuosoMockContext } from 'react-virtuoso';
import { loadAllDictionaries } from '../i18n/translate';

beforeAll(async () => {
  await loadAllDictionaries();
});

afterEach(() => {
  localStorage.clear();
  sessionStorage.clear();
});

const LAYOUT = { viewportHeight: 1_000_000, itemHeight: 40 };

function WithListLayout({ children }: { children?: ReactNode }) {
  return createElement(VirtuosoMockContext.Provider, { value: LAYOUT }, children);
}

vi.mock('@testing-library/react', async (original) => {
  const library = await original<typeof import('@testing-library/react')>();
  return {
    ...library,
    render: ((ui: Parameters<typeof library.render>[0], options?: Parameters<typeof library.render>[1]) =>
      library.render(ui, { ...options, wrapper: options?.wrapper ?? WithListLayout })) as typeof library.render,
  };
});
