// Who is signed in: restored from storage at start, set by the sign-in form, a hand-off link and
// every token renewal, and emptied by sign-out, which also tears down everything of that user.
import { create } from 'zustand';
import { authApi } from '../api/auth';
import { t } from '../i18n';
import { describeApiError } from '../session/describeApiError';
import {
  clearStoredSession,
  getStoredAccessToken,
  getStoredUserText,
  writeSignedInSession,
  writeStoredUser,
} from '../session/tokenStorage';
import { endServiceSession, onSessionStored } from '../session/tokens';
import { isSessionRecord, type SessionRecord, type UserRecord } from '../session/types';
import { toast } from './toastStore';

// ---------------------------------------------------------------------------------------------
// The user record

function text(value: unknown, fallback: string): string {
  return typeof value === 'string' ? value : fallback;
}

function textOrNull(value: unknown): string | null {
  return typeof value === 'string' ? value : null;
}

/** Builds a user record field by field, with the default of each missing or mistyped field. */
export function normalizeUser(raw: unknown): UserRecord {
  const record = typeof raw === 'object' && raw !== null ? (raw as Record<string, unknown>) : {};
  return {
    id: text(record.id, ''),
    username: text(record.username, ''),
    displayName: text(record.displayName, ''),
    email: text(record.email, ''),
    avatarUrl: textOrNull(record.avatarUrl),
    bannerUrl: textOrNull(record.bannerUrl),
    aboutMe: textOrNull(record.aboutMe),
    pronouns: textOrNull(record.pronouns),
    status: typeof record.status === 'string' && record.status !== '' ? record.status : 'offline',
    isPlatformAdmin: record.isPlatformAdmin === true,
    allowDirectMessagesFromNonFriends: record.allowDirectMessagesFromNonFriends !== false,
  };
}

// ---------------------------------------------------------------------------------------------
// Sign-out: the steps that other modules plug in, and the resets in their fixed order

type Step = () => Promise<void> | void;

const signOutSteps: { leaveVoice: Step | null; stopRealtime: Step | null } = { leaveVoice: null, stopRealtime: null };

/** The voice controller registers how it leaves its room at sign-out (null removes it). */
export function setSignOutVoiceLeave(step: Step | null): void {
  signOutSteps.leaveVoice = step;
}

/** The chat hub registers how it stops at sign-out (null removes it). */
export function setSignOutRealtimeStop(step: Step | null): void {
  signOutSteps.stopRealtime = step;
}

/**
 * The order in which the stores of the signed-in user are reset. Stores registered under other
 * names are reset after these, in the order they registered.
 */
export const SIGN_OUT_RESET_ORDER = [
  'presence',
  'message',
  'connection',
  'server',
  'readState',
  'voice',
  'friends',
  'conversation',
  'workspace',
  'thread',
  'stage',
  'forumRevision',
  'notification',
] as const;

const resets = new Map<string, () => void>();

/** Registers the reset of a store of the signed-in user under its name; returns the unregistration. */
export function registerSignOutReset(name: string, reset: () => void): () => void {
  resets.set(name, reset);
  return () => {
    if (resets.get(name) === reset) resets.delete(name);
  };
}

/** The registered store names in the order sign-out resets them. */
export function signOutResetNames(): string[] {
  const fixed: string[] = SIGN_OUT_RESET_ORDER.filter((name) => resets.has(name));
  const others = [...resets.keys()].filter((name) => !(SIGN_OUT_RESET_ORDER as readonly string[]).includes(name));
  return [...fixed, ...others];
}

function resetSignedInStores(): void {
  for (const name of signOutResetNames()) {
    try {
      resets.get(name)?.();
    } catch (error) {
      console.warn(`[auth] resetting the ${name} store failed`, error);
    }
  }
}

async function runStep(name: string, step: Step | null): Promise<void> {
  if (!step) return;
  try {
    await step();
  } catch (error) {
    console.warn(`[auth] ${name} failed during sign-out`, error);
  }
}

// ---------------------------------------------------------------------------------------------
// Hand-off codes and invite codes from the start address and from deep links

/** What a link or the start address carried. */
export interface SignInLink {
  code: string | null;
  invite: string | null;
}

function param(params: URLSearchParams, name: string): string | null {
  const value = params.get(name)?.trim() ?? '';
  return value === '' ? null : value;
}

function yields(link: SignInLink | null): link is SignInLink {
  return link !== null && (link.code !== null || link.invite !== null);
}

/** The hand-off and invite codes of one deep link; null for any other link. */
export function parseDeepLink(url: string): SignInLink | null {
  const text = url.trim();
  const scheme = /^corvane:\/\//i;
  if (!scheme.test(text)) return null;
  let parsed: URL;
  try {
    // The desktop host's engine (Chromium 102) gives URLs of an unknown scheme no host at all, so
    // the link is read as the same address under a scheme every engine parses with a host.
    parsed = new URL(text.replace(scheme, 'https://'));
  } catch {
    return null;
  }
  const host = parsed.hostname.toLowerCase();
  if (host === 'auth') {
    const found = { code: param(parsed.searchParams, 'code'), invite: param(parsed.searchParams, 'invite') };
    return yields(found) ? found : null;
  }
  if (host === 'invite') {
    let path = parsed.pathname.replace(/^\/+/, '');
    try {
      path = decodeURIComponent(path);
    } catch {
      return null;
    }
    const invite = path.trim();
    return invite === '' ? null : { code: null, invite };
  }
  return null;
}

/** The first link of a batch that yields a hand-off or an invite code. */
export function findSignInLink(urls: readonly string[]): SignInLink | null {
  for (const url of urls) {
    const found = parseDeepLink(url);
    if (yields(found)) return found;
  }
  return null;
}

/**
 * Reads `code` and `invite` from the start address's query. When either is present, both are
 * removed from the address without a new history entry.
 */
export function takeStartupLink(
  location: Pick<Location, 'href'>,
  history: Pick<History, 'replaceState' | 'state'>,
): SignInLink | null {
  let url: URL;
  try {
    url = new URL(location.href);
  } catch {
    return null;
  }
  const found = { code: param(url.searchParams, 'code'), invite: param(url.searchParams, 'invite') };
  if (!url.searchParams.has('code') && !url.searchParams.has('invite')) return null;
  url.searchParams.delete('code');
  url.searchParams.delete('invite');
  history.replaceState(history.state, '', url.pathname + url.search + url.hash);
  return yields(found) ? found : null;
}

type InviteOpener = (code: string) => Promise<void> | void;
let inviteOpener: InviteOpener | null = null;

// ---------------------------------------------------------------------------------------------
// The store

export interface AuthFields {
  user: UserRecord | null;
  isAuthenticated: boolean;
  /**
   * A hand-off link that arrived while a user was signed in. It replaces the session only when
   * the user confirms it: any web page can open a desktop link, so accounts never swap silently.
   */
  pendingHandoff: SignInLink | null;
  /** An invite code waiting for a signed-in user (one slot: the latest wins). */
  pendingInviteCode: string | null;
}

export interface AuthActions {
  setAuth(user: UserRecord, accessToken: string, refreshToken: string): void;
  updateUser(fields: Partial<UserRecord>): void;
  logout(): Promise<void>;
  initFromStorage(): void;
  /** Handles what a deep link or the start address carried. */
  receiveSignInLink(link: SignInLink): Promise<void>;
  /** Exchanges the pending hand-off code, replacing the signed-in session when it succeeds. */
  confirmHandoff(): Promise<void>;
  /** Drops the pending hand-off; the same link may be opened again later. */
  dismissHandoff(): void;
  /** Opens the remembered invite when a user is signed in and an invite opener is installed. */
  flushPendingInvite(): Promise<void>;
}

export type AuthState = AuthFields & AuthActions;

export function createAuthStore() {
  /** Codes being exchanged or exchanged successfully in this run. */
  const usedCodes = new Set<string>();
  let loggingOut: Promise<void> | null = null;

  return create<AuthState>()((set, get) => {
    async function openInvite(code: string): Promise<void> {
      if (!get().isAuthenticated || !inviteOpener) {
        set({ pendingInviteCode: code });
        return;
      }
      try {
        await inviteOpener(code);
      } catch (error) {
        console.warn('[auth] opening an invite failed', error);
      }
    }

    async function exchange(code: string): Promise<SessionRecord | null> {
      usedCodes.add(code);
      try {
        const session = await authApi.exchangeHandoff(code);
        if (!isSessionRecord(session)) throw new Error('the hand-off answer holds no session');
        return session;
      } catch (error) {
        usedCodes.delete(code);
        toast.error(describeApiError(error, 'app.handoff.failed'));
        return null;
      }
    }

    async function signInWith(link: SignInLink & { code: string }, replaceCurrent: boolean): Promise<void> {
      const session = await exchange(link.code);
      if (!session) return;
      if (replaceCurrent && get().isAuthenticated) await get().logout();
      get().setAuth(session.user, session.accessToken, session.refreshToken);
      if (link.invite !== null) await openInvite(link.invite);
    }

    return {
      user: null,
      isAuthenticated: false,
      pendingHandoff: null,
      pendingInviteCode: null,

      setAuth(user, accessToken, refreshToken) {
        const record = normalizeUser(user);
        writeSignedInSession({ accessToken, refreshToken, user: record });
        set({ user: record, isAuthenticated: true });
        void get().flushPendingInvite();
      },

      updateUser(fields) {
        const current = get().user;
        if (!current) return;
        const merged = normalizeUser({ ...current, ...fields });
        writeStoredUser(merged);
        set({ user: merged });
      },

      logout() {
        if (!loggingOut) {
          loggingOut = (async () => {
            // The service is asked to end the session while voice and the hub wind down; it is
            // best effort and bounded in time, so it never keeps the user signed in.
            const ending = endServiceSession();
            await runStep('leaving voice', signOutSteps.leaveVoice);
            await runStep('stopping the chat hub', signOutSteps.stopRealtime);
            await ending;
            clearStoredSession();
            resetSignedInStores();
            set({ user: null, isAuthenticated: false, pendingHandoff: null });
          })().finally(() => {
            loggingOut = null;
          });
        }
        return loggingOut;
      },

      initFromStorage() {
        const userText = getStoredUserText();
        if (userText === null || getStoredAccessToken() === null) return;
        let parsed: unknown;
        try {
          parsed = JSON.parse(userText);
        } catch {
          return;
        }
        if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return;
        set({ user: normalizeUser(parsed), isAuthenticated: true });
      },

      async receiveSignInLink(link) {
        const code = link.code?.trim() || null;
        const invite = link.invite?.trim() || null;
        if (code !== null) {
          if (usedCodes.has(code)) return;
          if (get().isAuthenticated) {
            set({ pendingHandoff: { code, invite } });
            return;
          }
          await signInWith({ code, invite }, false);
          return;
        }
        if (invite !== null) await openInvite(invite);
      },

      async confirmHandoff() {
        const pending = get().pendingHandoff;
        if (!pending || pending.code === null) return;
        set({ pendingHandoff: null });
        if (usedCodes.has(pending.code)) return;
        await signInWith({ code: pending.code, invite: pending.invite }, true);
      },

      dismissHandoff() {
        if (get().pendingHandoff !== null) set({ pendingHandoff: null });
      },

      async flushPendingInvite() {
        const code = get().pendingInviteCode;
        if (code === null || !get().isAuthenticated || !inviteOpener) return;
        set({ pendingInviteCode: null });
        await openInvite(code);
      },
    };
  });
}

export const useAuthStore = createAuthStore();

/** The shell installs how an invite is opened (null removes it); a remembered invite opens then. */
export function setInviteOpener(opener: InviteOpener | null): void {
  inviteOpener = opener;
  if (opener) void useAuthStore.getState().flushPendingInvite();
}

// Every renewal carries the user record again: keep the store in step with it.
onSessionStored((session) => {
  useAuthStore.setState({ user: normalizeUser(session.user), isAuthenticated: true });
});

/** The text shown when a deep-link listener could not be set up. */
export function reportDeepLinkFailure(error: unknown): void {
  console.warn('[app] deep links could not be initialised', error);
  toast.error(t('app.updater.deepLinkFailed'));
}
