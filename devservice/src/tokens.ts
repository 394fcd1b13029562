// Access tokens (HS256 JWT), refresh tokens and password hashes.
import { createHmac, randomBytes, scryptSync, timingSafeEqual, createHash } from 'node:crypto';

const b64url = (buf: Buffer | string) => Buffer.from(buf).toString('base64url');

export interface AccessClaims {
  sub: string;
  sid: string;
  gen: number;
  iat: number;
  exp: number;
  jti: string;
}

export class TokenSigner {
  private readonly key: Buffer;

  constructor(key?: string | Buffer) {
    // A key from the setting or the data folder, or a fresh random key: never a constant.
    this.key =
      typeof key === 'string' && key.length > 0
        ? Buffer.from(key, 'utf8')
        : Buffer.isBuffer(key) && key.length > 0
          ? Buffer.from(key)
          : randomBytes(32);
  }

  /** The key's bytes, for keeping it in the data folder. */
  keyBytes(): Buffer {
    return Buffer.from(this.key);
  }

  sign(payload: Record<string, unknown>): string {
    const header = b64url(JSON.stringify({ alg: 'HS256', typ: 'JWT' }));
    const body = b64url(JSON.stringify(payload));
    const sig = createHmac('sha256', this.key).update(`${header}.${body}`).digest('base64url');
    return `${header}.${body}.${sig}`;
  }

  /** The payload of a well-formed token with a valid signature, or null. Expiry is checked by the caller. */
  verify(token: string): Record<string, unknown> | null {
    const parts = token.split('.');
    if (parts.length !== 3) return null;
    const [header, body, sig] = parts;
    const expected = createHmac('sha256', this.key).update(`${header}.${body}`).digest();
    let given: Buffer;
    try {
      given = Buffer.from(sig, 'base64url');
    } catch {
      return null;
    }
    if (given.length !== expected.length || !timingSafeEqual(given, expected)) return null;
    try {
      const h = JSON.parse(Buffer.from(header, 'base64url').toString('utf8'));
      if (h?.alg !== 'HS256') return null;
      const p = JSON.parse(Buffer.from(body, 'base64url').toString('utf8'));
      return p && typeof p === 'object' ? p : null;
    } catch {
      return null;
    }
  }

  signAccess(claims: Omit<AccessClaims, 'iat' | 'exp' | 'jti'>, lifetimeSeconds: number): string {
    const now = Math.floor(Date.now() / 1000);
    return this.sign({ ...claims, iat: now, exp: now + lifetimeSeconds, jti: randomBytes(8).toString('hex') });
  }

  verifyAccess(token: string): AccessClaims | null {
    const p = this.verify(token);
    if (!p) return null;
    if (
      typeof p.sub !== 'string' ||
      typeof p.sid !== 'string' ||
      typeof p.exp !== 'number' ||
      typeof p.gen !== 'number'
    ) {
      return null;
    }
    if (p.exp <= Date.now() / 1000) return null;
    return p as unknown as AccessClaims;
  }
}

export const newOpaqueToken = () => randomBytes(32).toString('base64url');

/** Stored form of a refresh token: only its hash is kept. */
export const hashToken = (token: string) => createHash('sha256').update(token).digest('hex');

export function hashPassword(password: string): string {
  const salt = randomBytes(16);
  const hash = scryptSync(password, salt, 32);
  return `scrypt$${salt.toString('hex')}$${hash.toString('hex')}`;
}

export function verifyPassword(password: string, stored: string): boolean {
  const [scheme, saltHex, hashHex] = stored.split('$');
  if (scheme !== 'scrypt' || !saltHex || !hashHex) return false;
  const expected = Buffer.from(hashHex, 'hex');
  const actual = scryptSync(password, Buffer.from(saltHex, 'hex'), expected.length);
  return timingSafeEqual(actual, expected);
}
