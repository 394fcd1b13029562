// Locale-aware formatting: dates, times, numbers, relative times, sorting and lower-casing.
// Formatter objects are created once per (locale, options) pair and reused for the page's lifetime.
import { localeTag, type Language } from '../stores/preferencesStore';
import { currentLocale } from './locale';
import { translateIn } from './translate';

type DateInput = Date | number | string | null | undefined;

const collators = new Map<string, Intl.Collator>();
const dateTimeFormats = new Map<string, Intl.DateTimeFormat>();
const numberFormats = new Map<string, Intl.NumberFormat>();
const relativeTimeFormats = new Map<string, Intl.RelativeTimeFormat>();

function cacheKey(tag: string, options: object | undefined): string {
  return `${tag}|${JSON.stringify(options ?? {})}`;
}

function cached<T>(cache: Map<string, T>, key: string, make: () => T): T {
  let value = cache.get(key);
  if (value === undefined) {
    value = make();
    cache.set(key, value);
  }
  return value;
}

/** Sizes of the formatter caches (for diagnostics and tests). */
export function formatterCacheSizes() {
  return {
    collators: collators.size,
    dateTimeFormats: dateTimeFormats.size,
    numberFormats: numberFormats.size,
    relativeTimeFormats: relativeTimeFormats.size,
  };
}

function toDate(value: DateInput): Date | null {
  if (value === null || value === undefined || value === '') return null;
  const date = value instanceof Date ? new Date(value.getTime()) : new Date(value);
  return Number.isNaN(date.getTime()) ? null : date;
}

function dateTimeFormat(language: Language, options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const tag = localeTag(language);
  return cached(dateTimeFormats, cacheKey(tag, options), () => new Intl.DateTimeFormat(tag, options));
}

/**
 * Formats a date-like value. Nothing (null, undefined, empty text) gives empty text rather than
 * the epoch; text that is not a date comes back unchanged.
 */
function formatDateLike(value: DateInput, options: Intl.DateTimeFormatOptions, language: Language): string {
  if (value === null || value === undefined) return '';
  const date = toDate(value);
  if (!date) return typeof value === 'number' || value instanceof Date ? '' : String(value);
  return dateTimeFormat(language, options).format(date);
}

const DEFAULT_DATE: Intl.DateTimeFormatOptions = { day: '2-digit', month: 'long', year: 'numeric' };
const DEFAULT_TIME: Intl.DateTimeFormatOptions = { hour: '2-digit', minute: '2-digit' };
const DEFAULT_DATE_TIME: Intl.DateTimeFormatOptions = { dateStyle: 'medium', timeStyle: 'short' };

export function formatDate(
  value: DateInput,
  options: Intl.DateTimeFormatOptions = DEFAULT_DATE,
  language: Language = currentLocale(),
): string {
  return formatDateLike(value, options, language);
}

export function formatTime(
  value: DateInput,
  options: Intl.DateTimeFormatOptions = DEFAULT_TIME,
  language: Language = currentLocale(),
): string {
  return formatDateLike(value, options, language);
}

export function formatDateTime(
  value: DateInput,
  options: Intl.DateTimeFormatOptions = DEFAULT_DATE_TIME,
  language: Language = currentLocale(),
): string {
  return formatDateLike(value, options, language);
}

export function formatNumber(
  value: number | bigint | null | undefined,
  options?: Intl.NumberFormatOptions,
  language: Language = currentLocale(),
): string {
  if (value === null || value === undefined) return '';
  const tag = localeTag(language);
  return cached(numberFormats, cacheKey(tag, options), () => new Intl.NumberFormat(tag, options)).format(value);
}

/** A share given from 0 to 100 as a whole percentage in the language's form ("45%", Turkish "%45"). */
export function formatPercent(percent: number, language: Language = currentLocale()): string {
  return formatNumber(
    Number.isFinite(percent) ? percent / 100 : 0,
    { style: 'percent', maximumFractionDigits: 0 },
    language,
  );
}

const BYTE_UNITS = ['B', 'KB', 'MB', 'GB'] as const;

/**
 * A byte count as people read it, in the language's number form: whole bytes below 1024, else
 * KB, MB or GB with one decimal ("512 B", "1.5 KB"; Turkish "1,5 KB"). Anything that is not a
 * finite count above 0 reads "0 B".
 */
export function formatByteSize(value: unknown, language: Language = currentLocale()): string {
  let size = typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 0;
  let unit = 0;
  while (size >= 1024 && unit < BYTE_UNITS.length - 1) {
    size /= 1024;
    unit += 1;
  }
  const digits = unit === 0 ? 0 : 1;
  const shown = unit === 0 ? Math.round(size) : size;
  return `${formatNumber(shown, { minimumFractionDigits: digits, maximumFractionDigits: digits, useGrouping: false }, language)} ${BYTE_UNITS[unit]}`;
}

function relativeTimeFormat(language: Language): Intl.RelativeTimeFormat {
  const tag = localeTag(language);
  return cached(relativeTimeFormats, tag, () => new Intl.RelativeTimeFormat(tag, { numeric: 'auto' }));
}

/** Rounds half away from zero, so the past and the future round alike (-1.5 → -2). */
function roundHalfAway(value: number): number {
  return Math.sign(value) * Math.round(Math.abs(value));
}

/**
 * A relative time in minutes, hours or days ("5 minutes ago", "in 2 hours", "yesterday"),
 * "Just now" under a minute or for no date, and a short date for a week or more away.
 * Every unit is rounded from the exact difference, so 90 minutes ago reads "2 hours ago".
 */
export function formatRelativeTime(
  value: DateInput,
  language: Language = currentLocale(),
  now: number = Date.now(),
): string {
  const date = toDate(value);
  if (!date) return translateIn(language, 'notifications.time.justNow');
  const diffMs = date.getTime() - now;
  if (Math.abs(diffMs) < 60_000) return translateIn(language, 'notifications.time.justNow');
  const minutes = roundHalfAway(diffMs / 60_000);
  const formatter = relativeTimeFormat(language);
  if (Math.abs(minutes) < 60) return formatter.format(minutes, 'minute');
  const hours = roundHalfAway(diffMs / 3_600_000);
  if (Math.abs(hours) < 24) return formatter.format(hours, 'hour');
  const days = roundHalfAway(diffMs / 86_400_000);
  if (Math.abs(days) < 7) return formatter.format(days, 'day');
  return formatDate(date, { day: '2-digit', month: 'short' }, language);
}

const BASE_COLLATOR: Intl.CollatorOptions = { sensitivity: 'base', numeric: true };

/** Compares two texts for sorting: accents and case are ignored, digits compare as numbers. */
export function compareText(
  a: string,
  b: string,
  language: Language = currentLocale(),
  options?: Intl.CollatorOptions,
): number {
  const merged = { ...BASE_COLLATOR, ...options };
  const tag = localeTag(language);
  return cached(collators, cacheKey(tag, merged), () => new Intl.Collator(tag, merged)).compare(a ?? '', b ?? '');
}

/** Lower-cases by the language's rules (Turkish: I → ı, İ → i). */
export function toLocaleLowerCase(text: string, language: Language = currentLocale()): string {
  return (text ?? '').toLocaleLowerCase(localeTag(language));
}

/** Upper-cases by the language's rules (Turkish: i → İ, ı → I). */
export function toLocaleUpperCase(text: string, language: Language = currentLocale()): string {
  return (text ?? '').toLocaleUpperCase(localeTag(language));
}
