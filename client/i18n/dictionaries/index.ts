// Both dictionaries, built from the family tables, which hold every key in both languages side by side.
import type { Dictionary, Entry, PairTable } from '../types';
import { chat } from './chat';
import { errors } from './errors';
import { login } from './login';
import { settings } from './settings';

export const FAMILY_TABLES: readonly PairTable[] = [errors, chat, login, settings];

function pick(index: 0 | 1): Dictionary {
  const out: Record<string, Entry> = {};
  for (const table of FAMILY_TABLES) {
    for (const [key, pair] of Object.entries(table)) out[key] = pair[index];
  }
  return Object.freeze(out);
}

export const en: Dictionary = pick(0);
export const tr: Dictionary = pick(1);
