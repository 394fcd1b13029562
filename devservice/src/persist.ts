// The data folder: the whole state (accounts, sessions, the token key, servers, messages, stored
// files) kept on disk so a restart finds what users did. `state.json` holds the records; the bytes of
// stored files live beside it in `files/`, named by their SHA-256. Every write goes to a temporary
// file that is flushed and renamed over the old one, so a crash leaves the old or the new state,
// never a half-written one.
import fs from 'node:fs';
import path from 'node:path';
import { createHash } from 'node:crypto';
import { World } from './state.js';

const FORMAT = 'corvane-devservice-state';
const VERSION = 1;
const STATE_FILE = 'state.json';
const FILES_DIR = 'files';
/** World fields that are not kept: who is in a voice room ends with the connections; the index is rebuilt. */
const TRANSIENT = new Set(['voice', 'messageIndex']);

export class DataError extends Error {}

// ---- encoding: JSON with tags for maps, sets, dates, shared objects and file bytes

type Json = null | boolean | number | string | Json[] | { [k: string]: Json };

function encodeWorld(world: World, fileOf: (bytes: Buffer) => string): Json {
  const seen = new Map<object, number>();
  const count = (v: unknown) => {
    if (v === null || typeof v !== 'object' || Buffer.isBuffer(v)) return;
    const n = seen.get(v) ?? 0;
    seen.set(v, n + 1);
    if (n > 0) return;
    if (v instanceof Map)
      for (const [k, x] of v) {
        count(k);
        count(x);
      }
    else if (v instanceof Set || Array.isArray(v)) for (const x of v) count(x);
    else if (!(v instanceof Date)) for (const x of Object.values(v)) count(x);
  };
  const fields = Object.entries(world).filter(([k]) => !TRANSIENT.has(k));
  fields.forEach(([, v]) => count(v));

  const ids = new Map<object, number>();
  const encode = (v: unknown, at: string): Json => {
    if (v === undefined) return null;
    if (v === null || typeof v === 'boolean' || typeof v === 'string') return v;
    if (typeof v === 'number') {
      if (!Number.isFinite(v)) throw new Error(`${at} is not a finite number`);
      return v;
    }
    if (Buffer.isBuffer(v)) return { $file: fileOf(v) };
    if (typeof v !== 'object') throw new Error(`${at} holds a ${typeof v}, which cannot be stored`);
    const shared = (seen.get(v) ?? 0) > 1;
    if (shared && ids.has(v)) return { $ref: ids.get(v)! };
    if (shared) ids.set(v, ids.size);
    let out: Json;
    if (v instanceof Map)
      out = { $map: [...v].map(([k, x], i) => [encode(k, `${at}.key${i}`), encode(x, `${at}[${String(k)}]`)]) };
    else if (v instanceof Set) out = { $set: [...v].map((x, i) => encode(x, `${at}[${i}]`)) };
    else if (v instanceof Date) out = { $date: v.toISOString() };
    else if (Array.isArray(v)) out = v.map((x, i) => encode(x, `${at}[${i}]`));
    else {
      const proto = Object.getPrototypeOf(v);
      if (proto !== Object.prototype && proto !== null)
        throw new Error(`${at} is a ${proto?.constructor?.name ?? 'class'} instance, which cannot be stored`);
      const o: { [k: string]: Json } = {};
      for (const [k, x] of Object.entries(v)) if (x !== undefined) o[k] = encode(x, `${at}.${k}`);
      out = Object.keys(o).some((k) => k.startsWith('$')) ? { $obj: o } : o;
    }
    return shared ? { $id: ids.get(v)!, $v: out } : out;
  };
  return Object.fromEntries(fields.map(([k, v]) => [k, encode(v, k)]));
}

function decodeValue(raw: Json, fileBytes: (hash: string) => Buffer | null): unknown {
  const refs = new Map<number, unknown>();
  const fail = (what: string): never => {
    throw new DataError(what);
  };
  const decode = (v: Json, register?: (x: unknown) => void): unknown => {
    if (v === null || typeof v !== 'object') {
      register?.(v);
      return v;
    }
    if (Array.isArray(v)) {
      const out: unknown[] = [];
      register?.(out);
      for (const x of v) out.push(decode(x));
      return out;
    }
    const keys = Object.keys(v);
    const tag = keys.length > 0 && keys[0].startsWith('$') ? keys[0] : null;
    if (tag === '$id') {
      const id = v.$id;
      if (typeof id !== 'number' || refs.has(id) || !('$v' in v)) fail('a shared record is malformed');
      return decode(v.$v, (x) => refs.set(id as number, x));
    }
    if (tag === '$ref') {
      if (typeof v.$ref !== 'number' || !refs.has(v.$ref)) fail('a reference points at nothing');
      return refs.get(v.$ref as number);
    }
    if (tag === '$file') {
      if (typeof v.$file !== 'string' || !/^[0-9a-f]{64}$/.test(v.$file)) fail('a stored file name is malformed');
      const bytes = fileBytes(v.$file as string);
      register?.(bytes);
      return bytes;
    }
    if (tag === '$date') {
      const d = new Date(String(v.$date));
      if (Number.isNaN(d.getTime())) fail('a date is malformed');
      register?.(d);
      return d;
    }
    if (tag === '$map') {
      if (!Array.isArray(v.$map)) fail('a map is malformed');
      const out = new Map();
      register?.(out);
      for (const entry of v.$map as Json[]) {
        if (!Array.isArray(entry) || entry.length !== 2) fail('a map entry is malformed');
        const [k, x] = entry as [Json, Json];
        out.set(decode(k), decode(x));
      }
      return out;
    }
    if (tag === '$set') {
      if (!Array.isArray(v.$set)) fail('a set is malformed');
      const out = new Set();
      register?.(out);
      for (const x of v.$set as Json[]) out.add(decode(x));
      return out;
    }
    if (tag === '$obj') return decodeObject(v.$obj, register);
    if (tag !== null) fail(`unknown tag ${tag}`);
    return decodeObject(v, register);
  };
  const decodeObject = (v: Json, register?: (x: unknown) => void) => {
    if (v === null || typeof v !== 'object' || Array.isArray(v)) fail('an object is malformed');
    const out: Record<string, unknown> = {};
    register?.(out);
    for (const [k, x] of Object.entries(v as Record<string, Json>)) {
      // Defined as own data properties, so a key such as __proto__ stays a plain key.
      Object.defineProperty(out, k, { value: decode(x), enumerable: true, writable: true, configurable: true });
    }
    return out;
  };
  return decode(raw);
}

/** Replaces the service address at the start of every text, so links to stored files follow a new port. */
function rebase(raw: Json, from: string, to: string): Json {
  if (from === to) return raw;
  const walk = (v: Json): Json => {
    if (typeof v === 'string') return v.startsWith(`${from}/`) ? to + v.slice(from.length) : v;
    if (Array.isArray(v)) return v.map(walk);
    if (v && typeof v === 'object') return Object.fromEntries(Object.entries(v).map(([k, x]) => [k, walk(x)]));
    return v;
  };
  return walk(raw);
}

// ---- files on disk

function fsyncDir(dir: string) {
  let fd: number | undefined;
  try {
    fd = fs.openSync(dir, 'r');
    fs.fsyncSync(fd);
  } catch {
    /* some file systems cannot sync a folder; the rename is still atomic */
  } finally {
    if (fd !== undefined) fs.closeSync(fd);
  }
}

/** Writes a file whole or not at all: a flushed temporary file renamed over the target. */
export function writeFileAtomic(file: string, data: string | Buffer) {
  const tmp = `${file}.${process.pid}.tmp`;
  const fd = fs.openSync(tmp, 'w', 0o600);
  try {
    fs.writeFileSync(fd, data);
    fs.fsyncSync(fd);
  } finally {
    fs.closeSync(fd);
  }
  try {
    fs.renameSync(tmp, file);
  } catch (e) {
    fs.rmSync(tmp, { force: true });
    throw e;
  }
  fsyncDir(path.dirname(file));
}

function processAlive(pid: number): boolean {
  if (pid === process.pid) return false;
  try {
    process.kill(pid, 0);
    return true;
  } catch (e) {
    return (e as NodeJS.ErrnoException).code === 'EPERM';
  }
}

const describe = (e: unknown) => (e instanceof Error ? e.message : String(e));

/** What a data folder held at start. */
export interface StoredState {
  tokenKey: Buffer | null;
  /** Fills the world from the file; throws DataError when the records do not fit. */
  loadInto(world: World, baseUrl: string): void;
}

export interface DataFolderOptions {
  /** Wait after a change before it is written; later changes in that time ride along. */
  saveDelayMs: number;
  log: (line: string) => void;
}

/** One data folder: reads it at start, then writes the state after changes and at shutdown. */
export class DataFolder {
  readonly stateFile: string;
  private readonly filesDir: string;
  private timer: NodeJS.Timeout | null = null;
  private dirty = false;
  /** Off when the state file could not be read nor kept aside: nothing may overwrite it. */
  private writable = true;
  private failing = false;
  private readonly hashes = new WeakMap<Buffer, string>();
  private snapshot: (() => { world: World; tokenKey: Buffer | null; baseUrl: string }) | null = null;

  constructor(
    readonly dir: string,
    private readonly opts: DataFolderOptions,
  ) {
    this.stateFile = path.join(dir, STATE_FILE);
    this.filesDir = path.join(dir, FILES_DIR);
  }

  /** Creates the folder when missing and reads the state in it; null when there is none yet or it was kept aside. */
  open(): StoredState | null {
    try {
      fs.mkdirSync(this.filesDir, { recursive: true, mode: 0o700 });
    } catch (e) {
      throw new Error(`the data folder ${this.dir} cannot be created: ${describe(e)}`, { cause: e });
    }
    // Temporary files of a write that was cut off (its process was killed) hold nothing needed.
    for (const folder of [this.dir, this.filesDir]) {
      for (const name of fs.readdirSync(folder)) {
        const writer = /\.(\d+)\.tmp$/.exec(name);
        if (writer && !processAlive(Number(writer[1]))) fs.rmSync(path.join(folder, name), { force: true });
      }
    }
    let text: string;
    try {
      text = fs.readFileSync(this.stateFile, 'utf8');
    } catch (e) {
      if ((e as NodeJS.ErrnoException).code === 'ENOENT') return null;
      this.keepAside(`it cannot be read (${describe(e)})`);
      return null;
    }
    let doc: { format?: unknown; version?: unknown; tokenKey?: unknown; baseUrl?: unknown; world?: unknown };
    try {
      doc = JSON.parse(text);
      if (!doc || typeof doc !== 'object') throw new DataError('it is not a JSON object');
      if (doc.format !== FORMAT) throw new DataError('it is not a devservice state file');
      if (doc.version !== VERSION) throw new DataError(`its version ${String(doc.version)} is not ${VERSION}`);
      if (!doc.world || typeof doc.world !== 'object' || Array.isArray(doc.world))
        throw new DataError('it holds no state');
      if (doc.tokenKey !== null && (typeof doc.tokenKey !== 'string' || doc.tokenKey === ''))
        throw new DataError('its token key is malformed');
    } catch (e) {
      this.keepAside(e instanceof SyntaxError ? `it is not valid JSON (${e.message})` : describe(e));
      return null;
    }
    const raw = doc.world as { [k: string]: Json };
    const storedBase = typeof doc.baseUrl === 'string' ? doc.baseUrl : '';
    return {
      tokenKey: typeof doc.tokenKey === 'string' ? Buffer.from(doc.tokenKey, 'base64') : null,
      loadInto: (world, baseUrl) => {
        try {
          this.fill(world, storedBase ? (rebase(raw, storedBase, baseUrl) as typeof raw) : raw);
        } catch (e) {
          this.keepAside(describe(e));
          throw e;
        }
      },
    };
  }

  private fill(world: World, raw: { [k: string]: Json }) {
    const fresh = new World() as unknown as Record<string, unknown>;
    const loaded: Record<string, unknown> = {};
    for (const [key, value] of Object.entries(raw)) {
      if (!(key in fresh) || TRANSIENT.has(key)) continue;
      const v = decodeValue(value, (hash) => this.readFile(hash));
      const expected = fresh[key];
      const kind = (x: unknown) =>
        x instanceof Map ? 'map' : x instanceof Set ? 'set' : x === undefined || x === null ? 'none' : typeof x;
      if (kind(expected) !== 'none' && kind(v) !== kind(expected))
        throw new DataError(`${key} is a ${kind(v)}, not a ${kind(expected)}`);
      loaded[key] = v;
    }
    const messages = (loaded.messages ?? new Map()) as World['messages'];
    for (const [roomId, list] of messages) {
      if (!Array.isArray(list)) throw new DataError(`the messages of ${roomId} are not a list`);
    }
    Object.assign(world, loaded);
    world.messageIndex = new Map();
    for (const list of world.messages.values()) for (const m of list) world.messageIndex.set(m.id, m);
    world.voice = new Map();
  }

  private readFile(hash: string): Buffer | null {
    try {
      const bytes = fs.readFileSync(path.join(this.filesDir, hash));
      if (createHash('sha256').update(bytes).digest('hex') === hash) return bytes;
      this.opts.log(`[devservice] the stored file ${hash} is damaged; its object answers 404`);
    } catch {
      this.opts.log(`[devservice] the stored file ${hash} is missing; its object answers 404`);
    }
    return null;
  }

  /** Moves an unusable state file out of the way (never overwriting it) and says so. */
  private keepAside(reason: string) {
    const aside = `${this.stateFile}.unreadable-${new Date().toISOString().replace(/[:.]/g, '-')}`;
    try {
      fs.renameSync(this.stateFile, aside);
      this.opts.log(
        `[devservice] the data file ${this.stateFile} is unusable: ${reason}. It was kept as ${aside}; starting from the seed.`,
      );
    } catch (e) {
      this.writable = false;
      this.opts.log(
        `[devservice] the data file ${this.stateFile} is unusable: ${reason}, and it cannot be moved aside (${describe(e)}). ` +
          'Starting from the seed; changes made in this run are not saved. Move or delete the file to save again.',
      );
    }
  }

  /** Starts saving: `snapshot` gives what to write. */
  attach(snapshot: () => { world: World; tokenKey: Buffer | null; baseUrl: string }) {
    this.snapshot = snapshot;
  }

  /** Something changed: write it soon. */
  changed() {
    this.dirty = true;
    if (this.timer || !this.writable) return;
    this.timer = setTimeout(() => {
      this.timer = null;
      this.save();
    }, this.opts.saveDelayMs);
    this.timer.unref();
  }

  /** Writes any pending change now. */
  flush() {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    if (this.dirty) this.save();
  }

  /** At shutdown: writes what is pending and stops saving. */
  close() {
    this.flush();
    this.writable = false;
  }

  /** Writes the whole state now. Failures are reported and retried with the next change. */
  save() {
    if (!this.writable || !this.snapshot) return;
    this.dirty = false;
    try {
      const { world, tokenKey, baseUrl } = this.snapshot();
      const used = new Set<string>();
      const encoded = encodeWorld(world, (bytes) => {
        let hash = this.hashes.get(bytes);
        if (!hash) this.hashes.set(bytes, (hash = createHash('sha256').update(bytes).digest('hex')));
        const file = path.join(this.filesDir, hash);
        if (!used.has(hash) && !fs.existsSync(file)) writeFileAtomic(file, bytes);
        used.add(hash);
        return hash;
      });
      const doc = {
        format: FORMAT,
        version: VERSION,
        savedAt: new Date().toISOString(),
        baseUrl,
        tokenKey: tokenKey?.toString('base64') ?? null,
        world: encoded,
      };
      writeFileAtomic(this.stateFile, JSON.stringify(doc));
      // Files no record names any more go.
      for (const name of fs.readdirSync(this.filesDir))
        if (!used.has(name) && !name.endsWith('.tmp')) fs.rmSync(path.join(this.filesDir, name), { force: true });
      if (this.failing) this.opts.log(`[devservice] saved ${this.stateFile} again`);
      this.failing = false;
    } catch (e) {
      this.dirty = true;
      if (!this.failing)
        this.opts.log(
          `[devservice] could not save ${this.stateFile}: ${describe(e)}; trying again with the next change`,
        );
      this.failing = true;
    }
  }
}
