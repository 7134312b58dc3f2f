#!/usr/bin/env bash
# The X server dies under the game, on the title screen and in the middle of
# the game: the run still ends the orderly way within a few seconds, with the
# closing screen and the score so far on standard output, one line on
# standard error that names the lost display, and exit code 3.
source "$(dirname "$0")/common.bash" "$1" "$2"

prepare_game

# lose_display SIGNAL WHAT: ends the X server with the signal and checks the
# game's end.
lose_display() {
  local display="$DISPLAY" started ended ms
  started=$(date +%s%N)
  kill -s "$1" "$XVFB_PID"
  wait "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=""
  wait_for_exit 10
  ended=$(date +%s%N)
  ms=$(( (ended - started) / 1000000 ))
  [ "$GAME_STATUS" = 3 ] || fail "$2: exit code $GAME_STATUS, not 3"
  expect_closing_screen 0
  [ "$(wc -l < "$WORK/stderr")" = 1 ] || fail "$2: not exactly one line on standard error"
  grep -q "^morvelin: the display $display was lost (" "$WORK/stderr" ||
    fail "$2: not the lost-display line"
  [ "$ms" -lt 5000 ] || fail "$2: took $ms ms to end"
  echo "$2: ended in $ms ms: $(cat "$WORK/stderr")"
}

# Waiting for a key on the title screen.
start_xvfb
rm -f "$WORK/frames.log"
start_game "MORVELIN_FRAME_LOG=$WORK/frames.log"
wait_for_window
wait_until 20 "the title screen was not shown" frames_beyond 0
game_running || fail "the game ended on the title screen without a key"
lose_display TERM "X server ended on the title screen"

# In the middle of the game, with the music and the retrace timer running.
start_xvfb
rm -f "$WORK/frames.log"
start_game "MORVELIN_FRAME_LOG=$WORK/frames.log"
wait_for_window
wait_until 20 "the title screen was not shown" frames_beyond 0
title=$(frames)
press_keys Return
wait_until 20 "the game did not start" frames_beyond "$(( title + 35 ))"
game_running || fail "the game ended by itself"
lose_display KILL "X server killed during the game"
echo "PASS: a lost display ends the run with the closing screen and exit code 3"
