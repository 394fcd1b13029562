// Uploading a message's pending files one after another before the message is sent.
import { messageApi } from '../../api/messages';
import { describeUploadFailure, uploadWithSession } from '../../transfers';
import { useDraftStore, type PendingAttachment } from '../../stores/draftStore';

export interface UploadOutcome {
  ok: boolean;
  attachments: { objectKey: string; fileName: string }[];
}

/**
 * Uploads every attachment of `key` that has no object key yet, in list order. The first failure
 * marks that file `error` and stops; files already uploaded keep their keys for the next try.
 */
export async function uploadPendingAttachments(channelId: string, key: string): Promise<UploadOutcome> {
  const store = useDraftStore.getState;
  const list: PendingAttachment[] = store().attachments[key] ?? [];
  const sent: { objectKey: string; fileName: string }[] = [];
  for (const item of list) {
    if (item.objectKey) {
      sent.push({ objectKey: item.objectKey, fileName: item.file.name });
      continue;
    }
    store().patchAttachment(key, item.id, { status: 'uploading', error: null });
    try {
      const uploaded = await uploadWithSession(
        () =>
          messageApi.createAttachmentUploadSession(channelId, {
            fileName: item.file.name,
            contentType: item.file.type || null,
            size: item.file.size,
          }),
        item.file,
      );
      store().patchAttachment(key, item.id, {
        status: 'uploaded',
        objectKey: uploaded.objectKey,
        publicUrl: uploaded.publicUrl,
        error: null,
      });
      sent.push({ objectKey: uploaded.objectKey, fileName: item.file.name });
    } catch (failure) {
      // A refused upload session reads as the service's error; a failed transfer as its own reason.
      const text = describeUploadFailure(failure, 'chat.uploadFailed');
      store().patchAttachment(key, item.id, { status: 'error', error: text });
      return { ok: false, attachments: sent };
    }
  }
  return { ok: true, attachments: sent };
}
