// Sending a file to the storage service with a presigned form post. Inside the desktop host the
// bytes go through the host's `upload_presigned_post`; in a plain browser the form is posted with
// fetch. Every caller (attachments, emoji, stickers, sounds, icons, avatars) uploads through here.
import type { UploadSession } from '../api/types';
import { invokeHost, isDesktopHost } from '../host';

/** The storage service could not be reached (also every failure inside the host). */
export const UPLOAD_UNREACHABLE = 'Dosya depolama servisine güvenli bağlantı kurulamadı.';
export const UPLOAD_NOT_READY = 'Dosya depolama alanı hazır değil.';
export const UPLOAD_TOO_LARGE = 'Dosya boyutu izin verilen sınırı aşıyor.';

/** The message of a refused upload, by status, as the host words it. */
export function uploadStatusMessage(status: number): string {
  if (status === 404) return UPLOAD_NOT_READY;
  if (status === 413) return UPLOAD_TOO_LARGE;
  return `Dosya yüklenemedi (${status}).`;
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
    throw new Error('Dosya okunamadı.');
  }
}

/** Stores the file at the description's address; rejects with an Error whose message is shown. */
export async function uploadPresigned(description: UploadDescription, file: UploadFile): Promise<void> {
  if (isDesktopHost()) {
    const bytes = new Uint8Array(await readBytes(file));
    try {
      await invokeHost('upload_presigned_post', {
        url: description.uploadUrl,
        fields: description.fields,
        fileName: file.name,
        fileBytes: Array.from(bytes),
      });
    } catch {
      throw new Error(UPLOAD_UNREACHABLE);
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
    throw new Error(UPLOAD_UNREACHABLE);
  }
  if (!answer.ok) throw new Error(uploadStatusMessage(answer.status));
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
export async function uploadWithSession(createSession: () => Promise<UploadSession>, file: UploadFile): Promise<UploadedObject> {
  const session = await createSession();
  await uploadPresigned(session, file);
  return { objectKey: session.objectKey, publicUrl: session.publicUrl ?? null };
}
