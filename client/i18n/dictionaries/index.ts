// Both whole dictionaries, built from the family tables, which hold every key in both languages side by
// side ([English, Turkish]) so that the two can never drift apart.
import type { Dictionary, PairTable } from '../types';
import { admin } from './admin';
import { app } from './app';
import { channelSidebar } from './channelSidebar';
import { chat } from './chat';
import { common } from './common';
import { pickLanguage } from './core';
import { community } from './community';
import { errors } from './errors';
import { host } from './host';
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
  host,
  login,
  moderation,
  notifications,
  people,
  serverSettings,
  settings,
  social,
  voice,
};

export const en: Dictionary = pickLanguage(FAMILY_TABLES, 0);
export const tr: Dictionary = pickLanguage(FAMILY_TABLES, 1);
