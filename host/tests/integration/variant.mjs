// Hosts of other versions and update keys for the updater's tests, without a second build: the
// executable's entry (src/main.cpp) is the only file that reads the generated build settings, so
// it is compiled again against a header with the overrides, with the build's own compile command,
// and linked with every other object of build/host, with the build's own link command.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { repoRoot } from './harness.mjs';
import { generateSettingsHeader } from '../../../tools/gen-settings-header.mjs';

const buildDir = path.join(repoRoot, 'build/host');
const genDir = path.join(repoRoot, 'build/host-gen');

function buildCommands() {
  const lines = execFileSync('ninja', ['-C', buildDir, '-t', 'commands', 'corvane'], { encoding: 'utf8' }).split('\n');
  const compile = lines.find((line) => line.includes(' -c ') && line.includes('/host/src/main.cpp'));
  const link = lines.find((line) => line.includes(' -o corvane '));
  if (!compile || !link) throw new Error('build/host has no compile or link command for the host: run make host-build');
  return { compile, link };
}

/** Builds `dir/corvane` with the given version and update key; answers its path. */
export function buildHostVariant({ version, updatePublicKey, dir }) {
  mkdirSync(dir, { recursive: true });
  writeFileSync(path.join(dir, 'build_settings.h'), generateSettingsHeader('local', { version, updatePublicKey }));
  const { compile, link } = buildCommands();
  const object = path.join(dir, 'main.o');
  const mainObject = 'CMakeFiles/corvane.dir/src/main.cpp.o';
  const compileVariant = compile
    .replace(`-I${genDir}`, `-I${dir}`)
    .replace(`-MF ${mainObject}.d`, `-MF ${object}.d`)
    .replace(`-MT ${mainObject}`, `-MT ${object}`)
    .replace(`-o ${mainObject}`, `-o ${object}`);
  if (!compileVariant.includes(`-I${dir}`) || !compileVariant.includes(`-o ${object}`)) {
    throw new Error(`unexpected compile command: ${compile}`);
  }
  const linkVariant = link.replace(` ${mainObject} `, ` ${object} `).replace(' -o corvane ', ` -o ${path.join(dir, 'corvane')} `);
  execFileSync('sh', ['-c', compileVariant], { cwd: buildDir, stdio: ['ignore', 'ignore', 'inherit'] });
  execFileSync('sh', ['-c', linkVariant], { cwd: buildDir, stdio: ['ignore', 'ignore', 'inherit'] });
  return path.join(dir, 'corvane');
}
