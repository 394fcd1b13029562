// What the user is writing, per channel or thread: the draft text (with mention tokens) and the
// files waiting to be sent. Drafts stay when the user switches channels; pending files are
// dropped (and their local previews released) when the composer leaves the channel.
import { create } from 'zustand';
import { translate } from '../i18n/translate';
import { registerSignOutReset } from './authStore';
import { error as errorToast } from './toastStore';

export const MAX_ATTACHMENTS = 5;
export const MAX_ATTACHMENT_BYTES = 26_214_400;

export type AttachmentStatus = 'pending' | 'uploading' | 'uploaded' | 'error';

export interface PendingAttachment {
  id: string;
  file: File;
  /** A local object address for images; released when the attachment goes away. */
  previewUrl: string | null;
  objectKey: string | null;
  publicUrl: string | null;
  status: AttachmentStatus;
  error: string | null;
}

export type AttachmentPatch = Partial<Pick<PendingAttachment, 'objectKey' | 'publicUrl' | 'status' | 'error'>>;

export interface DraftFields {
  drafts: Record<string, string>;
  attachments: Record<string, PendingAttachment[]>;
  /** Slow mode: the time (ms since the epoch) before which the channel takes no new message from the user. */
  slowmodeUntil: Record<string, number>;
}

export interface DraftActions {
  setDraft(key: string, content: string): void;
  clearDraft(key: string): void;
  /** Appends the acceptable files; answers how many were added and how many refused. */
  addFiles(key: string, files: readonly File[]): { added: number; rejected: number };
  removeAttachment(key: string, id: string): void;
  patchAttachment(key: string, id: string, patch: AttachmentPatch): void;
  clearAttachments(key: string): void;
  setSlowmodeUntil(key: string, until: number): void;
  reset(): void;
}

export type DraftState = DraftFields & DraftActions;

/** Which files may join a list already holding `existing`: named, 1 byte to 25 MB, five in all. */
export function acceptFiles(existing: number, files: readonly File[]): { accepted: File[]; rejected: number } {
  const accepted: File[] = [];
  let rejected = 0;
  for (const file of files) {
    const ok =
      file.name.trim() !== '' &&
      file.size > 0 &&
      file.size <= MAX_ATTACHMENT_BYTES &&
      existing + accepted.length < MAX_ATTACHMENTS;
    if (ok) accepted.push(file);
    else rejected++;
  }
  return { accepted, rejected };
}

export function rejectedFilesMessage(count: number): string {
  return translate('chat.filesRejected', { count });
}

function newId(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  return `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
}

function previewFor(file: File): string | null {
  if (!file.type.startsWith('image/') || typeof URL.createObjectURL !== 'function') return null;
  try {
    return URL.createObjectURL(file);
  } catch {
    return null;
  }
}

function release(list: readonly PendingAttachment[] | undefined): void {
  for (const item of list ?? []) if (item.previewUrl) URL.revokeObjectURL(item.previewUrl);
}

function initialFields(): DraftFields {
  return { drafts: {}, attachments: {}, slowmodeUntil: {} };
}

export const useDraftStore = create<DraftState>()((set, get) => ({
  ...initialFields(),

  setDraft: (key, content) =>
    set((s) => {
      if ((s.drafts[key] ?? '') === content) return s;
      if (content === '') {
        const { [key]: _dropped, ...rest } = s.drafts;
        return { drafts: rest };
      }
      return { drafts: { ...s.drafts, [key]: content } };
    }),

  clearDraft: (key) => get().setDraft(key, ''),

  addFiles: (key, files) => {
    const current = get().attachments[key] ?? [];
    const { accepted, rejected } = acceptFiles(current.length, files);
    if (accepted.length > 0) {
      const added: PendingAttachment[] = accepted.map((file) => ({
        id: newId(),
        file,
        previewUrl: previewFor(file),
        objectKey: null,
        publicUrl: null,
        status: 'pending',
        error: null,
      }));
      set((s) => ({ attachments: { ...s.attachments, [key]: [...(s.attachments[key] ?? []), ...added] } }));
    }
    return { added: accepted.length, rejected };
  },

  removeAttachment: (key, id) =>
    set((s) => {
      const list = s.attachments[key];
      const gone = list?.find((a) => a.id === id);
      if (!list || !gone) return s;
      release([gone]);
      return { attachments: { ...s.attachments, [key]: list.filter((a) => a.id !== id) } };
    }),

  patchAttachment: (key, id, patch) =>
    set((s) => {
      const list = s.attachments[key];
      const index = list?.findIndex((a) => a.id === id) ?? -1;
      if (!list || index === -1) return s;
      const current = list[index]!;
      const changed = (Object.keys(patch) as (keyof AttachmentPatch)[]).some(
        (field) => current[field] !== patch[field],
      );
      if (!changed) return s;
      const next = list.slice();
      next[index] = { ...current, ...patch };
      return { attachments: { ...s.attachments, [key]: next } };
    }),

  clearAttachments: (key) =>
    set((s) => {
      const list = s.attachments[key];
      if (!list) return s;
      release(list);
      const { [key]: _dropped, ...rest } = s.attachments;
      return { attachments: rest };
    }),

  setSlowmodeUntil: (key, until) =>
    set((s) => (s.slowmodeUntil[key] === until ? s : { slowmodeUntil: { ...s.slowmodeUntil, [key]: until } })),

  reset: () => {
    for (const list of Object.values(get().attachments)) release(list);
    set(initialFields());
  },
}));

registerSignOutReset('draft', () => useDraftStore.getState().reset());

/**
 * Adds files to a channel's (or thread's) pending attachments, as the file dialog, paste and a drop
 * on the channel view do; refused files are reported in one error toast.
 */
export function addComposerFiles(key: string, files: readonly File[]): number {
  const { added, rejected } = useDraftStore.getState().addFiles(key, files);
  if (rejected > 0) errorToast(rejectedFilesMessage(rejected));
  return added;
}
