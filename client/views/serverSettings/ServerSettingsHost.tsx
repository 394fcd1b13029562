// Opens server settings (or its notification settings or events) when the shell asks for them.
export function ServerSettingsHost() {
  return null;
}
