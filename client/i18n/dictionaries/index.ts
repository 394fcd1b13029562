// Both dictionaries, built from the family tables, which hold every key in both languages side by
// side ([English, Turkish]) so that the two can never drift apart.
import type { Dictionary, Entry, PairTable } from '../types';
import { admin } from './admin';
import { app } from './app';
import { channelSidebar } from './channelSidebar';
import { chat } from './chat';
import { common } from './common';
import { community } from './community';
import { errors } from './errors';
import { login } from './login';
import { moderation } from './moderation';
import { notifications } from './notifications';
import { people } from './people';
import { serverSettings } from './serverSettings';
import { settings } from './settings';
import { social } from './social';
import { voice } from './voice';

export const FAMILY_TABLES: Readonly<Record<string, PairTable>> = {
  admin,
  app,
  channelSidebar,
  chat,
  common,
  community,
  errors,
  login,
  moderation,
  notifications,
  people,
  serverSettings,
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
