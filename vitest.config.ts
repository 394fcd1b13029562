import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
// @ts-expect-error plain ES module shared by the client build and the unit tests
import { dictionarySide } from './tools/dictionarySide.mjs';
// @ts-expect-error plain ES module shared with the host build
import { loadSettings } from './tools/settings.mjs';

export default defineConfig({
  plugins: [react(), dictionarySide()],
  define: {
    __CORVANE_SETTINGS__: JSON.stringify(loadSettings('local')),
  },
  test: {
    include: ['client/**/*.test.{ts,tsx}'],
    environment: 'happy-dom',
    setupFiles: ['client/test/setup.ts'],
    restoreMocks: true,
    // View tests render whole workspaces; on a loaded two-core machine a few take longer than the default 5 s.
    testTimeout: 20_000,
  },
});
