// The host's native notification service. Outside the host the queries answer
// "no permission" and the calls reject with NOT_IN_HOST.
import { invokeShell, isDesktopHost, listenHost } from './bridge';
import type {
  ActiveNotification,
  NativeNotificationOptions,
  NotificationActionPayload,
  NotificationActionType,
} from './types';

export async function isNotificationPermissionGranted(): Promise<boolean> {
  if (!isDesktopHost()) return false;
  return (await invokeShell('notification.isPermissionGranted')) === true;
}

export async function requestNotificationPermission(): Promise<'granted' | 'denied'> {
  if (!isDesktopHost()) return 'denied';
  return (await invokeShell('notification.requestPermission')) === 'granted' ? 'granted' : 'denied';
}

/** Shows a notification; resolves with its id. */
export function sendNativeNotification(options: NativeNotificationOptions): Promise<number> {
  return invokeShell('notification.notify', options);
}

/** Fails where the notification server cannot show buttons. */
export async function registerNotificationActionTypes(types: NotificationActionType[]): Promise<void> {
  await invokeShell('notification.registerActionTypes', { types });
}

/** Runs the handler for every click ("default") or button ("open-notification", ...) on a shown notification. */
export function onNotificationAction(handler: (payload: NotificationActionPayload) => void): Promise<() => void> {
  return listenHost('notification://action', handler);
}

export function activeNotifications(): Promise<ActiveNotification[]> {
  return invokeShell('notification.getActive');
}

export async function removeNotifications(ids: number[]): Promise<void> {
  await invokeShell('notification.removeActive', { notifications: ids });
}

export async function removeAllNotifications(): Promise<void> {
  await invokeShell('notification.removeAllActive');
}
