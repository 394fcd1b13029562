// Native notifications for the client: whether to show one (page and window in front or not),
// permission asked the first time one would be shown, the title and body composed from a
// notification item, the "Open" action, and click delivery to the one registered handler.
// Every failure is swallowed: at worst no native notification is shown, and the in-app
// notification centre still has the item.
import type { NotificationItem } from '../api/types';
import { invokeShell, isDesktopHost } from '../host/bridge';
import {
  isNotificationPermissionGranted,
  onNotificationAction,
  registerNotificationActionTypes,
  requestNotificationPermission,
  sendNativeNotification,
} from '../host/notifications';
import { onWindowFocusChanged } from '../host/window';
import { translate } from '../i18n/translate';
import { inviteCodeOf } from '../session/inviteLinks';

export const NOTIFICATION_ACTION_TYPE_ID = 'corvane-notification-actions';
export const OPEN_NOTIFICATION_ACTION_ID = 'open-notification';
const FALLBACK_GROUP = 'Corvane';
export const NOTIFICATION_BODY_LIMIT = 180;

/** What a clicked notification carries back. */
export interface NotificationClickData {
  notificationId: string;
  friendshipId: string | null;
  serverId: string | null;
  channelId: string | null;
  messageId: string | null;
  conversationId: string | null;
  conversationMessageId: string | null;
}

type NotificationItemFields = Pick<
  NotificationItem,
  | 'id'
  | 'actorDisplayName'
  | 'serverName'
  | 'channelName'
  | 'conversationName'
  | 'title'
  | 'body'
  | 'friendshipId'
  | 'serverId'
  | 'channelId'
  | 'messageId'
  | 'conversationId'
  | 'conversationMessageId'
>;

type ClickHandler = (data: NotificationClickData) => void | Promise<void>;

/** What the host last told of its window (the page's own state is read when needed). */
interface ForegroundState {
  windowFocused: boolean | null;
  windowVisible: boolean | null;
  windowMinimized: boolean | null;
}

const foreground: ForegroundState = {
  windowFocused: null,
  windowVisible: null,
  windowMinimized: null,
};
let setUpOnce: Promise<void> | null = null;
let actionsEnabled = false;
let clickHandler: ClickHandler | null = null;

// ---------------------------------------------------------------------------------------------
// Text

function trimmed(value: string | null | undefined): string | null {
  const text = value?.trim();
  return text ? text : null;
}

/** "Actor · Group", or the group alone; the group is the conversation, the server or "Corvane". */
export function composeNotificationTitle(item: NotificationItemFields): string {
  const group = trimmed(item.conversationName) ?? trimmed(item.serverName) ?? FALLBACK_GROUP;
  const actor = trimmed(item.actorDisplayName);
  return actor ? `${actor} · ${group}` : group;
}

/**
 * Collapses white space, falls back to "New notification" (in the interface language) when nothing is left, and cuts text
 * longer than the limit to limit - 1 characters (trailing white space removed) plus "…".
 * Characters are code points: an emoji is never split into half a surrogate pair.
 */
export function normalizeNotificationBody(text: string, limit = NOTIFICATION_BODY_LIMIT): string {
  const collapsed = text.replace(/\s+/gu, ' ').trim();
  if (collapsed === '') return translate('notifications.headline.default');
  const characters = Array.from(collapsed);
  if (characters.length <= limit) return collapsed;
  return `${characters
    .slice(0, limit - 1)
    .join('')
    .trimEnd()}…`;
}

/**
 * The body before normalising: "#channel: " or "conversation: ", then the body, title or fallback;
 * a message that carries a server invite reads as one, never as its raw code.
 */
export function composeNotificationBody(item: NotificationItemFields): string {
  let prefix = '';
  if (item.channelName) prefix = `#${item.channelName}: `;
  else if (item.conversationName) prefix = `${item.conversationName}: `;
  const given = item.body ?? item.title ?? translate('notifications.headline.default');
  const text = inviteCodeOf(given) !== null ? translate('notifications.preview.invite') : given;
  return normalizeNotificationBody(prefix + text);
}

// ---------------------------------------------------------------------------------------------
// Click data

const CLICK_FIELDS = [
  'friendshipId',
  'serverId',
  'channelId',
  'messageId',
  'conversationId',
  'conversationMessageId',
] as const;

/** Reads the click data back from a notification's extra data; null for anything else. */
export function readNotificationClickData(extra: unknown): NotificationClickData | null {
  if (typeof extra !== 'object' || extra === null) return null;
  const record = extra as Record<string, unknown>;
  if (record.kind !== 'notification' || typeof record.notificationId !== 'string') return null;
  const data: NotificationClickData = {
    notificationId: record.notificationId,
    friendshipId: null,
    serverId: null,
    channelId: null,
    messageId: null,
    conversationId: null,
    conversationMessageId: null,
  };
  for (const field of CLICK_FIELDS) {
    const value = record[field];
    data[field] = typeof value === 'string' ? value : null;
  }
  return data;
}

// ---------------------------------------------------------------------------------------------
// Foreground state

async function ask(name: 'window.isFocused' | 'window.isVisible' | 'window.isMinimized'): Promise<boolean | null> {
  try {
    const answer = await invokeShell(name);
    return typeof answer === 'boolean' ? answer : null;
  } catch {
    return null;
  }
}

async function refreshWindowState(): Promise<void> {
  const [focused, visible, minimized] = await Promise.all([
    ask('window.isFocused'),
    ask('window.isVisible'),
    ask('window.isMinimized'),
  ]);
  foreground.windowFocused = focused;
  foreground.windowVisible = visible;
  foreground.windowMinimized = minimized;
}

/**
 * Whether the user can be looking at the page right now: the page is visible and has the focus,
 * and, inside the desktop host, its window is shown, not minimized and focused. Hidden in the
 * tray, minimized or behind another application, it is not.
 */
export function isApplicationInFront(): boolean {
  if (typeof document === 'undefined') return false;
  const page = document.visibilityState !== 'hidden' && document.hasFocus();
  if (!isDesktopHost()) return page;
  return (
    page &&
    foreground.windowFocused !== false &&
    foreground.windowVisible !== false &&
    foreground.windowMinimized !== true
  );
}

const frontListeners = new Set<() => void>();
let pageWatched = false;

function frontMayHaveChanged(): void {
  for (const listener of [...frontListeners]) listener();
}

/**
 * Calls `listener` whenever the application may have come to the front or left it (the page's
 * focus or visibility, or the host window's focus, changed); returns its removal.
 */
export function onApplicationFrontChange(listener: () => void): () => void {
  if (!pageWatched && typeof window !== 'undefined') {
    pageWatched = true;
    window.addEventListener('focus', frontMayHaveChanged);
    window.addEventListener('blur', frontMayHaveChanged);
    document.addEventListener('visibilitychange', frontMayHaveChanged);
  }
  frontListeners.add(listener);
  return () => {
    frontListeners.delete(listener);
  };
}

/** False when the user is looking at the application already. */
export async function shouldNotify(): Promise<boolean> {
  if (isDesktopHost()) await refreshWindowState();
  return !isApplicationInFront();
}

async function hasPermission(): Promise<boolean> {
  try {
    if (await isNotificationPermissionGranted()) return true;
    return (await requestNotificationPermission()) === 'granted';
  } catch {
    return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Bring forward, set-up, show, click handler

/** Brings the application to the front; every step's failure is ignored. */
export async function bringApplicationForward(): Promise<void> {
  if (!isDesktopHost()) {
    try {
      window.focus();
    } catch {
      // nothing more a page can do
    }
    return;
  }
  if ((await ask('window.isMinimized')) === true) {
    await invokeShell('window.unminimize').catch(() => undefined);
  }
  await invokeShell('window.show').catch(() => undefined);
  await invokeShell('window.setFocus').catch(() => undefined);
  await invokeShell('window.requestUserAttention', { kind: 'informational' }).catch(() => undefined);
  await refreshWindowState();
}

async function deliverClick(extra: unknown): Promise<void> {
  const data = readNotificationClickData(extra);
  if (!data || !clickHandler) return;
  const handler = clickHandler;
  await bringApplicationForward().catch(() => undefined);
  try {
    await handler(data);
  } catch (error) {
    console.warn('[app] opening a notification failed', error);
  }
}

async function runSetUp(): Promise<void> {
  if (!isDesktopHost()) return;

  await refreshWindowState();
  try {
    await registerNotificationActionTypes([
      {
        id: NOTIFICATION_ACTION_TYPE_ID,
        actions: [{ id: OPEN_NOTIFICATION_ACTION_ID, title: translate('notifications.native.open') }],
      },
    ]);
    actionsEnabled = true;
  } catch {
    actionsEnabled = false;
  }
  try {
    await onWindowFocusChanged((focused) => {
      foreground.windowFocused = focused;
      // A focused window is shown and not minimized, whatever was last asked.
      if (focused) {
        foreground.windowVisible = true;
        foreground.windowMinimized = false;
      }
      frontMayHaveChanged();
    });
    if (actionsEnabled) {
      await onNotificationAction((payload) => {
        void deliverClick(payload.notification?.extra);
      });
    }
  } catch {
    actionsEnabled = false;
  }
}

/** Runs once per page load, before the application root renders; never fails. */
export function setUpNativeNotifications(): Promise<void> {
  setUpOnce ??= runSetUp().catch(() => {
    actionsEnabled = false;
  });
  return setUpOnce;
}

/** Whether clicks on notifications reach the client (the action type and its events are in place). */
export function notificationActionsEnabled(): boolean {
  return actionsEnabled;
}

/** Shows a notification item natively; resolves with whether one was shown. */
export async function showNativeNotification(item: NotificationItemFields): Promise<boolean> {
  if (!isDesktopHost()) return false;
  try {
    if (!(await shouldNotify())) return false;
    if (!(await hasPermission())) return false;
    await sendNativeNotification({
      title: composeNotificationTitle(item),
      body: composeNotificationBody(item),
      autoCancel: true,
      extra: {
        kind: 'notification',
        notificationId: item.id,
        friendshipId: item.friendshipId,
        serverId: item.serverId,
        channelId: item.channelId,
        messageId: item.messageId,
        conversationId: item.conversationId,
        conversationMessageId: item.conversationMessageId,
      },
      ...(actionsEnabled ? { actionTypeId: NOTIFICATION_ACTION_TYPE_ID } : {}),
    });
    return true;
  } catch {
    return false;
  }
}

/** Makes `handler` the one click handler; the returned function clears it if it is still current. */
export function registerNotificationClickHandler(handler: ClickHandler): () => void {
  clickHandler = handler;
  return () => {
    if (clickHandler === handler) clickHandler = null;
  };
}

/** Test seam: forgets the set-up and the handler so each test starts from a fresh page. */
export function resetNativeNotificationsForTests(): void {
  setUpOnce = null;
  actionsEnabled = false;
  clickHandler = null;
  foreground.windowFocused = null;
  foreground.windowVisible = null;
  foreground.windowMinimized = null;
}
