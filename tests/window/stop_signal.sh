#!/usr/bin/env bash
# SIGTERM on the title screen and during the game ends the program the
# orderly way: the closing screen with a score of 0 and exit code 0, within
# a fraction of a second.
source "$(dirname "$0")/common.bash" "$1" "$2"

start_xvfb
prepare_game

stop_and_check() {
  local started ended
  started=$(date +%s%N)
  kill -TERM "$GAME_PID"
  wait_for_exit 5
  ended=$(date +%s%N)
  [ "$GAME_STATUS" = 0 ] || fail "$1: exit code $GAME_STATUS, not 0"
  expect_closing_screen 0
  local ms=$(( (ended - started) / 1000000 ))
  [ "$ms" -lt 1000 ] || fail "$1: took $ms ms to end"
  echo "$1: ended in $ms ms"
}

# Waiting for a key on the title screen.
start_game "MORVELIN_FRAME_LOG=$WORK/frames.log"
wait_for_window
wait_until 20 "the title screen was not shown" frames_beyond 0
game_running || fail "the game ended on the title screen without a key"
stop_and_check "SIGTERM on the title screen"

# In the middle of the game, with the music and the retrace timer running.
rm -f "$WORK/frames.log"
start_game "MORVELIN_FRAME_LOG=$WORK/frames.log"
wait_for_window
wait_until 20 "the title screen was not shown" frames_beyond 0
title=$(frames)
press_keys Return
wait_until 20 "the game did not start" frames_beyond "$(( title + 35 ))"
game_running || fail "the game ended by itself"
stop_and_check "SIGTERM during the game"
echo "PASS: SIGTERM ends the run the orderly way"
