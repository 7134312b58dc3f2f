#!/usr/bin/env bash
# The real game against everything that can go wrong around it, in an X
# server of its own: a missing, unreadable or short data file, a bad module,
# no audio device, no display, stop signals at every stage, and a flood of
# keys. Each case checks the message, the exit code and that nothing else
# happened (no closing screen where there must be none, no crash).
# Usage: faults.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build="$(cd "${1:?build directory}" && pwd)"
[ -x "$build/morvelin" ] || { echo "FAIL: no game binary in $build"; exit 1; }

failures=0
fail() {
  echo "FAIL [$case_name]: $*"
  sed 's/^/    stdout: /' "$run/stdout" 2>/dev/null | head -n 20
  sed 's/^/    stderr: /' "$run/stderr" 2>/dev/null | head -n 20
  failures=$((failures + 1))
}

display=""
for n in $(seq 200 259); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "FAIL: no free X display number"; exit 1; }
top="$(mktemp -d)"
chmod 755 "$top"
Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp -noreset >"$top/xvfb.log" 2>&1 &
xvfb=$!
game=""
cleanup() {
  [ -n "$game" ] && kill -9 "$game" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$top"
}
trap cleanup EXIT
export DISPLAY="$display"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "FAIL: the X server did not answer"; exit 1; }

# A directory of its own for every case, with a copy of the game beside its
# data file and module, so that nothing is found in the build directory.
new_case() {
  case_name="$1"
  run="$top/$1"
  mkdir -p "$run"
  chmod 755 "$run"
  cp "$build/morvelin" "$run/"
  cp "$build/morvelin.dat" "$build/morvelin.mod" "$run/"
}

# start [ENV=VALUE ...]: the game in the case's directory.
start() {
  (cd "$run" && exec env SDL_AUDIODRIVER="${AUDIO:-dummy}" XDG_CONFIG_HOME="$run/config" "$@" \
    ./morvelin --no-text-screen >"$run/stdout" 2>"$run/stderr") &
  game=$!
}

window=""
find_window() {
  window=""
  for _ in $(seq 150); do
    window="$(xdotool search --onlyvisible --name '^Morvelin' 2>/dev/null | head -n 1)"
    [ -n "$window" ] && break
    kill -0 "$game" 2>/dev/null || return 1
    sleep 0.1
  done
  [ -n "$window" ] || return 1
  xdotool mousemove --window "$window" 10 10 2>/dev/null
  xdotool windowfocus --sync "$window" 2>/dev/null
  sleep 0.3
}

keys() { xdotool key --delay "${DELAY:-60}" "$@" 2>/dev/null; }

# finish SECONDS: waits for the game to end; sets $code (999 when it did not).
finish() {
  code=999
  for _ in $(seq $(($1 * 10))); do
    if ! kill -0 "$game" 2>/dev/null; then
      wait "$game"
      code=$?
      game=""
      return
    fi
    sleep 0.1
  done
  kill -9 "$game" 2>/dev/null
  wait "$game" 2>/dev/null
  game=""
}

expect_code() { [ "$code" = "$1" ] || fail "exit code $code, expected $1"; }
expect_stderr() { grep -qF -- "$1" "$run/stderr" || fail "stderr lacks: $1"; }
expect_closing_screen() {
  grep -q "^Thank you for playing Morvelin" "$run/stdout" || fail "no closing screen"
  grep -qE "^You scored -?[0-9]+$" "$run/stdout" || fail "no score line"
}
expect_no_closing_screen() { [ ! -s "$run/stdout" ] || fail "something was printed on stdout"; }
expect_stderr_lines() {
  local n
  n=$(wc -l <"$run/stderr")
  [ "$n" -eq "$1" ] || fail "$n lines on stderr, expected $1"
}

# ---------------------------------------------------------------- data file

new_case missing-data
rm "$run/morvelin.dat"
start
finish 10
expect_code 103
# The report line first, then one line for every place looked at.
[ "$(head -n 1 "$run/stderr")" = "Runtime error 103: file not open (morvelin.dat)" ] ||
  fail "the report line is not the first line on stderr"
expect_stderr "morvelin: looked for $run/morvelin.dat (the current directory): No such file or directory"
[ "$(tail -n +2 "$run/stderr" | grep -vc '^morvelin: looked for /.* (.*): ')" = 0 ] ||
  fail "a line after the report that names no place"
expect_no_closing_screen

new_case data-is-a-directory
rm "$run/morvelin.dat"
mkdir "$run/morvelin.dat"
start
finish 10
expect_code 21
expect_stderr "Runtime error 21: "
expect_stderr "(morvelin.dat)"
expect_no_closing_screen

new_case unreadable-data
chmod 000 "$run/morvelin.dat"
if [ "$(id -u)" -eq 0 ]; then
  chmod 755 "$run/morvelin"
  start setpriv --reuid=65534 --regid=65534 --clear-groups
else
  start
fi
finish 10
expect_code 103
expect_stderr "Runtime error 103: file not open (morvelin.dat)"
expect_no_closing_screen

# Short files: one byte short inside each block, and ending exactly where a
# block should begin. The first two blocks fail before the title screen
# waits; the others after a key has started the game.
offsets=(0 1024 65024 65248 65472 66496 130496)
for b in 1 2 3 4 5 6; do
  for size in $((offsets[b] - 1)) $((offsets[b - 1])); do
    [ "$size" -eq 0 ] && [ "$b" -gt 1 ] && continue
    new_case "short-$size"
    head -c "$size" "$build/morvelin.dat" >"$run/morvelin.dat"
    start
    if [ "$b" -ge 3 ]; then
      find_window || fail "no title screen for a file of $size bytes"
      keys Return
    fi
    finish 10
    expect_code 100
    expect_stderr "Runtime error 100: disk read error (morvelin.dat)"
    expect_stderr_lines 1
    expect_no_closing_screen
  done
done

# A write-protected file and one with bytes after the last block run as
# usual: title, start, Esc, closing screen.
play_short_game() {
  find_window || { fail "no window"; return; }
  keys Return
  sleep 0.5
  keys Escape
  finish 15
  expect_code 0
  expect_closing_screen
}

new_case write-protected-data
chmod 444 "$run/morvelin.dat"
start
play_short_game

new_case data-with-extra-bytes
head -c 4096 /dev/urandom >>"$run/morvelin.dat"
start
play_short_game

# ---------------------------------------------------------------- module

# A small but complete module of another format: an Extended Module with
# one empty pattern and no instruments.
make_other_format() {
  python3 - "$1" <<'EOF'
import struct, sys
header = b"Extended Module: " + b"other format".ljust(20, b"\0") + b"\x1a"
header += b"tracker".ljust(20, b"\0") + struct.pack("<H", 0x0104)
orders = bytes(256)
header += struct.pack("<IHHHHHHHH", 276, 1, 0, 4, 1, 0, 1, 6, 125) + orders
pattern = struct.pack("<IBHH", 9, 0, 64, 64 * 4) + b"\x80" * (64 * 4)
open(sys.argv[1], "wb").write(header + pattern)
EOF
}

for kind in missing empty truncated random other-format; do
  new_case "module-$kind"
  case $kind in
    missing) rm "$run/morvelin.mod"; message="MIDAS Error: Unable to open file" ;;
    empty) : >"$run/morvelin.mod"; message="MIDAS Error: Invalid module file" ;;
    truncated) head -c 1500 "$build/morvelin.mod" >"$run/morvelin.mod"
      message="MIDAS Error: Invalid module file" ;;
    random) head -c 50000 /dev/urandom >"$run/morvelin.mod"; message="MIDAS Error: Invalid module file" ;;
    other-format) make_other_format "$run/morvelin.mod"; message="MIDAS Error: Invalid module file" ;;
  esac
  start
  find_window || fail "no title screen"
  keys Return
  finish 10
  [ "$code" != 0 ] && [ "$code" != 999 ] && [ "$code" -lt 128 ] || fail "exit code $code"
  expect_stderr "$message"
  expect_no_closing_screen
  xdotool search --onlyvisible --name '^Morvelin' >/dev/null 2>&1 && fail "the window is still there"
done

# ---------------------------------------------------------------- devices

new_case no-audio-device
AUDIO=no-such-driver start
play_short_game
expect_stderr "no sound device"
expect_stderr_lines 1

new_case no-display
(cd "$run" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
  ./morvelin >"$run/stdout" 2>"$run/stderr") &
game=$!
finish 10
[ "$code" != 0 ] && [ "$code" != 999 ] && [ "$code" -lt 128 ] || fail "exit code $code"
expect_stderr_lines 1
expect_no_closing_screen

# ---------------------------------------------------------------- stopping

# A stop signal ends the run the orderly way within a fraction of a second:
# closing screen with the score so far, exit 0.
for signal in INT TERM; do
  new_case "sig$signal-at-start-up"
  start
  sleep 0.05
  kill -s "$signal" "$game"
  finish 3
  expect_code 0
  expect_closing_screen

  new_case "sig$signal-on-title"
  start
  find_window || fail "no title screen"
  kill -s "$signal" "$game"
  finish 2
  expect_code 0
  expect_closing_screen

  new_case "sig$signal-in-game"
  start
  find_window || fail "no title screen"
  keys Return
  sleep 1
  kill -s "$signal" "$game"
  finish 2
  expect_code 0
  expect_closing_screen
  grep -qx "You scored 0" "$run/stdout" || fail "wrong score"
done

# A flood of key presses in the game, then a stop request: the game keeps
# up, nothing crashes, and the stop is not lost behind the keys.
new_case key-flood
start
find_window || fail "no title screen"
keys Return
flood=()
for _ in $(seq 300); do flood+=(Left Right Up a b space F1 F3 Home Left); done
DELAY=0 keys "${flood[@]}"
kill -0 "$game" 2>/dev/null || fail "the game ended during the flood"
kill -s TERM "$game"
finish 3
expect_code 0
expect_closing_screen

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all fault cases passed"
