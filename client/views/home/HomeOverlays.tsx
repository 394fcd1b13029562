// The home workspace's dialogs that the shell keeps mounted (group creation).
export function HomeOverlays() {
  return null;
}
