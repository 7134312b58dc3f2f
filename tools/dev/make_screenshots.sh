#!/usr/bin/env bash
# Takes the README's screenshots from the real game in an X server of its
# own: the title screen, the title after F1 and F2, and a game in progress.
# Usage: tools/dev/make_screenshots.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$source_dir/build}" && pwd)"
out="${2:-$source_dir/docs}"
mkdir -p "$out"
# Absolute, since the game runs from a scratch folder that is removed at the end.
out="$(cd "$out" && pwd)"

display=""
for n in $(seq 90 130); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display"; exit 1; }
work="$(mktemp -d)"
Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
cleanup() { kill "$game" 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

cd "$work"
SDL_AUDIODRIVER=dummy "$build/morvelin" >"$work/stdout" 2>"$work/stderr" &
game=$!
window=""
for _ in $(seq 100); do
  window="$(xdotool search --onlyvisible --name '^Morvelin' 2>/dev/null | head -n 1 || true)"
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "the game's window did not appear"; cat "$work/stderr"; exit 1; }
xdotool mousemove --window "$window" 10 10
xdotool windowfocus --sync "$window"
shot() { sleep "${2:-0.6}"; import -window "$window" -resize 640x480 "$out/$1.png"; }
keys() { xdotool key --window "$window" --delay 70 "$@"; }

shot title 1.0
keys F1 F2
shot title-options
keys F1 F2 F2 Return
# Drop a few pieces to both sides so the slab has blocks on it, keeping the
# last picture taken while the game still ran (random pieces may reach the
# top early and end it).
for moves in "Left Left Left Left Left" "Right Right Right" "Left Left" "" "Left Left Left Left Left Left" "Right" "Up Left Left Left"; do
  kill -0 "$game" 2>/dev/null || break
  { [ -z "$moves" ] || keys $moves; } 2>/dev/null || break
  keys $(printf 'Down %.0s' $(seq 22)) 2>/dev/null || break
  sleep 0.3
  kill -0 "$game" 2>/dev/null && shot game 0.2 2>/dev/null
done
[ -f "$out/game.png" ] || { echo "the game ended before a picture of it was taken"; exit 1; }
keys Escape 2>/dev/null || true
wait "$game" || true
cat "$work/stdout"
