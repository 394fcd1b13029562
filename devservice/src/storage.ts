// Fake storage behind the upload-session pattern: a form-post upload address and public object addresses.
import type { FastifyInstance } from 'fastify';
import { randomBytes } from 'node:crypto';
import type { Context } from './context.js';
import { ApiError, badRequest, tooMany } from './errors.js';
import type { Upload } from './model.js';

const MIME_BY_EXT: Record<string, string> = {
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  png: 'image/png',
  webp: 'image/webp',
  gif: 'image/gif',
  pdf: 'application/pdf',
  txt: 'text/plain',
  mp3: 'audio/mpeg',
  ogg: 'audio/ogg',
  wav: 'audio/wav',
};

// eslint-disable-next-line no-control-regex -- control characters are what file names lose here
const SEPARATORS_AND_CONTROLS = /[\\/\u0000-\u001f\u007f]+/g;

/** A file name safe inside an object key: no separators, no control characters, no leading dots. */
export function cleanFileName(name: string): string {
  const cleaned = name
    .replace(SEPARATORS_AND_CONTROLS, '_')
    .replace(/\.{2,}/g, '.')
    .replace(/^\.+/, '')
    .trim()
    .slice(0, 120);
  return cleaned || 'file';
}

export interface UploadRules {
  purpose: string;
  scopeId: string | null;
  maxSize: number;
  /** Allowed MIME type prefixes; empty allows any. */
  types: string[];
  invalidCode: string;
}

export function createUploadSession(
  ctx: Context,
  userId: string,
  body: { fileName: string; contentType: string; size: number },
  rules: UploadRules,
) {
  const fileName = cleanFileName(body.fileName);
  if (body.fileName.trim() === '' || (fileName === 'file' && body.fileName.trim() !== 'file')) {
    throw badRequest('messages.attachment_file_name_invalid', 'The file name is not valid.');
  }
  if (body.size <= 0) throw badRequest(rules.invalidCode, 'The file is empty.');
  if (body.size > rules.maxSize)
    throw new ApiError(413, rules.invalidCode, `The file is larger than ${rules.maxSize} bytes.`, {
      maxSize: rules.maxSize,
    });
  const contentType = body.contentType.toLowerCase();
  if (!/^[a-z0-9.+-]+\/[a-z0-9.+-]+$/.test(contentType))
    throw badRequest(rules.invalidCode, 'The content type is not valid.');
  if (rules.types.length && !rules.types.some((t) => contentType.startsWith(t))) {
    throw badRequest(rules.invalidCode, `Files of type ${contentType} are not accepted here.`);
  }
  const recent = [...ctx.world.uploads.values()].filter(
    (u) => u.ownerId === userId && u.expiresAt > Date.now() && !u.bytes,
  ).length;
  if (recent >= 50) throw tooMany('messages.attachment_rate_limited', 'Too many uploads at once.', 30);
  const objectKey = `${rules.purpose}/${rules.scopeId ?? userId}/${randomBytes(12).toString('hex')}/${fileName}`;
  const expiresAt = Date.now() + 15 * 60_000;
  const policy = ctx.signer.sign({
    key: objectKey,
    maxSize: body.size,
    contentType,
    exp: Math.floor(expiresAt / 1000),
  });
  const upload: Upload = {
    objectKey,
    ownerId: userId,
    purpose: rules.purpose,
    scopeId: rules.scopeId,
    fileName,
    contentType,
    declaredSize: body.size,
    maxSize: body.size,
    policy,
    expiresAt,
    bytes: null,
    forcedStatus: null,
  };
  ctx.world.uploads.set(objectKey, upload);
  return {
    uploadUrl: `${ctx.baseUrl}/storage/upload`,
    fields: { key: objectKey, 'Content-Type': contentType, policy },
    objectKey,
    publicUrl: publicUrl(ctx, objectKey),
  };
}

export const publicUrl = (ctx: Context, objectKey: string) =>
  `${ctx.baseUrl}/storage/objects/${objectKey.split('/').map(encodeURIComponent).join('/')}`;

/** The finished upload behind an object key, when it belongs to this user and purpose. */
export function finishedUpload(
  ctx: Context,
  userId: string,
  objectKey: string,
  purpose: string,
  scopeId: string | null,
  invalidCode: string,
): Upload {
  const u = ctx.world.uploads.get(objectKey);
  if (!u || u.ownerId !== userId || u.purpose !== purpose || (scopeId !== null && u.scopeId !== scopeId) || !u.bytes) {
    throw badRequest(invalidCode, 'The upload was not found or is not finished.');
  }
  return u;
}

export { MIME_BY_EXT };

interface Part {
  name: string;
  filename: string | null;
  contentType: string | null;
  data: Buffer;
}

/** Splits a multipart/form-data body into its parts. */
export function parseMultipart(body: Buffer, boundary: string): Part[] | null {
  const delimiter = Buffer.from(`--${boundary}`);
  const parts: Part[] = [];
  let pos = body.indexOf(delimiter);
  if (pos < 0) return null;
  for (;;) {
    pos += delimiter.length;
    if (body.subarray(pos, pos + 2).toString() === '--') return parts;
    if (body.subarray(pos, pos + 2).toString() !== '\r\n') return null;
    pos += 2;
    const headerEnd = body.indexOf('\r\n\r\n', pos);
    if (headerEnd < 0) return null;
    const headers = body.subarray(pos, headerEnd).toString('utf8').split('\r\n');
    const next = body.indexOf(Buffer.from(`\r\n--${boundary}`), headerEnd + 4);
    if (next < 0) return null;
    const data = body.subarray(headerEnd + 4, next);
    let name = '';
    let filename: string | null = null;
    let contentType: string | null = null;
    for (const h of headers) {
      const [k, ...rest] = h.split(':');
      const v = rest.join(':').trim();
      if (k.toLowerCase() === 'content-disposition') {
        name = /\bname="([^"]*)"/.exec(v)?.[1] ?? '';
        const fn = /\bfilename="([^"]*)"/.exec(v);
        filename = fn ? fn[1] : null;
      } else if (k.toLowerCase() === 'content-type') contentType = v;
    }
    parts.push({ name, filename, contentType, data });
    pos = next + 2;
  }
}

const storageError = (status: number, code: string, message: string) => new ApiError(status, code, message);

export function registerStorage(app: FastifyInstance, ctx: Context) {
  app.addContentTypeParser(
    'multipart/form-data',
    { parseAs: 'buffer', bodyLimit: ctx.opts.maxUploadBytes + 64 * 1024 },
    (_req, body, done) => done(null, body),
  );

  app.post('/storage/upload', { config: { public: true } }, async (req, reply) => {
    const ct = String(req.headers['content-type'] ?? '');
    const boundary = /boundary=(?:"([^"]+)"|([^;]+))/i.exec(ct);
    if (!ct.startsWith('multipart/form-data') || !boundary || !Buffer.isBuffer(req.body)) {
      throw storageError(400, 'storage.form_invalid', 'The upload must be a multipart form post.');
    }
    const parts = parseMultipart(req.body, (boundary[1] ?? boundary[2]).trim());
    if (!parts || parts.length === 0)
      throw storageError(400, 'storage.form_invalid', 'The multipart body could not be read.');
    const file = parts[parts.length - 1];
    if (file.filename === null || file.name !== 'file')
      throw storageError(400, 'storage.file_missing', 'The file must be the last part of the form, named file.');
    const fields = new Map(parts.slice(0, -1).map((p) => [p.name, p.data.toString('utf8')]));
    const key = fields.get('key');
    const policy = fields.get('policy');
    const upload = key ? ctx.world.uploads.get(key) : undefined;
    if (upload?.forcedStatus)
      throw storageError(
        upload.forcedStatus,
        upload.forcedStatus === 404 ? 'storage.not_found' : 'storage.entity_too_large',
        'Refused by the storage test control.',
      );
    const claims = policy ? ctx.signer.verify(policy) : null;
    if (!upload || !claims || claims.key !== key || upload.policy !== policy)
      throw storageError(403, 'storage.signature_invalid', 'The upload fields are not valid for this object.');
    if (typeof claims.exp !== 'number' || claims.exp * 1000 < Date.now())
      throw storageError(403, 'storage.policy_expired', 'The upload session has expired.');
    if (fields.get('Content-Type') !== upload.contentType)
      throw storageError(403, 'storage.signature_invalid', 'The content type does not match the upload session.');
    if (file.data.length > upload.maxSize || file.data.length > ctx.opts.maxUploadBytes)
      throw storageError(413, 'storage.entity_too_large', 'The file is larger than the upload session allows.');
    if (upload.bytes) throw storageError(409, 'storage.already_uploaded', 'This object has already been uploaded.');
    upload.bytes = Buffer.from(file.data);
    return reply.code(204).send();
  });

  app.get('/storage/objects/*', { config: { public: true } }, async (req, reply) => {
    // The router has already decoded the path once; the key is that text.
    const key = (req.params as { '*': string })['*'];
    const upload = ctx.world.uploads.get(key);
    if (!upload || !upload.bytes || upload.forcedStatus === 404)
      throw storageError(404, 'storage.not_found', 'No such object.');
    reply.header('Content-Type', upload.contentType);
    reply.header('Cache-Control', 'private, max-age=60');
    reply.header('X-Content-Type-Options', 'nosniff');
    reply.header(
      'Content-Disposition',
      `${upload.contentType.startsWith('image/') ? 'inline' : 'attachment'}; filename="${upload.fileName.replace(/["\\]/g, '_')}"`,
    );
    return reply.send(upload.bytes);
  });
}
