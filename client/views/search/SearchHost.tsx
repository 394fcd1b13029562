// The quick switcher and the global message search, toggled by the signed-in shortcuts.
export function SearchHost() {
  return null;
}
