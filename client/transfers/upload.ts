// Sending a file to the storage service with a presigned form post. Inside the desktop host the
// bytes go through the host's `upload_presigned_post`; in a plain browser the form is posted with
// fetch. Every caller (attachments, emoji, stickers, sounds, icons, avatars) uploads through here.
import type { UploadSession } from '../api/types';
import { invokeHost, isDesktopHost } from '../host';
import type { HostTextKey } from '../host/types';
import { t } from '../i18n';
import { describeApiError } from '../session/describeApiError';
import { hostTextKey, matchHostText } from '../i18n/hostTexts';

/** The host's messages of an upload, which the user is shown (in the interface language). */
const UPLOAD_TEXTS: readonly HostTextKey[] = [
  'upload.unreachable',
  'upload.notReady',
  'upload.tooLarge',
  'upload.failedStatus',
  'upload.invalidUrl',
  'upload.onlyHttp',
  'upload.badContentType',
  'transfer.clientFailed',
];

/**
 * A failed upload. `message` is the reason in the interface language, for the user; `hostReason`
 * keeps the host's own words when the host refused it (also when they are not for the user, such
 * as a rejected argument, and the message is then the storage connection text).
 */
export class UploadError extends Error {
  constructor(
    message: string,
    readonly hostReason: string | null = null,
  ) {
    super(message);
    this.name = 'UploadError';
  }
}

/** The message of a refused upload, by status, in the interface language (the host's wording). */
export function uploadStatusMessage(status: number): string {
  if (status === 404) return t(hostTextKey('upload.notReady'));
  if (status === 413) return t(hostTextKey('upload.tooLarge'));
  return t(hostTextKey('upload.failedStatus'), { status });
}

/** A host rejection as an UploadError: its reason when it is one of the host's upload texts. */
function fromHost(reason: unknown): UploadError {
  const text = typeof reason === 'string' ? reason : String(reason);
  const known = matchHostText(text, UPLOAD_TEXTS);
  if (!known) console.warn('[app] the host refused the upload:', text);
  return new UploadError(known ? t(hostTextKey(known.key), known.params) : t(hostTextKey('upload.unreachable')), text);
}

/** The sentence for a failure of an upload flow: an upload's own reason, else the service's error. */
export function describeUploadFailure(failure: unknown, fallbackKey: string): string {
  return failure instanceof UploadError ? failure.message : describeApiError(failure, fallbackKey);
}

export interface UploadDescription {
  uploadUrl: string;
  fields: Record<string, string>;
}

/** A file as the uploader needs it: its name and its bytes (a browser `File` fits). */
export interface UploadFile {
  name: string;
  arrayBuffer(): Promise<ArrayBuffer>;
}

async function readBytes(file: UploadFile): Promise<ArrayBuffer> {
  try {
    return await file.arrayBuffer();
  } catch {
    throw new UploadError(t('errors.upload.fileUnreadable'));
  }
}

/** Standard Base64 of the bytes: how a file's bytes travel to the host (a third larger than the file). */
export function toBase64(bytes: Uint8Array): string {
  const CHUNK = 0x8000;
  const parts: string[] = [];
  for (let i = 0; i < bytes.length; i += CHUNK) parts.push(String.fromCharCode(...bytes.subarray(i, i + CHUNK)));
  return btoa(parts.join(''));
}

/** Stores the file at the description's address; rejects with an UploadError whose message is shown. */
export async function uploadPresigned(description: UploadDescription, file: UploadFile): Promise<void> {
  if (isDesktopHost()) {
    const bytes = new Uint8Array(await readBytes(file));
    try {
      await invokeHost('upload_presigned_post', {
        url: description.uploadUrl,
        fields: description.fields,
        fileName: file.name,
        fileBytes: toBase64(bytes),
      });
    } catch (reason) {
      throw fromHost(reason);
    }
    return;
  }
  const form = new FormData();
  for (const [name, value] of Object.entries(description.fields)) form.append(name, value);
  const blob = file instanceof Blob ? file : new Blob([await readBytes(file)]);
  form.append('file', blob, file.name);
  let answer: Response;
  try {
    answer = await fetch(description.uploadUrl, { method: 'POST', body: form });
  } catch {
    throw new UploadError(t(hostTextKey('upload.unreachable')));
  }
  if (!answer.ok) throw new UploadError(uploadStatusMessage(answer.status));
}

export interface UploadedObject {
  objectKey: string;
  publicUrl: string | null;
}

/**
 * The whole upload-session pattern: asks `createSession` (the caller's upload-session endpoint) for
 * a description, stores the file there, and resolves with the object key to report back.
 * A refused session rejects with the service's error as it came (callers describe it).
 */
export async function uploadWithSession(
  createSession: () => Promise<UploadSession>,
  file: UploadFile,
): Promise<UploadedObject> {
  const session = await createSession();
  await uploadPresigned(session, file);
  return { objectKey: session.objectKey, publicUrl: session.publicUrl ?? null };
}
