// Both dictionaries hold every key the client's code uses, and the same placeholders per key.
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { describe, expect, it } from 'vitest';
import { coreDictionary } from './dictionaries/core';
// Each language's share as the client loads it before sign-in: the build drops the other side.
import { coreDictionary as englishShare } from './dictionaries/core?lang=en';
import { coreDictionary as turkishShare } from './dictionaries/core?lang=tr';
import { en, tr } from './dictionaries/index';
import { entryParams, renderEntry } from './render';

const CLIENT_ROOT = join(__dirname, '..');
const FAMILIES = new Set([...Object.keys(en), ...Object.keys(tr)].map((key) => key.split('.')[0]));
const FILE_SUFFIXES = new Set([
  'json',
  'ts',
  'tsx',
  'js',
  'mjs',
  'css',
  'wav',
  'png',
  'svg',
  'html',
  'woff2',
  'map',
  'webm',
  'm4a',
]);
const KEY = /^[a-z][A-Za-z0-9]*(\.[A-Za-z0-9_]+)+$/;
const KEY_PREFIX = /^[a-z][A-Za-z0-9]*(\.[A-Za-z0-9_]+)*\.$/;

interface KeyReferences {
  /** Literal keys: quoted strings and template literals without substitutions. */
  keys: string[];
  /** Static beginnings of keys built at run time (`settings.appearance.theme.${id}`). */
  prefixes: string[];
}

const LITERAL = String.raw`(?:'((?:[^'\\\n]|\\.)*)'|"((?:[^"\\\n]|\\.)*)"|\`((?:[^\`\\]|\\.)*)\`)`;

/**
 * Where a key is used: the first argument of t / translate / hasTranslation, the second of
 * translateIn / describeApiError, and constants or properties whose name ends in Key / KEY.
 */
const KEY_SITES = [
  String.raw`\b(?:t|translate|hasTranslation)\(\s*` + LITERAL,
  String.raw`\b(?:translateIn|describeApiError)\(\s*[^,()]+,\s*` + LITERAL,
  String.raw`\b(?:const|let|var)\s+\w*(?:Key|KEY)\s*(?::[^=]+)?=\s*` + LITERAL,
  String.raw`\b\w*(?:Key|KEY)\s*:\s*` + LITERAL,
].map((site) => new RegExp(site, 'g'));

/** Finds dictionary keys in source text (see KEY_SITES), with the family checked. */
function collectKeyReferences(source: string): KeyReferences {
  const keys: string[] = [];
  const prefixes: string[] = [];
  KEY_SITES.forEach((site, index) => {
    // a literal handed to the translation calls is a key whatever its family; a constant or
    // property named like a key counts only with a known family (storage keys look alike)
    const strict = index < 2;
    for (const match of source.matchAll(site)) {
      const text = match[1] ?? match[2] ?? match[3] ?? '';
      if (!strict && !FAMILIES.has(text.split('.')[0])) continue;
      if (match[3] !== undefined && text.includes('${')) {
        const prefix = text.slice(0, text.indexOf('${'));
        if (KEY_PREFIX.test(prefix)) prefixes.push(prefix);
        continue;
      }
      if (KEY.test(text) && !FILE_SUFFIXES.has(text.split('.').pop() ?? '')) keys.push(text);
    }
  });
  return { keys, prefixes };
}

function sourceFiles(dir: string): string[] {
  const out: string[] = [];
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) {
      if (name === 'node_modules' || name === 'public' || path === join(CLIENT_ROOT, 'i18n', 'dictionaries')) continue;
      out.push(...sourceFiles(path));
    } else if (/\.(ts|tsx)$/.test(name) && !/\.test\.(ts|tsx)$/.test(name) && !name.endsWith('.d.ts')) {
      out.push(path);
    }
  }
  return out;
}

/**
 * The client's own modules that load with the first paint: everything main.tsx reaches through
 * static imports and re-exports (type-only imports and dynamic import() calls excluded).
 */
function firstPaintModules(): string[] {
  const IMPORT = /(?:^|\n)\s*(?:import|export)\s+(?!type\b)(?:[^'";]*?\sfrom\s+)?['"](\.{1,2}\/[^'"]+)['"]/g;
  const seen = new Set<string>();
  const queue = [join(CLIENT_ROOT, 'main.tsx')];
  while (queue.length > 0) {
    const file = queue.shift()!;
    if (seen.has(file)) continue;
    seen.add(file);
    for (const match of readFileSync(file, 'utf8').matchAll(IMPORT)) {
      const base = resolve(dirname(file), match[1]);
      const found = [base, `${base}.ts`, `${base}.tsx`, join(base, 'index.ts'), join(base, 'index.tsx')].find(
        (candidate) => /\.tsx?$/.test(candidate) && existsSync(candidate),
      );
      if (found) queue.push(found);
    }
  }
  return [...seen];
}

describe('dictionary coverage', () => {
  it('the scanner finds literal keys, key constants and run-time key prefixes', () => {
    const refs = collectKeyReferences(
      [
        "toast(t('chat.sendFailed'));",
        'const FALLBACK_KEY = "errors.common.unexpected";',
        "const entry = { labelKey: 'notifications.kind.tag' };",
        "describeApiError(error, 'chat.uploadFailed');",
        'label = t(`settings.appearance.theme.${theme}`);',
        "import x from './chat.ts'; invoke('app.getVersion'); const text = t(name);",
        "const storageKey = 'corvane.voice.resume'; t('brandNew.family');",
      ].join('\n'),
    );
    expect(refs.keys.sort()).toEqual([
      'brandNew.family',
      'chat.sendFailed',
      'chat.uploadFailed',
      'errors.common.unexpected',
      'notifications.kind.tag',
    ]);
    expect(refs.prefixes).toEqual(['settings.appearance.theme.']);
  });

  it('every key used in the client exists in both languages', () => {
    const missing: string[] = [];
    for (const file of sourceFiles(CLIENT_ROOT)) {
      const where = relative(CLIENT_ROOT, file).split(sep).join('/');
      const { keys, prefixes } = collectKeyReferences(readFileSync(file, 'utf8'));
      for (const key of keys) {
        if (!(key in en)) missing.push(`${where}: ${key} (English)`);
        if (!(key in tr)) missing.push(`${where}: ${key} (Turkish)`);
      }
      for (const prefix of prefixes) {
        if (!Object.keys(tr).some((key) => key.startsWith(prefix))) missing.push(`${where}: ${prefix}* (no key)`);
      }
    }
    expect(missing).toEqual([]);
  });

  it('before sign-in each language loads its own texts of every key and none of the other', () => {
    const sample = { count: 2, version: '1.2.3', name: 'Ada' };
    for (const [share, language, other] of [
      [englishShare, 'en', 'tr'],
      [turkishShare, 'tr', 'en'],
    ] as const) {
      const full = coreDictionary(language);
      const kept = share(language);
      expect(Object.keys(kept).sort()).toEqual(Object.keys(full).sort());
      const differing = Object.keys(full).filter(
        (key) => kept[key] == null || renderEntry(kept[key], sample) !== renderEntry(full[key], sample),
      );
      expect(differing).toEqual([]);
      expect(Object.values(share(other)).filter((entry) => entry !== null)).toEqual([]);
    }
  });

  it('every key used by what paints before sign-in is in the dictionaries loaded with it', () => {
    const coreEn = englishShare('en');
    const coreTr = turkishShare('tr');
    const modules = firstPaintModules();
    const where = (file: string) => relative(CLIENT_ROOT, file).split(sep).join('/');
    // The walk follows the real graph: the sign-in page is in it, the signed-in layer is not.
    expect(modules.map(where)).toEqual(expect.arrayContaining(['views/App.tsx', 'views/auth/LoginView.tsx']));
    expect(modules.map(where)).not.toContain('realtime/chatHub.ts');
    const missing: string[] = [];
    for (const file of modules) {
      // The translation module's own comments show example keys.
      if (file.startsWith(join(CLIENT_ROOT, 'i18n'))) continue;
      const { keys, prefixes } = collectKeyReferences(readFileSync(file, 'utf8'));
      for (const key of keys) if (coreEn[key] == null || coreTr[key] == null) missing.push(`${where(file)}: ${key}`);
      for (const prefix of prefixes)
        if (!Object.keys(coreTr).some((key) => key.startsWith(prefix))) missing.push(`${where(file)}: ${prefix}*`);
    }
    expect(missing).toEqual([]);
  });

  it('both languages hold the same keys with the same placeholders', () => {
    expect(Object.keys(en).sort()).toEqual(Object.keys(tr).sort());
    const mismatched = Object.keys(tr).filter((key) => {
      const a = [...new Set(entryParams(en[key]))].sort().join(',');
      const b = [...new Set(entryParams(tr[key]))].sort().join(',');
      return a !== b;
    });
    expect(mismatched).toEqual([]);
  });

  it('every entry renders to non-empty text in both languages', () => {
    const empty = Object.keys(tr).filter((key) => {
      const sample = Object.fromEntries(entryParams(tr[key]).map((name) => [name, 1]));
      return [en[key], tr[key]].some(
        (entry) => (typeof entry === 'string' ? entry : entry.render(sample)).trim() === '',
      );
    });
    expect(empty).toEqual([]);
  });
});
