#!/usr/bin/env bash
# Without any display the program says so in one clear line on standard
# error and exits with code 2, without crashing. (No X server here.)
source "$(dirname "$0")/common.bash" "$1" "$2"

prepare_game
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
set +e
(cd "$GAME_DIR" && SDL_AUDIODRIVER=dummy timeout 30 ./morvelin >"$WORK/stdout" 2>"$WORK/stderr")
status=$?
set -e
[ "$status" = 2 ] || fail "exit code $status, not 2"
[ "$(wc -l < "$WORK/stderr")" = 1 ] || fail "not exactly one line on standard error"
grep -q "^morvelin: cannot open the game's window, no graphical display is available" \
  "$WORK/stderr" || fail "not the no-display message"
[ ! -s "$WORK/stdout" ] || fail "output on standard output"
echo "PASS: $(cat "$WORK/stderr")"
