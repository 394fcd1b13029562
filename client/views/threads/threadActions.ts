// What the thread views ask of the service: the open threads of a channel, a new thread from a
// message, and the panel's archive, lock and delete actions. Each answer goes to the thread store.
import { threadApi, THREAD_PAGE_SIZE } from '../../api';
import { translate } from '../../i18n';
// Importing the thread, forum and stage hub events registers them for every hub connection.
import '../../realtime/threadEvents';
import { describeApiError } from '../../session/describeApiError';
import { useThreadStore, type ThreadItem } from '../../stores/threadStore';
import { error as errorToast } from '../../stores/toastStore';

export const THREAD_NAME_LIMIT = 100;
export const AUTO_ARCHIVE_CHOICES = [60, 1440, 4320, 10080] as const;
export type AutoArchiveMinutes = (typeof AUTO_ARCHIVE_CHOICES)[number];
export const DEFAULT_AUTO_ARCHIVE: AutoArchiveMinutes = 4320;

/**
 * Clears the open thread and loads the channel's open threads into the store. An answer that
 * arrives after another channel started loading is dropped.
 */
export async function loadChannelThreads(channelId: string): Promise<void> {
  const store = useThreadStore.getState();
  store.setActiveThread(null);
  store.setLoadingChannel(channelId);
  try {
    const threads = await threadApi.list(channelId, { archived: false, limit: THREAD_PAGE_SIZE });
    if (useThreadStore.getState().loadingChannelId === channelId)
      useThreadStore.getState().setThreads(channelId, threads as ThreadItem[]);
  } catch (failure) {
    if (useThreadStore.getState().loadingChannelId === channelId)
      errorToast(describeApiError(failure, 'threads.error.loadFailed'));
  } finally {
    if (useThreadStore.getState().loadingChannelId === channelId) useThreadStore.getState().setLoadingChannel(null);
  }
}

/** The name a new thread starts with: the trimmed message text, cut to the name limit. */
export function suggestedThreadName(text: string): string {
  return text.trim().slice(0, THREAD_NAME_LIMIT);
}

/** Starts a thread on a message; the new thread is stored and opened. Rejects on failure. */
export async function startThread(
  channelId: string,
  rootMessageId: string | null,
  name: string,
  autoArchiveMinutes: number,
): Promise<ThreadItem> {
  const trimmed = name.trim();
  if (trimmed === '') throw new Error(translate('threads.error.createFailed'));
  const thread = (await threadApi.create(channelId, {
    name: trimmed.slice(0, THREAD_NAME_LIMIT),
    rootMessageId,
    autoArchiveMinutes,
  })) as ThreadItem;
  useThreadStore.getState().upsertThread(thread);
  useThreadStore.getState().setActiveThread(thread.id);
  return thread;
}

export type ThreadAction = 'archive' | 'unarchive' | 'lock' | 'unlock' | 'delete';

const FALLBACK: Record<ThreadAction, string> = {
  archive: 'threads.error.archiveFailed',
  unarchive: 'threads.error.archiveFailed',
  lock: 'threads.error.lockFailed',
  unlock: 'threads.error.lockFailed',
  delete: 'threads.error.deleteFailed',
};

/**
 * Runs one action of the thread panel. The record the service answers with replaces the stored
 * one (an archived thread leaves its channel's list); a deleted thread is removed and the panel
 * closes. Returns the new record (null after a delete), or undefined after a failure, which is
 * shown as a toast.
 */
export async function runThreadAction(
  thread: ThreadItem,
  action: ThreadAction,
): Promise<ThreadItem | null | undefined> {
  try {
    if (action === 'delete') {
      await threadApi.delete(thread.id);
      useThreadStore.getState().removeThread(thread.parentChannelId, thread.id);
      useThreadStore.getState().setActiveThread(null);
      return null;
    }
    const answer = (
      action === 'archive'
        ? await threadApi.archive(thread.id)
        : action === 'unarchive'
          ? await threadApi.unarchive(thread.id)
          : await threadApi.update(thread.id, { isLocked: action === 'lock' })
    ) as ThreadItem;
    useThreadStore.getState().upsertThread(answer);
    return answer;
  } catch (failure) {
    errorToast(describeApiError(failure, FALLBACK[action]));
    return undefined;
  }
}
