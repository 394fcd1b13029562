// Opens user settings on the tab the shell asks for.
export function UserSettingsHost() {
  return null;
}
