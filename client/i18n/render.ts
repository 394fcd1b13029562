// Rendering of dictionary entries: placeholder substitution and the template builders.
import type { Entry, Template, TranslationParams } from './types';

const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;

/** The placeholder names of a text, in order of first appearance. */
export function placeholdersOf(text: string): string[] {
  const names: string[] = [];
  for (const match of text.matchAll(PLACEHOLDER)) {
    if (!names.includes(match[1])) names.push(match[1]);
  }
  return names;
}

/** The parameter names an entry reads. */
export function entryParams(entry: Entry): string[] {
  return typeof entry === 'string' ? placeholdersOf(entry) : [...entry.params];
}

function valueText(value: string | number | null | undefined, zeroIfMissing: boolean): string {
  if (value === null || value === undefined) return zeroIfMissing ? '0' : '';
  return String(value);
}

/**
 * Replaces every `{name}` by its parameter as text. A missing parameter gives empty text, or 0
 * for the names listed in `zeroIfMissing`.
 */
export function interpolate(
  text: string,
  params: TranslationParams | undefined,
  zeroIfMissing: readonly string[] = [],
): string {
  if (!text.includes('{')) return text;
  return text.replace(PLACEHOLDER, (_, name: string) => valueText(params?.[name], zeroIfMissing.includes(name)));
}

export function renderEntry(entry: Entry, params?: TranslationParams): string {
  return typeof entry === 'string' ? interpolate(entry, params) : entry.render(params ?? {});
}

/** A template from a render function and the parameters it reads. */
export function template(params: readonly string[], render: (params: TranslationParams) => string): Template {
  return { kind: 'template', params: [...params], render };
}

/** A counter text: the named number parameters render as 0 when they are missing. */
export function counted(text: string, numbers: readonly string[] = ['count']): Template {
  return template(placeholdersOf(text), (p) => interpolate(text, p, numbers));
}

function isOne(value: string | number | null | undefined): boolean {
  return value !== null && value !== undefined && Number(value) === 1;
}

/**
 * A counter text with a singular form, chosen when the counting parameter is 1. A missing count
 * renders as 0 (and takes the plural form).
 */
export function plural(one: string, other: string, count = 'count', numbers: readonly string[] = [count]): Template {
  const params = [...new Set([...placeholdersOf(one), ...placeholdersOf(other)])];
  return template(params, (p) => interpolate(isOne(p[count]) ? one : other, p, numbers));
}

/** A text whose parameter falls back to a default text when missing or empty. */
export function withDefault(text: string, name: string, fallback: string): Template {
  return template(placeholdersOf(text), (p) => {
    const value = p[name];
    const given = value === null || value === undefined || String(value).trim() === '' ? fallback : value;
    return interpolate(text, { ...p, [name]: given });
  });
}
