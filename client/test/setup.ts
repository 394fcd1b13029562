// Shared set-up for client unit tests: every test starts with empty web storage.
import { afterEach } from 'vitest';

afterEach(() => {
  localStorage.clear();
  sessionStorage.clear();
});
