// The summary line of an available release in the settings: its publication date and its notes.
import { formatDate, t } from '../i18n';
import type { AppUpdateInfo } from '../host/types';

// The host's form "2026-12-01 09:30:00 +00:00" (date, time of day, UTC offset).
const HOST_TIME = /^(\d{4}-\d{2}-\d{2}) (\d{2}:\d{2}:\d{2}(?:\.\d+)?) ([+-]\d{2}:\d{2})(?::\d{2})?$/;

/** The publication time through the date format, or the raw text when it is not a date. */
export function publicationDate(value: string): string {
  const host = HOST_TIME.exec(value.trim());
  const date = new Date(host ? `${host[1]}T${host[2]}${host[3]}` : value);
  return Number.isNaN(date.getTime()) ? value : formatDate(date);
}

export function releaseSummary(info: Pick<AppUpdateInfo, 'notes' | 'pubDate'>): string {
  const parts: string[] = [];
  if (info.pubDate) parts.push(t('settings.updates.publishedAt', { value: publicationDate(info.pubDate) }));
  const notes = info.notes?.trim();
  if (notes) parts.push(notes);
  return parts.length > 0 ? parts.join(' ') : t('settings.updates.fallbackSummary');
}
