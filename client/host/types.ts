// The messages that cross the web-view bridge, typed on the client side: the six
// host commands with their arguments and results, the host events with their
// payloads, and the window shell operations the title bar uses.

/** Presence values of the tray menu. The client's "invisible" is "offline" here. */
export type TrayPresence = 'online' | 'idle' | 'dnd' | 'offline';

/** Payload of "corvane://tray-action"; both keys are always present. */
export type TrayActionPayload =
  | { kind: 'logout'; presence: null }
  | { kind: 'setPresence'; presence: TrayPresence };

/** Result of `check_for_app_update` when a newer release exists. */
export interface AppUpdateInfo {
  version: string;
  currentVersion: string;
  notes: string | null;
  pubDate: string | null;
}

/** Payload of "corvane://updater-progress". */
export interface AppUpdateProgressPayload {
  kind: 'started' | 'progress' | 'finished' | 'error';
  version: string;
  contentLength: number | null;
  chunkLength: number | null;
  downloadedBytes: number | null;
}

/** Payload of "window://resized" (physical pixels). */
export interface WindowResizedPayload {
  width: number;
  height: number;
  maximized: boolean;
}

/** Data a notification carries back when it is clicked (any JSON object). */
export type NotificationExtra = Record<string, unknown>;

/** A notification as the host shows it. */
export interface NativeNotificationOptions {
  /** The page's own id; the host picks one when omitted. */
  id?: number;
  title: string;
  body?: string;
  /** Removed from the screen once clicked (default true). */
  autoCancel?: boolean;
  extra?: NotificationExtra;
  /** A registered action type whose buttons the notification shows. */
  actionTypeId?: string;
}

export interface ActiveNotification {
  id: number;
  title: string;
  body: string;
  extra: NotificationExtra;
  actionTypeId: string | null;
}

export interface NotificationActionType {
  id: string;
  actions: Array<{ id: string; title: string }>;
}

/** Payload of "notification://action": "default" is a click on the notification itself. */
export interface NotificationActionPayload {
  actionId: string;
  notification: ActiveNotification;
}

/** Payload of "global-shortcut://event": one per press and one per release. */
export interface GlobalShortcutEventPayload {
  shortcut: string;
  state: 'Pressed' | 'Released';
}

/** The session values the credential store keeps. */
export type CredentialKey = 'accessToken' | 'refreshToken' | 'user';

/** Host commands: name -> arguments and result. */
export interface HostCommandMap {
  sync_tray_menu_state: { args: { isAuthenticated: boolean; presencePreference: string }; result: null };
  upload_presigned_post: {
    args: { url: string; fields: Record<string, string>; fileName: string; fileBytes: number[] };
    result: null;
  };
  download_attachment_to_path: { args: { url: string; fileName: string }; result: string | null };
  open_external_url: { args: { url: string }; result: null };
  check_for_app_update: { args: Record<string, never>; result: AppUpdateInfo | null };
  install_app_update: { args: Record<string, never>; result: null };
}

export type HostCommandName = keyof HostCommandMap;
export type HostCommandArgs<K extends HostCommandName> = HostCommandMap[K]['args'];
export type HostCommandResult<K extends HostCommandName> = HostCommandMap[K]['result'];

/** Host events: name -> payload. */
export interface HostEventMap {
  'corvane://tray-action': TrayActionPayload;
  'corvane://updater-progress': AppUpdateProgressPayload;
  'window://resized': WindowResizedPayload;
  /** true when the main window gains the input focus, false when it loses it. */
  'window://focus-changed': boolean;
  'notification://action': NotificationActionPayload;
  /** The URLs of a later launch ("corvane:" links), in their order. */
  'deep-link://new-url': string[];
  'global-shortcut://event': GlobalShortcutEventPayload;
}

export type HostEventName = keyof HostEventMap;

/** The window shell's operations the client uses: name -> arguments and result. */
export interface ShellOperationMap {
  'window.minimize': { args: Record<string, never>; result: null };
  'window.toggleMaximize': { args: Record<string, never>; result: null };
  'window.isMaximized': { args: Record<string, never>; result: boolean };
  'window.startDragging': { args: Record<string, never>; result: null };
  'window.close': { args: Record<string, never>; result: null };
  'window.show': { args: Record<string, never>; result: null };
  'window.setFocus': { args: Record<string, never>; result: null };
  'window.isFocused': { args: Record<string, never>; result: boolean };
  'window.isVisible': { args: Record<string, never>; result: boolean };
  'app.getVersion': { args: Record<string, never>; result: string };
  'window.isMinimized': { args: Record<string, never>; result: boolean };
  'window.unminimize': { args: Record<string, never>; result: null };
  'window.requestUserAttention': { args: { kind: 'critical' | 'informational' | null }; result: null };
  'notification.isPermissionGranted': { args: Record<string, never>; result: boolean };
  'notification.requestPermission': { args: Record<string, never>; result: 'granted' | 'denied' };
  'notification.notify': { args: NativeNotificationOptions; result: number };
  'notification.registerActionTypes': { args: { types: NotificationActionType[] }; result: null };
  'notification.getActive': { args: Record<string, never>; result: ActiveNotification[] };
  'notification.cancel': { args: { notifications: number[] }; result: null };
  'notification.cancelAll': { args: Record<string, never>; result: null };
  'notification.removeActive': { args: { notifications: number[] }; result: null };
  'notification.removeAllActive': { args: Record<string, never>; result: null };
  'deepLink.getCurrent': { args: Record<string, never>; result: string[] | null };
  'autostart.enable': { args: Record<string, never>; result: null };
  'autostart.disable': { args: Record<string, never>; result: null };
  'autostart.isEnabled': { args: Record<string, never>; result: boolean };
  'globalShortcut.register': { args: { shortcuts: string[] }; result: null };
  'globalShortcut.unregister': { args: { shortcuts: string[] }; result: null };
  'globalShortcut.isRegistered': { args: { shortcut: string }; result: boolean };
  'media.allowCapture': { args: { kind: 'display' | 'camera' }; result: null };
  'credentials.get': { args: { key: CredentialKey }; result: string | null };
  'credentials.set': { args: { key: CredentialKey; value: string }; result: null };
  'credentials.delete': { args: { key: CredentialKey }; result: null };
}

export type ShellOperationName = keyof ShellOperationMap;

/** What the host injects as `window.corvane`. */
export interface CorvaneBridge {
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (event: { event: string; payload: unknown }) => void): Promise<() => void>;
}

declare global {
  interface Window {
    corvane?: CorvaneBridge;
  }
}
