// Tests of the asset-table generator: run by `make test-host` (node --test).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, rmSync, statSync } from 'node:fs';
import { execFileSync, spawnSync } from 'node:child_process';
import { brotliDecompressSync } from 'node:zlib';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { generateAssetTable } from './gen-asset-table.mjs';

const script = path.join(path.dirname(fileURLToPath(import.meta.url)), 'gen-asset-table.mjs');

function bundle() {
  const dir = mkdtempSync(path.join(tmpdir(), 'corvane-assets-'));
  mkdirSync(path.join(dir, 'assets'));
  writeFileSync(path.join(dir, 'index.html'), '<!doctype html><html><head></head><body>"q"?\\</body></html>');
  writeFileSync(path.join(dir, 'assets', 'b.js'), 'export const x = 1;\n'.repeat(50));
  writeFileSync(path.join(dir, 'assets', 'a.bin'), Buffer.from([0, 1, 2, 255, 0x3f, 0x22, 0x5c, 10, 13]));
  return dir;
}

// Reads the C++ string literals back into bytes, as the compiler would.
function entriesOf(cpp) {
  const data = new Map();
  for (const m of cpp.matchAll(/constexpr char (kData\d+)\[\] =\n((?:\s+".*"\n?)+);/g)) {
    const bytes = [];
    for (const lit of m[2].matchAll(/"((?:[^"\\]|\\[0-7]{3})*)"/g)) {
      const s = lit[1];
      for (let i = 0; i < s.length; i += 1) {
        if (s[i] === '\\') {
          bytes.push(parseInt(s.slice(i + 1, i + 4), 8));
          i += 3;
        } else bytes.push(s.charCodeAt(i));
      }
    }
    data.set(m[1], Buffer.from(bytes));
  }
  const rows = [...cpp.matchAll(/\{"([^"]+)", (kData\d+), (\d+), (\d+)\}/g)];
  return rows.map(([, p, name, size, original]) => ({ path: p, bytes: data.get(name), size: +size, original: +original }));
}

test('every file is in the table, sorted, and decodes to its original bytes', () => {
  const dir = bundle();
  try {
    const { text, count } = generateAssetTable(dir);
    assert.equal(count, 3);
    const entries = entriesOf(text);
    assert.deepEqual(entries.map((e) => e.path), ['/assets/a.bin', '/assets/b.js', '/index.html']);
    for (const e of entries) {
      assert.equal(e.bytes.length, e.size, e.path);
      const original = readFileSync(path.join(dir, e.path));
      assert.equal(e.original, original.length);
      assert.deepEqual(brotliDecompressSync(e.bytes), original, e.path);
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('output is deterministic and rewritten only when the bundle changes', () => {
  const dir = bundle();
  const out = mkdtempSync(path.join(tmpdir(), 'corvane-gen-'));
  try {
    const run = () => execFileSync('node', [script, '--input', dir, '--output', out]).toString();
    assert.match(run(), /\(updated\)/);
    const file = path.join(out, 'asset_table.cpp');
    const first = readFileSync(file, 'utf8');
    const mtime = statSync(file).mtimeMs;
    assert.match(run(), /\(unchanged\)/);
    assert.equal(statSync(file).mtimeMs, mtime);
    assert.equal(readFileSync(file, 'utf8'), first);
    writeFileSync(path.join(dir, 'assets', 'b.js'), 'export const x = 2;\n');
    assert.match(run(), /\(updated\)/);
    assert.notEqual(readFileSync(file, 'utf8'), first);
  } finally {
    rmSync(dir, { recursive: true, force: true });
    rmSync(out, { recursive: true, force: true });
  }
});

test('a missing bundle or a bad argument is a clear error and writes nothing', () => {
  const out = mkdtempSync(path.join(tmpdir(), 'corvane-gen-'));
  try {
    const missing = spawnSync('node', [script, '--input', path.join(out, 'nope'), '--output', out]);
    assert.equal(missing.status, 1);
    assert.match(missing.stderr.toString(), /client bundle not found/);
    const bad = spawnSync('node', [script, '--bogus']);
    assert.equal(bad.status, 1);
    assert.match(bad.stderr.toString(), /unknown argument "--bogus"/);
    assert.throws(() => statSync(path.join(out, 'asset_table.cpp')));
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
});
