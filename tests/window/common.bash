# Shared by the real-window tests (tests/window/*.sh): an X server of the
# test's own, a game directory with the real binary, the data file and the
# module, and helpers to drive the window with xdotool.
#
# Source it with the build directory and the source directory as arguments:
#   source "$(dirname "$0")/common.bash" "$1" "$2"
set -euo pipefail

BUILD_DIR="$(cd "$1" && pwd)"
SOURCE_DIR="$(cd "$2" && pwd)"
WORK="$(mktemp -d /tmp/morvelin-window-XXXXXX)"
GAME_DIR="$WORK/game"
XVFB_PID=""
GAME_PID=""
WINDOW=""
GAME_STATUS=""

cleanup() {
  if [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; then kill -KILL "$GAME_PID" 2>/dev/null || true; fi
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  for f in stdout stderr; do
    if [ -s "$WORK/$f" ]; then echo "--- the game's $f:" >&2; head -c 4000 "$WORK/$f" >&2; fi
  done
  exit 1
}

# An X server on a display number nobody uses (Xvfb picks it: -displayfd).
# -noreset: without it Xvfb resets itself whenever its last client leaves,
# and a client that connects just then (the game, right after the probe
# below) can lose its server.
start_xvfb() {
  : > "$WORK/display"
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$WORK/display" \
    >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 100); do
    [ -s "$WORK/display" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
    sleep 0.1
  done
  export DISPLAY=":$(tr -d '[:space:]' < "$WORK/display")"
  for _ in $(seq 100); do
    xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "the X server on $DISPLAY does not answer"
}

# A data file of the right size whose title palette gives index 0 the colour
# (200, 100, 40), so the title screen's background is that colour; all else
# is zero (every piece is one cell at its anchor). Only a test that asks for
# it gets it (prepare_game --fixture-data).
write_fixture_data() {
  { printf '\x00\xc8\x64\x28'; head -c 130492 /dev/zero; } > "$1"
}

# The game directory: a copy of the real binary (so that "beside the
# executable" is this directory) with the build's own data file and module.
# A build that did not make them fails the test: the window tests play what
# the build made, never a stand-in. Options: --fixture-data (the fixture data
# file above in place of the build's), --no-module.
prepare_game() {
  local fixture_data=0 module=1
  for option in "$@"; do
    case "$option" in
      --fixture-data) fixture_data=1 ;;
      --no-module) module=0 ;;
      *) fail "prepare_game: unknown option $option" ;;
    esac
  done
  mkdir -p "$GAME_DIR"
  [ -x "$BUILD_DIR/morvelin" ] || fail "the build made no game ($BUILD_DIR/morvelin)"
  cp "$BUILD_DIR/morvelin" "$GAME_DIR/morvelin"
  if [ "$fixture_data" = 1 ]; then
    write_fixture_data "$GAME_DIR/morvelin.dat"
  else
    [ -s "$BUILD_DIR/morvelin.dat" ] || fail "the build made no data file ($BUILD_DIR/morvelin.dat)"
    cp "$BUILD_DIR/morvelin.dat" "$GAME_DIR/"
  fi
  if [ "$module" = 1 ]; then
    [ -s "$BUILD_DIR/morvelin.mod" ] || fail "the build made no music module ($BUILD_DIR/morvelin.mod)"
    cp "$BUILD_DIR/morvelin.mod" "$GAME_DIR/"
  fi
}

# The game's command line for start_game. The closing screen in the window
# waits for a key, so it is off unless a test asks for it.
GAME_ARGS=(--no-text-screen)

# Starts the game in its directory (or in RUN_DIR when that is set); extra
# arguments are environment settings (NAME=value). Audio goes to SDL's dummy
# device unless one is given. The settings folder is the test's own, so the
# machine's settings never count.
start_game() {
  (
    cd "${RUN_DIR:-$GAME_DIR}"
    exec env SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" \
      "$@" "$GAME_DIR/morvelin" "${GAME_ARGS[@]}" >"$WORK/stdout" 2>"$WORK/stderr"
  ) &
  GAME_PID=$!
}

game_running() { kill -0 "$GAME_PID" 2>/dev/null; }

# Waits for the game's window to be shown (sets WINDOW); while it plays a
# recording back its title says so.
wait_for_window() {
  for _ in $(seq 200); do
    WINDOW="$(xdotool search --onlyvisible --name '^Morvelin($| - watching )' 2>/dev/null | head -n 1 || true)"
    [ -n "$WINDOW" ] && return 0
    game_running || fail "the game ended before its window was shown"
    sleep 0.1
  done
  fail "no window named Morvelin within 20 s"
}

# Gives the window the keyboard (no window manager: focus follows the
# pointer) and types the keys.
press_keys() {
  xdotool mousemove --window "$WINDOW" 10 10
  xdotool windowfocus --sync "$WINDOW"
  xdotool key --delay 60 "$@"
}

# Waits up to $1 seconds (a whole number) for the command after $2 to
# succeed, trying it every tenth of a second; fails with $2 when it never
# does. A test waits for what it expects this way, never for a fixed time.
wait_until() {
  local limit=$1 what=$2
  shift 2
  local deadline=$(( $(date +%s%N) + limit * 1000000000 ))
  until "$@"; do
    [ "$(date +%s%N)" -lt "$deadline" ] || fail "$what (waited $limit s)"
    sleep 0.1
  done
}

# The frames shown so far, from the frame log a test asks for with
# start_game "MORVELIN_FRAME_LOG=$WORK/frames.log" (one line per frame after
# its first line; remove the file before each start, or the last run's
# frames count).
frames() { [ -s "$WORK/frames.log" ] && echo $(( $(wc -l <"$WORK/frames.log") - 1 )) || echo 0; }
frames_beyond() { [ "$(frames)" -gt "$1" ]; }
# True once no frame has been shown for a fifth of a second.
frames_stopped() {
  local before
  before=$(frames)
  sleep 0.2
  [ "$(frames)" = "$before" ]
}

# Waits up to $1 seconds for the game to end; sets GAME_STATUS.
wait_for_exit() {
  local limit=$(( $1 * 10 ))
  for _ in $(seq "$limit"); do
    if ! game_running; then
      set +e
      wait "$GAME_PID"
      GAME_STATUS=$?
      set -e
      GAME_PID=""
      return 0
    fi
    sleep 0.1
  done
  fail "the game did not end within $1 s"
}

# After the game: waits up to 60 s for the closing screen on standard output,
# then presses a key to end the text screen that shows it in the window,
# again until the game has ended (presses in the text screen's first second
# do not count).
end_text_screen() {
  for _ in $(seq 600); do
    grep -q '^You scored ' "$WORK/stdout" 2>/dev/null && break
    game_running || return 0
    sleep 0.1
  done
  for _ in $(seq 40); do
    game_running || return 0
    press_keys space
    sleep 0.3
  done
}

# The closing screen on standard output, with the score.
expect_closing_screen() {
  grep -q '^Thank you for playing Morvelin' "$WORK/stdout" || fail "no closing screen"
  grep -qx "You scored $1" "$WORK/stdout" || fail "no line 'You scored $1'"
}

# The colour of one pixel of the window, as "r,g,b".
pixel_at() {
  timeout 20 import -window "$WINDOW" "$WORK/shot.png" || fail "no screenshot of the window"
  convert "$WORK/shot.png" -format \
    "%[fx:round(255*p{$1,$2}.r)],%[fx:round(255*p{$1,$2}.g)],%[fx:round(255*p{$1,$2}.b)]" info:
}
