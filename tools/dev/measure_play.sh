#!/usr/bin/env bash
# What showing the game costs: runs the real game in an X server of its own
# (Xvfb), first on the title screen, then in play, and prints for each phase
# the processor time of the game (all its threads, the graphics driver's
# included) plus the X server's, as a share of one core, and the cadence of
# the frames shown (frames a second, and the 99th percentile and longest
# interval between two of them).
#
#   tools/dev/measure_play.sh [build directory] [seconds of play]
#
# The build directory (default: build) holds the game, its data file and its
# module. The game runs as a new player runs it: no settings file (a fresh
# home directory) and none of the game's environment variables, except
# MORVELIN_FRAME_LOG, through which it writes the time of every frame
# shown. MORVELIN_PRESENT=cpu or gpu, when set, is passed on to measure one
# way of showing frames. SDL_AUDIODRIVER is passed on as well (the game's
# own choice when unset).
set -euo pipefail

BUILD_DIR="$(cd "${1:-build}" && pwd)"
PLAY_SECONDS="${2:-15}"
TITLE_SECONDS=5
for tool in Xvfb xdotool xdpyinfo python3; do
  command -v "$tool" >/dev/null || { echo "measure_play: $tool is needed" >&2; exit 1; }
done
[ -x "$BUILD_DIR/morvelin" ] || { echo "measure_play: no game in $BUILD_DIR" >&2; exit 1; }

WORK="$(mktemp -d /tmp/morvelin-measure-XXXXXX)"
XVFB_PID=""
GAME_PID=""
cleanup() {
  if [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; then kill -KILL "$GAME_PID" 2>/dev/null || true; fi
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
die() { echo "measure_play: $*" >&2; exit 1; }

: > "$WORK/display"
Xvfb -displayfd 3 -noreset -screen 0 1600x1200x24 -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
[ -s "$WORK/display" ] || die "Xvfb did not start"
export DISPLAY=":$(tr -d '[:space:]' < "$WORK/display")"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || die "the X server on $DISPLAY does not answer"

mkdir -p "$WORK/game" "$WORK/home"
cp "$BUILD_DIR/morvelin" "$WORK/game/"
for f in morvelin.dat morvelin.mod; do
  [ -f "$BUILD_DIR/$f" ] || die "no $f in $BUILD_DIR"
  cp "$BUILD_DIR/$f" "$WORK/game/"
done

game_env=(env -i "PATH=$PATH" "HOME=$WORK/home" "DISPLAY=$DISPLAY"
          "XDG_CONFIG_HOME=$WORK/home/.config" "XDG_DATA_HOME=$WORK/home/.local/share"
          "MORVELIN_FRAME_LOG=$WORK/frames.log")
[ -n "${MORVELIN_PRESENT:-}" ] && game_env+=("MORVELIN_PRESENT=$MORVELIN_PRESENT")
[ -n "${SDL_AUDIODRIVER:-}" ] && game_env+=("SDL_AUDIODRIVER=$SDL_AUDIODRIVER")
( cd "$WORK/game" && exec "${game_env[@]}" ./morvelin >"$WORK/stdout" 2>"$WORK/stderr" ) &
GAME_PID=$!

WINDOW=""
for _ in $(seq 200); do
  WINDOW="$(xdotool search --onlyvisible --pid "$GAME_PID" --name '^Morvelin$' 2>/dev/null | head -n 1 || true)"
  [ -n "$WINDOW" ] && break
  kill -0 "$GAME_PID" 2>/dev/null || die "the game ended: $(cat "$WORK/stderr")"
  sleep 0.1
done
[ -n "$WINDOW" ] || die "no window"
geometry="$(xdotool getwindowgeometry "$WINDOW" | sed -n 's/.*Geometry: //p')"
sleep 1
grep -q '^# ' "$WORK/frames.log" 2>/dev/null || die "the game wrote no frame log"

# Clock ticks (user + system) of a process, all its threads.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
frames() { if [ -f "$WORK/frames.log" ]; then wc -l < "$WORK/frames.log"; else echo 0; fi; }
# One phase: $1 its name, $2 seconds.
measure() {
  local g0 x0 f0 t0 g1 x1 f1 t1
  g0=$(ticks "$GAME_PID"); x0=$(ticks "$XVFB_PID"); f0=$(frames); t0=$(date +%s.%N)
  sleep "$2"
  g1=$(ticks "$GAME_PID"); x1=$(ticks "$XVFB_PID"); f1=$(frames); t1=$(date +%s.%N)
  kill -0 "$GAME_PID" 2>/dev/null || die "the game ended during the $1 phase"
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
lines = [l for l in lines if l.strip() and not l.startswith("#")]
times = [int(l.split()[0]) for l in lines]
drawn = sum(1 for l in lines if l.split()[1] == "1")
line = f"{name:6s} CPU {game + xs:5.1f} % of one core (game {game:.1f} %, X server {xs:.1f} %)"
if len(times) > 2:
    gaps = sorted((b - a) / 1e6 for a, b in zip(times, times[1:]))
    p99 = gaps[min(len(gaps) - 1, int(round(0.99 * (len(gaps) - 1))))]
    fps = (len(times) - 1) / ((times[-1] - times[0]) / 1e9)
    line += (f"; {fps:.2f} frames/s ({drawn} of {len(times)} drawn anew), interval 99th percentile"
             f" {p99:.1f} ms, longest {gaps[-1]:.1f} ms")
else:
    line += f"; {len(times)} frames shown"
print(line)
EOF
}

echo "$(head -n 1 "$WORK/frames.log" 2>/dev/null | sed 's/^# //')"
echo "window $geometry, $(nproc) processors: $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')"
measure title "$TITLE_SECONDS"
xdotool mousemove --window "$WINDOW" 10 10
xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
xdotool key Return
sleep 1
measure play "$PLAY_SECONDS"
xdotool key Escape
for _ in $(seq 300); do kill -0 "$GAME_PID" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$GAME_PID" 2>/dev/null; then kill -TERM "$GAME_PID"; fi
wait "$GAME_PID" 2>/dev/null || true
GAME_PID=""
