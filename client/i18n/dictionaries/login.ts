// Sign-in and registration page.
import type { PairTable } from '../types';

export const login: PairTable = {
  'login.error.generic': ['Something went wrong.', 'Bir şeyler ters gitti.'],
};
