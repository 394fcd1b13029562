#!/usr/bin/env bash
# Synthesises the two voice cues with sox: a soft rising two-note chime for
# joining and the same notes falling for leaving. 48 kHz mono 16-bit WAV, short
# fades so nothing clicks. The WAVs are committed; rerun only to change them.
set -euo pipefail
cd "$(dirname "$0")/.."
out=client/public/sounds/voice
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
note() { # frequency duration file
  sox -n -r 48000 -c 1 -b 16 "$3" synth "$2" sine "$1" sine "$(awk "BEGIN{print $1*2}")" remix 1,2 \
    fade q 0.006 "$2" 0.12 gain -14
}
note 660 0.16 "$tmp/a.wav"; note 880 0.22 "$tmp/b.wav"
sox "$tmp/a.wav" "$tmp/b.wav" "$out/join.wav" splice -q 0.16,0.04 reverb 18 50 40 gain -n -6
sox "$tmp/b.wav" "$tmp/a.wav" "$out/out.wav" splice -q 0.22,0.04 reverb 18 50 40 gain -n -6
sox "$out/join.wav" -n stat 2>&1 | grep -E 'Length|Maximum amplitude'
echo "cues written to $out/"
