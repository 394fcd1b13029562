import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
// @ts-expect-error plain ES module shared by the client build and the unit tests
import { dictionarySide } from './tools/dictionarySide.mjs';
// @ts-expect-error plain ES module shared with the host build
import { loadSettings } from './tools/settings.mjs';

const settings = loadSettings();

export default defineConfig({
  root: 'client',
  publicDir: 'public',
  base: '/',
  plugins: [react(), dictionarySide()],
  define: {
    __CORVANE_SETTINGS__: JSON.stringify(settings),
  },
  build: {
    outDir: '../build/client',
    emptyOutDir: true,
    target: 'chrome102',
    // every font and icon stays a file of its own so the asset table holds it
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    sourcemap: false,
    reportCompressedSize: false,
    rollupOptions: {
      output: {
        // The persisted preferences and the voice store are read before anything renders (theme,
        // language): one chunk of their own that index.html preloads beside the main script.
        // The texts shown before sign-in come one chunk per language, named for the language
        // (loaded before the first render).
        chunkFileNames(chunk: { facadeModuleId: string | null }) {
          const language = /\/client\/i18n\/dictionaries\/core\.ts\?lang=(en|tr)$/.exec(chunk.facadeModuleId ?? '');
          return language ? `assets/language-${language[1]}-[hash].js` : 'assets/[name]-[hash].js';
        },
        manualChunks(id: string) {
          if (/client\/stores\/(preferencesStore|voiceStore)\.ts$/.test(id)) return 'preferences';
          return undefined;
        },
      },
    },
  },
  server: { host: '127.0.0.1', port: 5173, strictPort: true },
  preview: { host: '127.0.0.1', port: 4173, strictPort: true },
});
