// Reads config/settings.json and resolves one build profile. The client build
// (vite.config.ts) and the host build (tools/gen-settings-header.mjs) both go
// through here, so the two halves always agree on origins and version.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

export const rootDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

const ORIGIN = /^https?:\/\/[A-Za-z0-9.-]+(:\d{1,5})?$/;

export function loadSettings(profileName = process.env.CORVANE_PROFILE || 'local') {
  const raw = JSON.parse(readFileSync(path.join(rootDir, 'config/settings.json'), 'utf8'));
  const profile = raw.profiles?.[profileName];
  if (!profile) {
    throw new Error(`unknown build profile "${profileName}" (known: ${Object.keys(raw.profiles ?? {}).join(', ')})`);
  }
  for (const key of ['apiOrigin', 'webOrigin', 'gifApiOrigin', 'gifMediaOrigin']) {
    if (!ORIGIN.test(profile[key] ?? '')) {
      throw new Error(`settings: ${profileName}.${key} must be an origin without a trailing slash, got ${JSON.stringify(profile[key])}`);
    }
  }
  if (profile.policy !== 'development' && profile.policy !== 'production') {
    throw new Error(`settings: ${profileName}.policy must be "development" or "production"`);
  }
  return {
    profile: profileName,
    productName: raw.productName,
    identifier: raw.identifier,
    version: raw.version,
    urlScheme: raw.urlScheme,
    ...profile,
    // A build may be given its update key from the environment (a release pipeline, a test build).
    ...(process.env.CORVANE_UPDATE_PUBLIC_KEY ? { updatePublicKey: process.env.CORVANE_UPDATE_PUBLIC_KEY } : {}),
  };
}
