#!/usr/bin/env bash
# Installs an app folder (made by tools/package.mjs) for the current user:
# PREFIX/lib/Corvane, replaced in one step when one is there already, plus the
# desktop entry and "corvane:" link handler pointing at it. An installed copy
# replaces itself when an update is installed.
#   tools/install-user.sh APP_FOLDER [PREFIX]      (PREFIX defaults to ~/.local)
set -euo pipefail
cd "$(dirname "$0")/.."

source_folder=${1:?usage: install-user.sh APP_FOLDER [PREFIX]}
prefix=${2:-$HOME/.local}
[ -x "$source_folder/corvane" ] && [ -f "$source_folder/corvane-app.json" ] \
  || { echo "$source_folder is not an app folder (run tools/package.mjs first)" >&2; exit 1; }

lib="$prefix/lib"
target="$lib/Corvane"
mkdir -p "$lib"
staging=$(mktemp -d "$lib/.Corvane.install-XXXXXX")
trap 'rm -rf "$staging"' EXIT
cp -a "$source_folder" "$staging/Corvane"
if [ -e "$target" ]; then
  # The old copy goes aside and the new one in; the old one is removed afterwards.
  mv "$target" "$staging/previous"
  if ! mv "$staging/Corvane" "$target"; then
    mv "$staging/previous" "$target"
    echo "could not move the new copy into $target; the previous one stays" >&2
    exit 1
  fi
else
  mv "$staging/Corvane" "$target"
fi

tools/install-desktop-entry.sh --binary "$target/corvane" --icon "$target/icons/corvane.png"
echo "installed $(sed -n 's/.*"version": *"\([^"]*\)".*/\1/p' "$target/corvane-app.json") in $target"
