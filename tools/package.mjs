#!/usr/bin/env node
// Builds the Linux release of the desktop host: a self-contained app folder
// (the executable with its asset table, the marker corvane-app.json and the
// icon; Qt comes from the system), and, with a signing key, its .tar.gz
// archive, the archive's minisign signature and the update manifest
// (latest.json) with the entry "linux-x86_64".
//
//   node tools/package.mjs --binary build/host/corvane --out DIR [--release] [--sign KEYFILE] [--notes TEXT]
//
// --release signs with the key named by UPDATE_SIGNING_KEY, else by
// `updateSigningKeyPath` in config/settings.json (a minisign secret key; it
// is never committed). The archive's address in the manifest sits beside the
// profile's update endpoint.
import { execFileSync } from 'node:child_process';
import { chmodSync, copyFileSync, existsSync, mkdirSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { loadSettings, rootDir } from './settings.mjs';

export const PLATFORM_KEY = 'linux-x86_64';
export const APP_FOLDER = 'Corvane';

function parseArgs(argv) {
  const out = { notes: '' };
  for (let i = 0; i < argv.length; i += 2) {
    const [key, value] = [argv[i], argv[i + 1]];
    if (key === '--release') {
      out.sign = signingKeySetting();
      i -= 1;
      continue;
    }
    if (value === undefined) throw new Error(`${key} needs a value`);
    if (key === '--binary') out.binary = value;
    else if (key === '--out') out.out = value;
    else if (key === '--sign') out.sign = value;
    else if (key === '--notes') out.notes = value;
    else throw new Error(`unknown option ${key}`);
  }
  if (!out.binary || !out.out) {
    throw new Error('usage: package.mjs --binary PATH --out DIR [--release] [--sign KEYFILE] [--notes TEXT]');
  }
  return out;
}

function signingKeySetting() {
  if (process.env.UPDATE_SIGNING_KEY) return process.env.UPDATE_SIGNING_KEY;
  const raw = JSON.parse(readFileSync(path.join(rootDir, 'config/settings.json'), 'utf8'));
  const key = raw.updateSigningKeyPath ?? '';
  return key && !path.isAbsolute(key) ? path.join(rootDir, key) : key;
}

/** Writes DIR/Corvane (the app folder); answers its path. */
export function buildAppFolder(binary, outDir, settings) {
  if (!existsSync(binary)) throw new Error(`no host executable at ${binary}: run make host-build first`);
  const folder = path.join(outDir, APP_FOLDER);
  const staging = `${folder}.tmp-${process.pid}`;
  rmSync(staging, { recursive: true, force: true });
  mkdirSync(path.join(staging, 'icons'), { recursive: true });
  copyFileSync(binary, path.join(staging, 'corvane'));
  chmodSync(path.join(staging, 'corvane'), 0o755);
  copyFileSync(path.join(rootDir, 'assets/icons/icon-128.png'), path.join(staging, 'icons/corvane.png'));
  writeFileSync(
    path.join(staging, 'corvane-app.json'),
    `${JSON.stringify({ identifier: settings.identifier, version: settings.version }, null, 2)}\n`,
  );
  rmSync(folder, { recursive: true, force: true });
  renameSync(staging, folder);
  return folder;
}

/** Archives, signs and describes the app folder in DIR; answers the manifest. */
export function buildRelease(outDir, settings, signingKey, notes = '') {
  if (!signingKey) throw new Error('no signing key: set updateSigningKeyPath in config/settings.json or UPDATE_SIGNING_KEY');
  if (!existsSync(signingKey)) throw new Error(`the signing key ${signingKey} does not exist`);
  const name = `corvane-${settings.version}-${PLATFORM_KEY}.tar.gz`;
  const archive = path.join(outDir, name);
  execFileSync('tar', ['--sort=name', '--owner=0', '--group=0', '--numeric-owner', '-czf', archive, '-C', outDir, APP_FOLDER]);
  execFileSync('minisign', ['-S', '-s', signingKey, '-m', archive, '-x', `${archive}.minisig`,
    '-t', `corvane ${settings.version} ${PLATFORM_KEY}`], { stdio: ['inherit', 'ignore', 'inherit'] });
  const signature = readFileSync(`${archive}.minisig`).toString('base64');
  const url = settings.updateEndpoint ? new URL(name, settings.updateEndpoint).href : name;
  const manifest = {
    version: settings.version,
    notes,
    pub_date: new Date().toISOString().replace(/\.\d{3}Z$/, 'Z'),
    platforms: { [PLATFORM_KEY]: { url, signature } },
  };
  writeFileSync(path.join(outDir, 'latest.json'), `${JSON.stringify(manifest, null, 2)}\n`);
  return manifest;
}

const isMain = process.argv[1] && path.resolve(process.argv[1]) === path.resolve(new URL(import.meta.url).pathname);
if (isMain) {
  try {
    const args = parseArgs(process.argv.slice(2));
    const settings = loadSettings();
    mkdirSync(args.out, { recursive: true });
    const folder = buildAppFolder(args.binary, args.out, settings);
    console.log(`app folder ${folder} (version ${settings.version})`);
    if (args.sign !== undefined) {
      const manifest = buildRelease(args.out, settings, args.sign, args.notes);
      console.log(`release ${manifest.platforms[PLATFORM_KEY].url} and ${path.join(args.out, 'latest.json')}`);
    }
  } catch (err) {
    console.error(`package: ${err.message}`);
    process.exit(1);
  }
}
