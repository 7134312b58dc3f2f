#!/usr/bin/env bash
# Without morvelin.mod the sound kit fails when the game starts: back to the
# console, "MIDAS Error: Unable to open file" on standard error, no closing
# screen, and a non-zero exit code (1); then the places it was looked for.
source "$(dirname "$0")/common.bash" "$1" "$2"

start_xvfb
prepare_game --no-module
start_game "MORVELIN_FRAME_LOG=$WORK/frames.log"
wait_for_window
wait_until 20 "the title screen was not shown" frames_beyond 0
press_keys Return            # the title screen; the music starts after it
wait_for_exit 30
[ "$GAME_STATUS" = 1 ] || fail "exit code $GAME_STATUS, not 1"
grep -qx 'MIDAS Error: Unable to open file' "$WORK/stderr" || fail "no MIDAS error line"
# After it, every place the module was looked for, the current directory first.
grep -A1 -x 'MIDAS Error: Unable to open file' "$WORK/stderr" | tail -n 1 |
  grep -qx "morvelin: looked for $GAME_DIR/morvelin.mod (the current directory): No such file or directory" ||
  fail "the places looked at do not follow the error line"
if grep -q 'You scored' "$WORK/stdout"; then fail "a closing screen after a kit failure"; fi
echo "PASS: MIDAS Error: Unable to open file, exit 1"
