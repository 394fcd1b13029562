// The family tables the sign-in page, the start-up update screen, the title bar, toasts, the
// connection banner and the desktop host's texts need. Before sign-in the client loads them for the
// interface language only ('./core?lang=en' or '?lang=tr': the build keeps that language's side of
// every pair); every other table arrives with the signed-in session layer (./index).
import type { Language } from '../../stores/preferencesStore';
import type { Dictionary, Entry, PairTable } from '../types';
import { app } from './app';
import { common } from './common';
import { errors } from './errors';
import { host } from './host';
import { login } from './login';
import { notifications } from './notifications';

export const CORE_TABLES: Readonly<Record<string, PairTable>> = { app, common, errors, host, login, notifications };

/** One language's dictionary from tables of [English, Turkish] pairs. */
export function pickLanguage(tables: Readonly<Record<string, PairTable>>, index: 0 | 1): Dictionary {
  const out: Record<string, Entry> = {};
  for (const table of Object.values(tables)) {
    for (const [key, pair] of Object.entries(table)) out[key] = pair[index];
  }
  return Object.freeze(out);
}

/** The tables shown before sign-in, in one language. */
export function coreDictionary(language: Language): Dictionary {
  return pickLanguage(CORE_TABLES, language === 'en' ? 0 : 1);
}
