#!/usr/bin/env bash
# Without morvelin.mod the sound kit fails when the game starts: back to the
# console, "MIDAS Error: Unable to open file" on standard error, no closing
# screen, and a non-zero exit code (1); then the places it was looked for.
# The window's text screen shows the same lines until a key, so that a
# player who started the game from a desktop menu sees why it ended.
source "$(dirname "$0")/common.bash" "$1" "$2"

start_xvfb
prepare_game --no-module
# Without the text screen the window closes at once; with it the error
# stays in the window (the cursor blinks on, no more of the game) until a key.
for screen in off on; do
  if [ "$screen" = on ]; then GAME_ARGS=(); else GAME_ARGS=(--no-text-screen); fi
  rm -f "$WORK/frames.log"
  start_game "MORVELIN_FRAME_LOG=$WORK/frames.log"
  wait_for_window
  wait_until 20 "the title screen was not shown" frames_beyond 0
  press_keys Return            # the title screen; the music starts after it
  if [ "$screen" = on ]; then
    wait_until 20 "no MIDAS error line" grep -qx 'MIDAS Error: Unable to open file' "$WORK/stderr"
    frames_now=$(frames)
    wait_until 10 "the error was not shown in the window" frames_beyond "$(( frames_now + 2 ))"
    sleep 1.2                    # a key in the text screen's first second is ignored
    game_running || fail "the window closed before a key was pressed"
    press_keys space
  fi
  wait_for_exit 30
  [ "$GAME_STATUS" = 1 ] || fail "exit code $GAME_STATUS, not 1 (text screen $screen)"
  grep -qx 'MIDAS Error: Unable to open file' "$WORK/stderr" || fail "no MIDAS error line"
  # After it, every place the module was looked for, the current directory first.
  grep -A1 -x 'MIDAS Error: Unable to open file' "$WORK/stderr" | tail -n 1 |
    grep -qx "morvelin: looked for $GAME_DIR/morvelin.mod (the current directory): No such file or directory" ||
    fail "the places looked at do not follow the error line"
  if grep -q 'You scored' "$WORK/stdout"; then fail "a closing screen after a kit failure"; fi
done
echo "PASS: MIDAS Error: Unable to open file, exit 1, shown in the window until a key"
