// Shared set-up for client unit tests: every dictionary family is loaded (the running client loads
// the signed-in ones with its session layer), and every test starts with empty web storage.
import { afterEach, beforeAll } from 'vitest';
import { loadAllDictionaries } from '../i18n/translate';

beforeAll(async () => {
  await loadAllDictionaries();
});

afterEach(() => {
  localStorage.clear();
  sessionStorage.clear();
});
