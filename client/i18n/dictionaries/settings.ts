// User settings.
import type { PairTable } from '../types';

export const settings: PairTable = {
  'settings.security.revokeOthers': ['Sign out all other sessions', 'Diğer tüm oturumları kapat'],
};
