// Both dictionaries, built from the family tables, which hold every key in both languages side by
// side ([English, Turkish]) so that the two can never drift apart.
import type { Dictionary, Entry, PairTable } from '../types';
import { app } from './app';
import { chat } from './chat';
import { common } from './common';
import { community } from './community';
import { errors } from './errors';
import { login } from './login';
import { notifications } from './notifications';
import { people } from './people';
import { settings } from './settings';
import { social } from './social';
import { voice } from './voice';

export const FAMILY_TABLES: Readonly<Record<string, PairTable>> = {
  app,
  chat,
  common,
  community,
  errors,
  login,
  notifications,
  people,
  settings,
  social,
  voice,
};

function pick(index: 0 | 1): Dictionary {
  const out: Record<string, Entry> = {};
  for (const table of Object.values(FAMILY_TABLES)) {
    for (const [key, pair] of Object.entries(table)) out[key] = pair[index];
  }
  return Object.freeze(out);
}

export const en: Dictionary = pick(0);
export const tr: Dictionary = pick(1);
