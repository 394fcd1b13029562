// The client's only way to the desktop host.
export { invokeHost, invokeShell, isDesktopHost, listenHost, NOT_IN_HOST } from './bridge';
export {
  closeWindow,
  isWindowMaximized,
  minimizeWindow,
  onWindowFocusChanged,
  onWindowResized,
  startWindowDragging,
  toggleMaximizeWindow,
} from './window';
export { listenTrayActions, syncTrayMenu, toTrayPresence } from './tray';
export {
  activeNotifications,
  isNotificationPermissionGranted,
  onNotificationAction,
  registerNotificationActionTypes,
  removeAllNotifications,
  removeNotifications,
  requestNotificationPermission,
  sendNativeNotification,
} from './notifications';
export { getCurrentDeepLinks, listenDeepLinks } from './deepLinks';
export { isAutostartEnabled, setAutostartEnabled } from './autostart';
export {
  checkForAppUpdate,
  installAppUpdate,
  isUpdaterConfigInvalid,
  listenUpdaterProgress,
  UPDATER_NOT_IN_HOST,
} from './updater';
export { isGlobalShortcutRegistered, registerGlobalShortcut, unregisterGlobalShortcut } from './globalShortcuts';
export { allowCapture } from './mediaCapture';
export { hostCredentialBackend, installHostCredentialStore } from './credentials';
export type * from './types';
