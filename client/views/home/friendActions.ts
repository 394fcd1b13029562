// The friends panel's actions: send, accept, reject and withdraw requests, remove friends, block
// and unblock. Each runs at most once per person at a time, reloads the friends overview and the
// user search afterwards (the answer may have changed what both show), and reports with a toast.
import { create } from 'zustand';
import { friendsApi } from '../../api';
import { t } from '../../i18n';
import { describeApiError } from '../../session/describeApiError';
import { loadFriendsOverview, refreshUserSearch, useFriendsStore } from '../../stores/friendsStore';
import { toast } from '../../stores/toastStore';
import { openDirectMessage, updateBlockedUser, type DirectPerson } from '../shell/navigation';

export type FriendActionKind = 'send' | 'accept' | 'reject' | 'cancel' | 'remove' | 'block' | 'unblock';

interface BusyState {
  /** The action running for each person, by user id. */
  busy: Record<string, FriendActionKind>;
}

export const useFriendActionBusy = create<BusyState>()(() => ({ busy: {} }));

function setBusy(userId: string, kind: FriendActionKind | null): void {
  useFriendActionBusy.setState((state) => {
    const busy = { ...state.busy };
    if (kind === null) delete busy[userId];
    else busy[userId] = kind;
    return { busy };
  });
}

async function refreshAfterAction(): Promise<void> {
  await Promise.all([loadFriendsOverview(), refreshUserSearch()]);
}

const FAILURE_KEYS: Record<Exclude<FriendActionKind, 'block' | 'unblock'>, string> = {
  send: 'social.friendRequestSendFailed',
  accept: 'social.friendRequestAcceptFailed',
  reject: 'social.friendRequestRejectFailed',
  cancel: 'social.friendRequestCancelFailed',
  remove: 'social.friendRemoveFailed',
};

/**
 * Runs one friend action for a person. Returns false without doing anything when an action for
 * that person is under way, or when the action failed (after its toast).
 */
async function run(userId: string, kind: FriendActionKind, action: () => Promise<void>): Promise<boolean> {
  if (useFriendActionBusy.getState().busy[userId]) return false;
  setBusy(userId, kind);
  try {
    await action();
    return true;
  } catch {
    return false;
  } finally {
    setBusy(userId, null);
  }
}

/** One of the request and friend calls: the call, the reload, then the toast or the error toast. */
function requestAction(
  userId: string,
  kind: Exclude<FriendActionKind, 'block' | 'unblock'>,
  call: () => Promise<void>,
  done: () => void,
) {
  return run(userId, kind, async () => {
    try {
      await call();
    } catch (failure) {
      toast.error(describeApiError(failure, FAILURE_KEYS[kind]));
      // What failed may be stale (a request withdrawn meanwhile): show the service's state.
      await refreshAfterAction();
      throw failure;
    }
    await refreshAfterAction();
    done();
  });
}

export function sendFriendRequest(userId: string): Promise<boolean> {
  return requestAction(
    userId,
    'send',
    () => friendsApi.sendRequest(userId),
    () => toast.success(t('social.toast.friendRequestSent')),
  );
}

/** Accepts a request and opens the direct message with the new friend. */
export function acceptFriendRequest(friendshipId: string, person: DirectPerson): Promise<boolean> {
  return requestAction(
    person.userId,
    'accept',
    () => friendsApi.acceptRequest(friendshipId),
    () => {
      const friend = useFriendsStore.getState().friends.find((entry) => entry.userId === person.userId);
      openDirectMessage(friend ?? person);
      toast.success(t('social.toast.friendRequestAccepted'));
    },
  );
}

export function rejectFriendRequest(friendshipId: string, userId: string): Promise<boolean> {
  return requestAction(
    userId,
    'reject',
    () => friendsApi.rejectRequest(friendshipId),
    () => toast.info(t('social.toast.friendRequestRejected')),
  );
}

export function cancelFriendRequest(friendshipId: string, userId: string): Promise<boolean> {
  return requestAction(
    userId,
    'cancel',
    () => friendsApi.cancelRequest(friendshipId),
    () => toast.info(t('social.toast.friendRequestCancelled')),
  );
}

export function removeFriend(userId: string): Promise<boolean> {
  return requestAction(
    userId,
    'remove',
    () => friendsApi.removeFriend(userId),
    () => toast.info(t('social.toast.friendRemoved')),
  );
}

/** Blocks or unblocks through the shell's operation (which reloads and toasts), then re-runs the search. */
export function setBlocked(
  person: Pick<DirectPerson, 'userId' | 'username' | 'displayName'>,
  blocked: boolean,
): Promise<boolean> {
  return run(person.userId, blocked ? 'block' : 'unblock', async () => {
    await updateBlockedUser(person, blocked);
    await refreshUserSearch();
  });
}
