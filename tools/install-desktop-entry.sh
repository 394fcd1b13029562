#!/usr/bin/env bash
# Declares the desktop host for the current user: a desktop entry
# ($XDG_DATA_HOME/applications/corvane.desktop, by default under ~/.local/share)
# that opens "corvane:" links with build/host/corvane, and the user's default
# handler for that scheme. `--remove` takes both away again.
#   tools/install-desktop-entry.sh [--binary PATH] [--icon PATH]   install or update
#   tools/install-desktop-entry.sh --remove            undo
set -euo pipefail
cd "$(dirname "$0")/.."

data_home=${XDG_DATA_HOME:-$HOME/.local/share}
config_home=${XDG_CONFIG_HOME:-$HOME/.config}
apps="$data_home/applications"
entry="$apps/corvane.desktop"
mimeapps="$config_home/mimeapps.list"
scheme_type="x-scheme-handler/corvane"

# Drops our scheme association from mimeapps.list, leaving every other line.
forget_scheme() {
  [ -f "$mimeapps" ] || return 0
  local tmp
  tmp=$(mktemp "$mimeapps.XXXXXX")
  grep -v -x -F "$scheme_type=corvane.desktop" "$mimeapps" >"$tmp" || true
  mv -f "$tmp" "$mimeapps"
}

refresh_database() {
  if command -v update-desktop-database >/dev/null 2>&1; then update-desktop-database "$apps" >/dev/null 2>&1 || true; fi
}

if [ "${1:-}" = "--remove" ]; then
  rm -f "$entry"
  forget_scheme
  refresh_database
  echo "removed $entry and the $scheme_type handler"
  exit 0
fi

binary=build/host/corvane
icon=assets/icons/icon-128.png
while [ -n "${1:-}" ]; do
  case "$1" in
    --binary) [ -n "${2:-}" ] || { echo "--binary needs a path" >&2; exit 2; }; binary=$2; shift 2 ;;
    --icon) [ -n "${2:-}" ] || { echo "--icon needs a path" >&2; exit 2; }; icon=$2; shift 2 ;;
    *) echo "usage: $0 [--binary PATH] [--icon PATH] | --remove" >&2; exit 2 ;;
  esac
done
[ -x "$binary" ] || { echo "no executable at $binary: build it first (make host-build)" >&2; exit 1; }
binary=$(realpath "$binary")
icon=$(realpath "$icon")

# Exec arguments with reserved characters go in double quotes with " ` $ \
# escaped; % is doubled; then backslashes are escaped once more for the file.
case "$binary$icon" in *[[:cntrl:]]*) echo "the path holds a control character" >&2; exit 1 ;; esac
exec_arg=${binary//%/%%}
if [[ "$exec_arg" =~ [[:space:]\"\'\\\>\<~\|\&\;\$\*\?\#\(\)\`] ]]; then
  exec_arg=${exec_arg//\\/\\\\}
  exec_arg=${exec_arg//\"/\\\"}
  exec_arg=${exec_arg//\`/\\\`}
  exec_arg=${exec_arg//\$/\\\$}
  exec_arg="\"$exec_arg\""
  exec_arg=${exec_arg//\\/\\\\}
fi

mkdir -p "$apps"
tmp=$(mktemp "$entry.XXXXXX")
trap 'rm -f "$tmp"' EXIT
cat >"$tmp" <<ENTRY
[Desktop Entry]
Type=Application
Name=Corvane
Comment=Chat client
Exec=$exec_arg %u
Icon=$icon
Terminal=false
Categories=Network;InstantMessaging;Chat;
MimeType=$scheme_type;
ENTRY
chmod 644 "$tmp"
mv -f "$tmp" "$entry"
trap - EXIT

# The user's default handler for the scheme.
mkdir -p "$config_home"
forget_scheme
if [ -f "$mimeapps" ] && grep -q -x -F "[Default Applications]" "$mimeapps"; then
  tmp=$(mktemp "$mimeapps.XXXXXX")
  awk -v line="$scheme_type=corvane.desktop" '{ print } $0 == "[Default Applications]" { print line }' "$mimeapps" >"$tmp"
  mv -f "$tmp" "$mimeapps"
else
  printf '[Default Applications]\n%s=corvane.desktop\n' "$scheme_type" >>"$mimeapps"
fi
refresh_database
echo "installed $entry: $scheme_type opens $binary"
