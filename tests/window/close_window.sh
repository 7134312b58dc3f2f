#!/usr/bin/env bash
# Closing the window on the title screen (the window manager's close
# request) ends the program the orderly way: the closing screen with a score
# of 0 and exit code 0, within a fraction of a second.
source "$(dirname "$0")/common.bash" "$1" "$2"

CLOSER="$BUILD_DIR/tests/x11_close_window"
[ -x "$CLOSER" ] || fail "$CLOSER is not built"
start_xvfb
prepare_game
start_game "MORVELIN_FRAME_LOG=$WORK/frames.log"
wait_for_window
wait_until 20 "the title screen was not shown" frames_beyond 0
game_running || fail "the game ended on the title screen without a key"
"$CLOSER" "$WINDOW"
wait_for_exit 5
[ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS, not 0"
expect_closing_screen 0
echo "PASS: closed window, closing screen, exit 0"
