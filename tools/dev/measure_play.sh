#!/usr/bin/env bash
# What showing the game costs: runs the real game in an X server of its own
# (Xvfb) and prints, for each phase, the processor time of the game (all its
# threads, the graphics driver's included) plus the X server's, as a share
# of one core, the cadence of the frames shown (frames a second, the 99th
# percentile and longest interval between two of them) and how many of the
# game's turns held other than one retrace tick (0 or 2 and more: a frame
# the slab stood still in, or one it jumped two ticks in).
#
#   tools/dev/measure_play.sh [--fullscreen] [--late | --floor] [build directory] [seconds of play]
#
# Phases: the start (the time from launch to the first frame shown, the
# peak resident memory and the threads of the game once on the title
# screen), 5 s of the title screen, then the given seconds of early play
# (default 15) at the easy speed (the script sends each piece a few columns
# left or right, so that the well fills evenly and a minute of play goes
# on). With --late, then
# late play as well: the game plays back tests/data/late_game.txt, a game of
# 150 rows made with morvelin-sim (tools/dev/late_game_script.py), and is
# measured over its rows 124 to 146 or so (from 97 s into the playback, for
# 17 s), where the slab wobbles the most. The early game's own recording
# (the game keeps one) gives its ticks a turn as well.
#
# With --floor, the game is not run: instead, the X server and
# morvelin-x11-floor (built in the build directory's tools/), a program that
# only shows frames the way the game's cpu path does on X11 (a timer's
# wake-up a tick, the events read, boxes of pixels written into a shared
# image, one clip list and one put), are measured the same way in the same
# window: once sending one pixel a frame, once writing and sending about as
# many pixels a frame as late play does at that size (50 boxes; 55,000
# pixels in a 1280 x 960 window, as many more as the picture is larger). It
# is the least any program can spend here to show every tick once, and the
# figure to set the game's against.
#
# The game window is the default 1280 x 960 one; with --fullscreen the X
# server's screen is 3840 x 2160 with a window manager (openbox: Xvfb alone
# cannot resize a window) and the game runs with --fullscreen.
#
# The build directory (default: build) holds the game, its data file and its
# module. The game runs as a new player runs it: no settings file (a fresh
# home directory) and none of the game's environment variables, except
# MORVELIN_FRAME_LOG, through which it writes the time of every frame
# shown and the tick count its turn began with. MORVELIN_PRESENT=cpu or
# gpu, when set, is passed on to measure one way of showing frames, and so
# are SDL_AUDIODRIVER (the game's own choice when unset) and
# MORVELIN_X11_IMAGE.
set -euo pipefail

FULLSCREEN=0
LATE=0
FLOOR=0
while [ $# -gt 0 ]; do
  case "$1" in
    --fullscreen) FULLSCREEN=1; shift ;;
    --late) LATE=1; shift ;;
    --floor) FLOOR=1; shift ;;
    *) break ;;
  esac
done
BUILD_DIR="$(cd "${1:-build}" && pwd)"
PLAY_SECONDS="${2:-15}"
SOURCE_DIR="$(cd "$(dirname "$0")/../.." && pwd)"
LATE_RECORDING="$SOURCE_DIR/tests/data/late_game.txt"
LATE_FROM=97
LATE_SECONDS=17
TITLE_SECONDS=5
SCREEN=1600x1200
[ "$FULLSCREEN" = 1 ] && SCREEN=3840x2160
for tool in Xvfb xdotool xdpyinfo python3; do
  command -v "$tool" >/dev/null || { echo "measure_play: $tool is needed" >&2; exit 1; }
done
if [ "$FULLSCREEN" = 1 ] && ! command -v openbox >/dev/null; then
  echo "measure_play: openbox is needed for --fullscreen (Debian package openbox)" >&2
  exit 1
fi
[ -x "$BUILD_DIR/morvelin" ] || { echo "measure_play: no game in $BUILD_DIR" >&2; exit 1; }
FLOOR_PROGRAM="$BUILD_DIR/tools/morvelin-x11-floor"
if [ "$FLOOR" = 1 ] && [ ! -x "$FLOOR_PROGRAM" ]; then
  echo "measure_play: no $FLOOR_PROGRAM (build the morvelin-x11-floor target)" >&2
  exit 1
fi

WORK="$(mktemp -d /tmp/morvelin-measure-XXXXXX)"
XVFB_PID=""
WM_PID=""
GAME_PID=""
cleanup() {
  if [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; then kill -KILL "$GAME_PID" 2>/dev/null || true; fi
  if [ -n "$WM_PID" ]; then kill "$WM_PID" 2>/dev/null || true; wait "$WM_PID" 2>/dev/null || true; fi
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
die() { echo "measure_play: $*" >&2; exit 1; }

: > "$WORK/display"
Xvfb -displayfd 3 -noreset -screen 0 "${SCREEN}x24" -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
[ -s "$WORK/display" ] || die "Xvfb did not start"
export DISPLAY=":$(tr -d '[:space:]' < "$WORK/display")"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || die "the X server on $DISPLAY does not answer"
if [ "$FULLSCREEN" = 1 ]; then
  HOME="$WORK" openbox >"$WORK/openbox.log" 2>&1 &
  WM_PID=$!
  sleep 1
fi

mkdir -p "$WORK/game"
cp "$BUILD_DIR/morvelin" "$WORK/game/"
for f in morvelin.dat morvelin.mod; do
  [ -f "$BUILD_DIR/$f" ] || die "no $f in $BUILD_DIR"
  cp "$BUILD_DIR/$f" "$WORK/game/"
done

# Clock ticks (user + system) of a process, all its threads.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
frames() { if [ -f "$WORK/frames.log" ]; then wc -l < "$WORK/frames.log"; else echo 0; fi; }

# Starts the game with the arguments given, noting the monotonic time just
# before it is executed (for the time to its first frame).
start_game() {
  rm -rf "$WORK/home" "$WORK/frames.log"
  mkdir -p "$WORK/home"
  local env=(env -i "PATH=$PATH" "HOME=$WORK/home" "DISPLAY=$DISPLAY"
             "XDG_CONFIG_HOME=$WORK/home/.config" "XDG_DATA_HOME=$WORK/home/.local/share"
             "MORVELIN_FRAME_LOG=$WORK/frames.log")
  [ -n "${MORVELIN_PRESENT:-}" ] && env+=("MORVELIN_PRESENT=$MORVELIN_PRESENT")
  [ -n "${SDL_AUDIODRIVER:-}" ] && env+=("SDL_AUDIODRIVER=$SDL_AUDIODRIVER")
  [ -n "${MORVELIN_X11_IMAGE:-}" ] && env+=("MORVELIN_X11_IMAGE=$MORVELIN_X11_IMAGE")
  local size=()
  [ "$FULLSCREEN" = 1 ] && size=(--fullscreen)
  ( cd "$WORK/game" && exec "${env[@]}" python3 -c '
import os, sys, time
open(sys.argv[1], "w").write(str(time.monotonic_ns()))
os.execv(sys.argv[2], sys.argv[2:])' "$WORK/launched" ./morvelin "${size[@]}" "$@" \
      >"$WORK/stdout" 2>"$WORK/stderr" ) &
  GAME_PID=$!
  WINDOW=""
  for _ in $(seq 200); do
    WINDOW="$(xdotool search --onlyvisible --pid "$GAME_PID" --name '^Morvelin$' 2>/dev/null | head -n 1 || true)"
    [ -n "$WINDOW" ] && break
    kill -0 "$GAME_PID" 2>/dev/null || die "the game ended: $(cat "$WORK/stderr")"
    sleep 0.1
  done
  [ -n "$WINDOW" ] || die "no window"
  for _ in $(seq 100); do grep -qv '^#' "$WORK/frames.log" 2>/dev/null && break; sleep 0.1; done
  grep -q '^# ' "$WORK/frames.log" 2>/dev/null || die "the game wrote no frame log"
}

stop_game() {
  xdotool key Escape 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$GAME_PID" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$GAME_PID" 2>/dev/null; then kill -TERM "$GAME_PID"; fi
  wait "$GAME_PID" 2>/dev/null || true
  GAME_PID=""
}

focus() {
  xdotool mousemove --window "$WINDOW" 10 10
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
}

# The start: time to the first frame, peak memory, threads.
report_start() {
  python3 - "$WORK/launched" "$WORK/frames.log" "/proc/$GAME_PID/status" <<'EOF'
import sys
launched = int(open(sys.argv[1]).read())
first = next(int(l.split()[0]) for l in open(sys.argv[2]) if l.strip() and not l.startswith("#"))
status = dict(l.split(":", 1) for l in open(sys.argv[3]) if ":" in l)
print(f"start  first frame {(first - launched) / 1e6:.0f} ms after launch; peak memory"
      f" {int(status['VmHWM'].split()[0]) / 1024:.1f} MB, now {int(status['VmRSS'].split()[0]) / 1024:.1f} MB;"
      f" {status['Threads'].strip()} threads")
EOF
}

# Plays while a phase lasts: every half second the next piece is sent
# 0 to 4 columns left or right, so that the well fills evenly and a minute
# of play does not end with a tower at the spawn column.
play_keys() {
  local n=0
  while :; do
    sleep 0.5
    case $((n % 9)) in
      0) ;; 1) xdotool key --delay 40 Left ;; 2) xdotool key --delay 40 Right ;; 3) xdotool key --delay 40 Left Left ;;
      4) xdotool key --delay 40 Right Right ;; 5) xdotool key --delay 40 Left Left Left ;; 6) xdotool key --delay 40 Right Right Right ;;
      7) xdotool key --delay 40 Left Left Left Left ;; 8) xdotool key --delay 40 Right Right Right Right ;;
    esac
    n=$((n + 1))
  done
}

# One phase: $1 its name, $2 seconds; $3 "keys" to play meanwhile.
measure() {
  local g0 x0 f0 t0 g1 x1 f1 t1 keys=""
  g0=$(ticks "$GAME_PID"); x0=$(ticks "$XVFB_PID"); f0=$(frames); t0=$(date +%s.%N)
  if [ "${3:-}" = keys ]; then
    play_keys >/dev/null 2>&1 &
    keys=$!
  fi
  sleep "$2"
  if [ -n "$keys" ]; then kill "$keys" 2>/dev/null || true; wait "$keys" 2>/dev/null || true; fi
  if ! kill -0 "$GAME_PID" 2>/dev/null; then
    echo "$1 the game ended before the phase did: not measured"
    return 0
  fi
  g1=$(ticks "$GAME_PID"); x1=$(ticks "$XVFB_PID"); f1=$(frames); t1=$(date +%s.%N)
  python3 - "$1" "$g0" "$g1" "$x0" "$x1" "$t0" "$t1" "$f0" "$f1" "$WORK/frames.log" \
    "$(getconf CLK_TCK)" <<'EOF'
import sys
name, g0, g1, x0, x1, t0, t1, f0, f1, log, hz = sys.argv[1:]
elapsed = float(t1) - float(t0)
hz = float(hz)
game = (int(g1) - int(g0)) / hz / elapsed * 100
xs = (int(x1) - int(x0)) / hz / elapsed * 100
try:
    lines = open(log).read().split("\n")[int(f0):int(f1)]
except OSError:
    lines = []
lines = [l.split() for l in lines if l.strip() and not l.startswith("#")]
times = [int(l[0]) for l in lines]
drawn = sum(1 for l in lines if l[1] == "1")
line = f"{name:6s} CPU {game + xs:5.1f} % of one core (game {game:.1f} %, X server {xs:.1f} %)"
if len(times) > 2:
    gaps = sorted((b - a) / 1e6 for a, b in zip(times, times[1:]))
    p99 = gaps[min(len(gaps) - 1, int(round(0.99 * (len(gaps) - 1))))]
    fps = (len(times) - 1) / ((times[-1] - times[0]) / 1e9)
    line += (f"; {fps:.2f} frames/s ({drawn} of {len(times)} drawn anew), interval 99th percentile"
             f" {p99:.1f} ms, longest {gaps[-1]:.1f} ms")
    # Turns: frames that carry their turn's tick count (not "-").
    counts = [int(l[2]) for l in lines if len(l) > 2 and l[2] != "-"]
    steps = [b - a for a, b in zip(counts, counts[1:])]
    if steps and any(c > 0 for c in counts):
        none = sum(1 for s in steps if s == 0)
        more = sum(1 for s in steps if s >= 2)
        line += f"; turns with 0 ticks {none}, with 2 or more {more}, of {len(steps)}"
else:
    line += f"; {len(times)} frames shown"
print(line)
EOF
}

# Ticks a turn from the game's own recording, for the early game.
report_recording() {
  local recording
  recording="$(ls -t "$WORK"/home/.local/share/morvelin/games/*.txt 2>/dev/null | head -n 1 || true)"
  [ -n "$recording" ] || { echo "record no recording of the early game found"; return; }
  python3 - "$recording" <<'EOF'
import sys
play = False
counts = {}
for line in open(sys.argv[1]):
    words = line.split()
    if not words:
        continue
    if words[0] == "play":
        play = True
        continue
    if not play or not words[0].isdigit():
        if play and words[0] in ("after", "ending", "turns"):
            break
        continue
    repeat = int(words[1][1:]) if len(words) > 1 and words[1].startswith("x") else 1
    counts[int(words[0])] = counts.get(int(words[0]), 0) + repeat
turns = sum(counts.values())
others = sum(n for t, n in counts.items() if t != 1)
print(f"record the early game's recording: {others} of {turns} turns held other than one tick"
      f" ({', '.join(f'{n} with {t}' for t, n in sorted(counts.items()) if t != 1) or 'none'})")
EOF
}

# One run of the floor program: $1 the phase's name, then its window size,
# boxes and box size; measured from 3 s in for 15 s.
measure_floor() {
  "$FLOOR_PROGRAM" "$2" "$3" "$4" 20 2>"$WORK/floor.log" &
  local floor=$! g0 x0 t0 g1 x1 t1
  sleep 3
  kill -0 "$floor" 2>/dev/null || die "morvelin-x11-floor: $(cat "$WORK/floor.log")"
  g0=$(ticks "$floor"); x0=$(ticks "$XVFB_PID"); t0=$(date +%s.%N)
  sleep 15
  g1=$(ticks "$floor"); x1=$(ticks "$XVFB_PID"); t1=$(date +%s.%N)
  wait "$floor" || die "morvelin-x11-floor: $(cat "$WORK/floor.log")"
  python3 - "$1" "$g0" "$g1" "$x0" "$x1" "$t0" "$t1" "$(getconf CLK_TCK)" "$3" "$4" <<'EOF'
import sys
name, g0, g1, x0, x1, t0, t1, hz, boxes, box = sys.argv[1:]
elapsed = (float(t1) - float(t0)) * float(hz) / 100
own = (int(g1) - int(g0)) / elapsed
xs = (int(x1) - int(x0)) / elapsed
w, h = (int(v) for v in box.split("x"))
pixels = int(boxes) * w * h if int(boxes) > 0 else 1
print(f"{name:6s} CPU {own + xs:5.1f} % of one core (floor program {own:.1f} %, X server {xs:.1f} %);"
      f" {pixels:,} pixels a frame in {max(int(boxes), 1)} boxes, 70.09 frames/s")
EOF
}

if [ "$FLOOR" = 1 ]; then
  size="1280x960"
  [ "$FULLSCREEN" = 1 ] && size="${SCREEN}"
  read -r boxes box < <(python3 - "$size" <<'EOF'
import math, sys
w, h = (int(v) for v in sys.argv[1].split("x"))
place = min(w, h * 4 // 3) * min(h, w * 3 // 4)
side = max(1, round(math.sqrt(55000 * place / (1280 * 960) / 50)))
print(50, f"{side}x{side}")
EOF
)
  echo "floor of showing frames on this X server, window $size, $(nproc) processors: $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')"
  measure_floor floor1 "$size" 0 1x1
  measure_floor floorL "$size" "$boxes" "$box"
  exit 0
fi

start_game
echo "$(head -n 1 "$WORK/frames.log" 2>/dev/null | sed 's/^# //')"
geometry="$(xdotool getwindowgeometry "$WINDOW" | sed -n 's/.*Geometry: //p')"
echo "window $geometry, $(nproc) processors: $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')"
sleep 1
report_start
measure title "$TITLE_SECONDS"
focus
xdotool key F2 F2 Return  # easy: the slowest fall, the longest game
sleep 1
measure play "$PLAY_SECONDS" keys
stop_game
report_recording

if [ "$LATE" = 1 ]; then
  [ -f "$LATE_RECORDING" ] || die "no $LATE_RECORDING"
  start_game --playback "$LATE_RECORDING"
  sleep "$LATE_FROM"
  measure late "$LATE_SECONDS"
  stop_game
fi
