#!/usr/bin/env bash
# Measures what games that end together keep: TRIALS times, INSTANCES copies
# of the real game on one data folder start their games (Return on each
# title screen) and are stopped by SIGTERM at the same moment; each trial
# then counts the recordings in the games folder and the entries in the best
# table. Prints one line per trial and how many trials lost a recording or
# an entry. Games of no rows are best games only in builds before a best
# game needed a row, so the entries count there alone.
# Usage: tools/dev/measure_games_together.sh BUILD_DIR [TRIALS] [INSTANCES]
set -uo pipefail
build="$(cd "${1:?usage: $0 BUILD_DIR [TRIALS] [INSTANCES]}" && pwd)"
trials="${2:-10}"
instances="${3:-5}"
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is needed" >&2; exit 1; }
done
work="$(mktemp -d /tmp/morvelin-together-XXXXXX)"
display=":$(( 90 + RANDOM % 100 ))"
Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

lost_recording=0
lost_entry=0
for trial in $(seq "$trials"); do
  rm -rf "$work/run" && mkdir -p "$work/run/game" "$work/run/config/morvelin"
  cp "$build/morvelin" "$build/morvelin.dat" "$build/morvelin.mod" "$work/run/game/"
  # The games that lose the focus play on.
  echo "pause_on_focus_loss = false" >"$work/run/config/morvelin/morvelin.cfg"
  pids=()
  for n in $(seq "$instances"); do
    (cd "$work/run/game" && exec env SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$work/run/config" \
      XDG_DATA_HOME="$work/run/data" ./morvelin --no-text-screen >/dev/null 2>&1) &
    pids+=($!)
  done
  for _ in $(seq 200); do
    [ "$(xdotool search --onlyvisible --name '^Morvelin$' 2>/dev/null | wc -l)" -ge "$instances" ] && break
    sleep 0.1
  done
  for w in $(xdotool search --onlyvisible --name '^Morvelin$' 2>/dev/null); do
    xdotool windowraise "$w"
    xdotool mousemove --window "$w" 10 10
    xdotool windowfocus --sync "$w"
    sleep 0.3
    xdotool key Return
  done
  sleep 2
  kill -TERM "${pids[@]}" 2>/dev/null
  wait "${pids[@]}" 2>/dev/null
  recordings=$(find "$work/run/data/morvelin/games" -name '*.txt' 2>/dev/null | wc -l)
  entries=$(grep -c '^[0-9]* [0-9]* ' "$work/run/data/morvelin/best.txt" 2>/dev/null)
  entries=${entries:-0}
  echo "trial $trial: $recordings recordings, $entries table entries of $instances games"
  [ "$recordings" -lt "$instances" ] && lost_recording=$((lost_recording + 1))
  [ "$entries" -lt "$instances" ] && lost_entry=$((lost_entry + 1))
done
echo "trials that lost a recording: $lost_recording of $trials; an entry: $lost_entry of $trials"
