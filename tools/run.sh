#!/usr/bin/env bash
# `make run`: the media server and devservice with its demo seed, then the desktop host when a
# display exists, otherwise the browser build of the client served on loopback. Ctrl+C stops all.
set -euo pipefail
cd "$(dirname "$0")/.."
port=${DEVSERVICE_PORT:-8787}
# What users do is kept across runs; an empty DEVSERVICE_DATA_DIR keeps it in memory only.
export DEVSERVICE_DATA_DIR=${DEVSERVICE_DATA_DIR-build/devservice-data}

# The media server's key and secret: settings from the environment, else the local pair that
# `make media-server` made for this checkout. Devservice signs its voice tokens with the same pair.
if [ -z "${DEVSERVICE_MEDIA_KEY:-}" ] || [ -z "${DEVSERVICE_MEDIA_SECRET:-}" ]; then
  set -a
  # shellcheck disable=SC1091
  . build/livekit/credentials.env
  set +a
fi

wait_port() { # wait_port <port> <pid> <name>
  for _ in $(seq 1 150); do
    if (exec 3<>/dev/tcp/127.0.0.1/"$1") 2>/dev/null; then return 0; fi
    kill -0 "$2" 2>/dev/null || { echo "$3 did not start" >&2; return 1; }
    sleep 0.1
  done
  echo "$3 did not start listening on port $1" >&2
  return 1
}

pids=()
config=$(mktemp /tmp/corvane-media-XXXXXX.yaml)
# Each process is stopped and waited for, so devservice writes its state before the script ends.
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -f "$config"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

media=""
if [ -x build/livekit/bin/livekit-server ]; then
  node tools/media-server.mjs config "$config"
  build/livekit/bin/livekit-server --config "$config" &
  media=$!
  pids+=("$media")
  if ! wait_port 7880 "$media" "the media server"; then
    echo "voice rooms will say that the media server cannot be reached" >&2
  fi
else
  echo "the media server is not installed (make media-server): voice rooms will say it cannot be reached" >&2
fi

# node itself (not a wrapper) so the stop signal reaches the service and it writes its state.
node --import tsx devservice/src/main.ts &
service=$!
pids+=("$service")
wait_port "$port" "$service" devservice

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/host/corvane ]; then
  tools/install-desktop-entry.sh >/dev/null 2>&1 || true
  build/host/corvane "$@"
else
  echo "no display: serving the browser client instead of the desktop window"
  echo "open http://127.0.0.1:4173 in a browser (Ctrl+C stops)"
  npx vite preview --logLevel warn
fi
