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
