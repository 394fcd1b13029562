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
export type * from './types';
