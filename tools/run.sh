#!/usr/bin/env bash
# `make run`: devservice with its demo seed, then the desktop host when a display
# exists, otherwise the browser build of the client served on loopback.
set -euo pipefail
cd "$(dirname "$0")/.."
port=${DEVSERVICE_PORT:-8787}
# What users do is kept across runs; an empty DEVSERVICE_DATA_DIR keeps it in memory only.
export DEVSERVICE_DATA_DIR=${DEVSERVICE_DATA_DIR-build/devservice-data}

# node itself (not a wrapper) so the stop signal reaches the service and it writes its state.
node --import tsx devservice/src/main.ts &
service=$!
stop_service() {
  kill "$service" 2>/dev/null || true
  wait "$service" 2>/dev/null || true
}
trap stop_service EXIT
trap 'exit 130' INT TERM

for _ in $(seq 1 100); do
  if (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null; then break; fi
  kill -0 $service 2>/dev/null || { echo "devservice did not start" >&2; exit 1; }
  sleep 0.1
done

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/host/corvane ]; then
  tools/install-desktop-entry.sh >/dev/null 2>&1 || true
  build/host/corvane "$@"
else
  echo "no display: serving the browser client instead of the desktop window"
  echo "open http://127.0.0.1:4173 in a browser (Ctrl+C stops)"
  npx vite preview --logLevel warn
fi
