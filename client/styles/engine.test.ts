// The desktop host's page engine is Chromium 102: style sheets must not rely on CSS it does not
// know, or the rule is dropped there while it looks right in a current browser.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';

const clientDir = path.resolve(__dirname, '..');

function styleSheets(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const file = path.join(dir, name);
    if (statSync(file).isDirectory()) return name === 'public' ? [] : styleSheets(file);
    return name.endsWith('.css') ? [file] : [];
  });
}

const UNSUPPORTED: Array<[string, RegExp]> = [
  ['color-mix()', /color-mix\(/],
  [':has()', /:has\(/],
  ['field-sizing', /field-sizing\s*:/],
  ['container queries', /@container\b|container-type\s*:/],
  ['CSS nesting', /^\s*&[\s.:[]/m],
];

describe('style sheets run in the host engine', () => {
  const sheets = styleSheets(clientDir);
  it('finds the style sheets', () => expect(sheets.length).toBeGreaterThan(3));
  for (const file of sheets) {
    it(path.relative(clientDir, file), () => {
      const text = readFileSync(file, 'utf8').replace(/\/\*[\s\S]*?\*\//g, '');
      const used = UNSUPPORTED.filter(([, pattern]) => pattern.test(text)).map(([name]) => name);
      expect(used).toEqual([]);
    });
  }
});
