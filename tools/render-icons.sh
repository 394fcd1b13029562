#!/usr/bin/env bash
# Renders the product mark (assets/icons/corvane-mark.svg) to the PNG sizes the
# host and the client bundle use. Needs Debian's chromium and imagemagick. The PNGs are committed;
# run this again only when the mark changes.
set -euo pipefail
cd "$(dirname "$0")/.."
svg="$PWD/assets/icons/corvane-mark.svg"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
render() { # size output
  cat >"$tmp/page.html" <<HTML
<html><body style="margin:0;background:transparent"><img src="file://$svg" width="$1" height="$1"></body></html>
HTML
  chromium --headless --no-sandbox --disable-gpu --disable-background-networking --no-first-run \
    --user-data-dir="$tmp/profile" --hide-scrollbars --default-background-color=00000000 \
    --window-size=600,600 --screenshot="$tmp/shot.png" "file://$tmp/page.html" >/dev/null 2>&1
  # headless windows have a minimum size, so shoot a large page and cut the icon out
  /usr/bin/convert "$tmp/shot.png" -crop "$1x$1+0+0" +repage "$2"
}
render 32 assets/icons/icon-32.png
render 128 assets/icons/icon-128.png
render 256 assets/icons/icon-128@2x.png
echo "icons written to assets/icons/"
