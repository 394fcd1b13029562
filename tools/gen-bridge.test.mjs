// Tests of the bridge generator: run by `make test-host` (node --test). The checked-in client types
// and BRIDGE.md tables must be what the schema gives, and a schema that contradicts itself is refused.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { checkedInFiles, checkSchema, generateHostSources, loadSchema, rootDir } from './gen-bridge.mjs';

test('the client types and the tables of BRIDGE.md are the ones the schema gives', () => {
  const schema = loadSchema();
  for (const [file, text] of Object.entries(checkedInFiles(schema))) {
    assert.equal(readFileSync(file, 'utf8'), text, `${path.relative(rootDir, file)} is out of date: run node tools/gen-bridge.mjs --write`);
  }
});

test('every operation of the schema gets its table row and argument struct in the host', () => {
  const schema = loadSchema();
  const { 'bridge_schema.h': header, 'bridge_schema.cpp': source } = generateHostSources(schema);
  for (const op of schema.operations) {
    assert.ok(header.includes(`{"${op.name}", OperationArea::${op.area}}`), op.name);
    assert.ok(header.includes(`static constexpr std::string_view name = "${op.name}";`), op.name);
  }
  assert.match(header, /struct UploadPresignedPost \{[^}]*std::vector<std::uint8_t> fileBytes;/);
  assert.match(header, /struct WindowRequestUserAttention \{[^}]*std::optional<std::string> kind;/);
  assert.match(source, /decodeBase64\(args\.at\("fileBytes"\)/);
  for (const [key, text] of Object.entries(schema.texts)) assert.ok(header.includes(`{"${key}", ${JSON.stringify(text)}}`), key);
});

test('a schema that contradicts itself is refused, saying where', () => {
  const base = loadSchema();
  const broken = (change) => {
    const copy = structuredClone(base);
    change(copy);
    return () => checkSchema(copy);
  };
  const cases = [
    [(s) => s.operations.push({ ...s.operations[0] }), /"sync_tray_menu_state" appears twice/],
    [(s) => (s.operations[0].args.isAuthenticated = 'bool'), /sync_tray_menu_state\(args\)\.isAuthenticated: unknown type "bool"/],
    [(s) => (s.operations[1].errors = ['upload.gone']), /upload_presigned_post: error "upload.gone" is no text/],
    [(s) => (s.operations[2].area = 'Files'), /unknown area "Files"/],
    [(s) => (s.types.Monitor.optional = ['nope']), /Monitor: optional "nope" is no field/],
    [(s) => (s.events[0].payload = { enum: [] }), /corvane:\/\/tray-action: an enum lists strings/],
    [(s) => s.operations.push({ name: 'x.y', area: 'App', args: 'CredentialKey' }), /x\.y: arguments must be fields/],
  ];
  for (const [change, message] of cases) assert.throws(broken(change), message);
  assert.doesNotThrow(() => checkSchema(structuredClone(base)));
});
