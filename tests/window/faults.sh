#!/usr/bin/env bash
# The real game against everything that can go wrong around it, in an X
# server of its own: a missing, unreadable, short or blocking data file, a
# bad, blocking or huge module, memory running out while the module loads,
# no audio device, closed standard descriptors, a bad or missing display,
# stop signals at every stage, and a flood of keys. Each case checks the
# message, the exit code, that the game ends within a few seconds, and that
# nothing else happened (no closing screen where there must be none, no
# crash).
# Usage: faults.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/common.bash" "$1" "$2"
[ -x "$BUILD_DIR/morvelin" ] || fail "no game binary in $BUILD_DIR"
start_xvfb

# From here on a failed check is counted and the next case runs.
set +e
build="$BUILD_DIR"
top="$WORK"
chmod 755 "$top"
failures=0
fail() {
  echo "FAIL [$case_name]: $*"
  sed 's/^/    stdout: /' "$run/stdout" 2>/dev/null | head -n 20
  sed 's/^/    stderr: /' "$run/stderr" 2>/dev/null | head -n 20
  failures=$((failures + 1))
}
game=""
trap '[ -n "$game" ] && kill -9 "$game" 2>/dev/null; cleanup' EXIT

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

# start [ENV=VALUE ...]: the game in the case's directory; with VMLIMIT set,
# under that limit of its address space (in KiB).
# The game logs its frames in the case's directory (case_frames).
start() {
  rm -f "$run/frames.log"
  (cd "$run" && { [ -z "${VMLIMIT:-}" ] || ulimit -v "$VMLIMIT"; } &&
    exec env SDL_AUDIODRIVER="${AUDIO:-dummy}" XDG_CONFIG_HOME="$run/config" \
      MORVELIN_FRAME_LOG="$run/frames.log" "$@" \
      ./morvelin --no-text-screen >"$run/stdout" 2>"$run/stderr") &
  game=$!
}

# The frames the case's game has shown.
case_frames() { [ -s "$run/frames.log" ] && echo $(( $(wc -l <"$run/frames.log") - 1 )) || echo 0; }
# Waits up to $1 seconds for the game to show more than $2 frames.
frames_shown() {
  for _ in $(seq $(($1 * 10))); do
    [ "$(case_frames)" -gt "$2" ] && return 0
    kill -0 "$game" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
# After the key that starts the game: half a second of the game's frames.
in_game() { frames_shown 20 "$(( $1 + 35 ))"; }

# Waits until the game (not the shell or env before it) catches the signal.
catching() {
  local bit=$(( 1 << ($(kill -l "$1") - 1) ))
  for _ in $(seq 500); do
    if grep -qx "Name:.morvelin" "/proc/$game/status" 2>/dev/null; then
      local mask
      mask="$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$game/status" 2>/dev/null)"
      [ -n "$mask" ] && (( (16#$mask & bit) != 0 )) && return 0
    fi
    sleep 0.01
  done
  return 1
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
  # The title screen drawn: it reads keys from here on.
  frames_shown 15 0
}

keys() { xdotool key --delay "${DELAY:-60}" "$@" 2>/dev/null; }

# finish SECONDS: waits for the game to end; sets $code (999 when it did not).
# SECONDS only bounds a hang: the game ends in well under a second when all
# is well, but a machine busy with other work can hold it up for seconds.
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

# A FIFO in place of the data file would block its open or its reads for
# ever: it is refused at once like a file that cannot be opened, whether or
# not a writer holds the other end.
for writer in none idle; do
  new_case "data-fifo-$writer-writer"
  rm "$run/morvelin.dat"
  mkfifo "$run/morvelin.dat"
  holder=""
  if [ "$writer" = idle ]; then
    sleep 60 <>"$run/morvelin.dat" &
    holder=$!
  fi
  start
  finish 10
  expect_code 103
  [ "$(head -n 1 "$run/stderr")" = "Runtime error 103: file not open (morvelin.dat)" ] ||
    fail "the report line is not the first line on stderr"
  expect_stderr "morvelin: looked for $run/morvelin.dat (the current directory): not a regular file"
  expect_no_closing_screen
  [ -n "$holder" ] && kill "$holder" 2>/dev/null
done

# A write-protected file and one with bytes after the last block run as
# usual: title, start, Esc, closing screen.
play_short_game() {
  find_window || { fail "no window"; return; }
  local title
  title=$(case_frames)
  keys Return
  in_game "$title" || fail "the game did not start"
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

for kind in missing empty truncated random other-format over-16-MiB; do
  new_case "module-$kind"
  case $kind in
    missing) rm "$run/morvelin.mod"; message="MIDAS Error: Unable to open file" ;;
    over-16-MiB) truncate -s 17M "$run/morvelin.mod"; message="MIDAS Error: Invalid module file" ;;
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

# A FIFO in place of the module: refused at once with the kit's error, so
# that neither a stop signal nor the window's close button is left waiting
# behind a read that never ends.
for stop in none TERM close; do
  new_case "module-fifo-$stop"
  rm "$run/morvelin.mod"
  mkfifo "$run/morvelin.mod"
  sleep 60 <>"$run/morvelin.mod" &
  holder=$!
  start
  find_window || fail "no title screen"
  keys Return
  # A second for the kit's error to end the run by itself; then the stop.
  for _ in $(seq 10); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$game" 2>/dev/null; then
    case $stop in
      TERM) kill -TERM "$game" ;;
      close) "$build/tests/x11_close_window" "$window" 2>/dev/null ;;
    esac
  fi
  finish 10
  expect_code 1
  expect_stderr "MIDAS Error: Unable to open file"
  expect_no_closing_screen
  kill "$holder" 2>/dev/null
done

# A module that names no song positions: the game plays in silence and says
# so once.
new_case module-song-length-0
printf '\000' | dd of="$run/morvelin.mod" bs=1 seek=950 conv=notrunc 2>/dev/null
start
play_short_game
expect_stderr "morvelin: the module morvelin.mod has a song length of 0; the music is silent"
expect_stderr_lines 1

# Memory running out while the module loads: the kit's "Not enough memory"
# and exit 1, not an abort. The limit is the game's address space on the
# title screen plus 16 MiB: room for the audio device's thread, not for a
# module of almost 16 MB besides. Sanitizer builds reserve far more address
# space than any such limit leaves, so they skip this case.
if ldd "$build/morvelin" 2>/dev/null | grep -qE 'lib(a|t|m)san' ||
   nm -D "$build/morvelin" 2>/dev/null | grep -qE ' __(a|t|m)san_init'; then
  echo "skipped [module-out-of-memory]: a sanitizer build"
else
  new_case module-out-of-memory
  module_size=$(stat -c %s "$run/morvelin.mod")
  head -c $((16000000 - module_size)) /dev/zero >>"$run/morvelin.mod"
  start
  find_window || fail "no title screen"
  address_space=$(awk '/^VmSize:/ { print $2 }' "/proc/$game/status")
  kill -TERM "$game"
  finish 10
  if [ -n "$address_space" ]; then
    VMLIMIT=$((address_space + 16384)) start
    find_window || fail "no title screen under the memory limit"
    keys Return
    finish 20
    expect_code 1
    expect_stderr "MIDAS Error: Not enough memory"
    expect_no_closing_screen
  else
    fail "no address space size for the game"
  fi
fi

# ---------------------------------------------------------------- devices

new_case no-audio-device
AUDIO=no-such-driver start
play_short_game
expect_stderr "no sound device"
expect_stderr_lines 1

# Closed standard descriptors: the game's own lines must not land in
# whatever is opened next (the X connection, say), with no audio device
# (whose line goes to standard error) or with the default driver (on a
# machine without sound hardware the same line, with the audio library's
# own chatter held back). The game runs on and ends the orderly way.
for closed in stdin-stderr stdout-stderr; do
  for audio in none default; do
    new_case "closed-$closed-$audio-audio"
    if [ "$audio" = none ]; then audio_env=(SDL_AUDIODRIVER=no-such-driver); else audio_env=(-u SDL_AUDIODRIVER); fi
    if [ "$closed" = stdin-stderr ]; then
      (cd "$run" && exec env "${audio_env[@]}" XDG_CONFIG_HOME="$run/config" \
        MORVELIN_FRAME_LOG="$run/frames.log" ./morvelin --no-text-screen <&- 2>&- >"$run/stdout") &
    else
      (cd "$run" && exec env "${audio_env[@]}" XDG_CONFIG_HOME="$run/config" \
        MORVELIN_FRAME_LOG="$run/frames.log" ./morvelin --no-text-screen >&- 2>&-) &
    fi
    game=$!
    find_window || fail "no title screen"
    title=$(case_frames)
    keys Return
    in_game "$title" || fail "the game did not start"
    kill -0 "$game" 2>/dev/null || fail "the game ended by itself"
    kill -TERM "$game"
    finish 10
    expect_code 0
    [ "$closed" = stdin-stderr ] && expect_closing_screen
  done
done

# The default audio driver: at most the kit's one line, never the audio
# library's own.
new_case default-audio-driver
(cd "$run" && exec env -u SDL_AUDIODRIVER XDG_CONFIG_HOME="$run/config" \
  MORVELIN_FRAME_LOG="$run/frames.log" ./morvelin --no-text-screen >"$run/stdout" 2>"$run/stderr") &
game=$!
play_short_game
[ "$(wc -l <"$run/stderr")" -le 1 ] || fail "more than one line on stderr"
grep -q "ALSA lib" "$run/stderr" && fail "the audio library's own lines on stderr"

# A display that cannot be opened is named, with the real cause, in one line.
for bad in dead bogus few-descriptors; do
  new_case "display-$bad"
  case $bad in
    dead) name=":64999"; cause="no X server answers there" ;;
    bogus) name="bogus"; cause="not a display name" ;;
    few-descriptors) name="$DISPLAY"; cause="too few file descriptors: at most 5 files may be open" ;;
  esac
  # With five descriptors a sanitizer build's leak check cannot read the
  # process's threads at the exit and fails on its own account; the leak
  # check has nothing to say about this case.
  sanitizer="${ASAN_OPTIONS:-}"
  [ "$bad" != few-descriptors ] || sanitizer="${sanitizer:+$sanitizer:}detect_leaks=0"
  (cd "$run" && exec >"$run/stdout" 2>"$run/stderr" &&
    { [ "$bad" != few-descriptors ] || ulimit -n 5; } &&
    exec env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY="$name" SDL_AUDIODRIVER=dummy \
      ASAN_OPTIONS="$sanitizer" XDG_CONFIG_HOME="$run/config" ./morvelin --no-text-screen) &
  game=$!
  finish 10
  expect_code 2
  expect_stderr "morvelin: cannot open the game's window on the display $name ($cause"
  expect_stderr_lines 1
  expect_no_closing_screen
done

new_case no-display
(cd "$run" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
  ./morvelin >"$run/stdout" 2>"$run/stderr") &
game=$!
finish 10
[ "$code" != 0 ] && [ "$code" != 999 ] && [ "$code" -lt 128 ] || fail "exit code $code"
expect_stderr_lines 1
expect_no_closing_screen

# ---------------------------------------------------------------- stopping

# A stop signal (Ctrl+C, SIGTERM, a closed terminal's SIGHUP, Ctrl+\'s
# SIGQUIT) ends the run the orderly way within a fraction of a second:
# closing screen with the score so far, exit 0.
for signal in INT TERM HUP QUIT; do
  new_case "sig$signal-at-start-up"
  start
  # As early as the game can take the signal: once its handler is in place,
  # which happens before main (before that, the signal's default action is
  # all any program can get; a slow start under a sanitizer showed it).
  catching "$signal" || fail "the game never installed its handler for SIG$signal"
  kill -s "$signal" "$game"
  finish 10
  expect_code 0
  expect_closing_screen

  new_case "sig$signal-on-title"
  start
  find_window || fail "no title screen"
  kill -s "$signal" "$game"
  finish 10
  expect_code 0
  expect_closing_screen

  new_case "sig$signal-in-game"
  start
  find_window || fail "no title screen"
  title=$(case_frames)
  keys Return
  in_game "$title" || fail "the game did not start"
  kill -s "$signal" "$game"
  finish 10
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
finish 10
expect_code 0
expect_closing_screen

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all fault cases passed"
