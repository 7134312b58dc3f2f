#!/usr/bin/env bash
# The real game in an X server of its own, played from the keyboard: the
# title screen, F2 twice (each redraws the title), a key to start, a few
# cursor moves, Esc; then the closing screen with a score of 0 and exit 0.
# It runs from an empty directory: the data file and the module are found
# beside the executable.
source "$(dirname "$0")/common.bash" "$1" "$2"

start_xvfb
prepare_game
mkdir -p "$WORK/elsewhere"
RUN_DIR="$WORK/elsewhere" start_game "MORVELIN_FRAME_LOG=$WORK/frames.log"
wait_for_window
xdotool mousemove --window "$WINDOW" 10 10
xdotool windowfocus --sync "$WINDOW"

# A screenshot once the title screen has drawn more than $2 frames and
# settled.
shot() {
  wait_until 20 "no title screen for $1" frames_beyond "$2"
  wait_until 10 "the title screen does not settle for $1" frames_stopped
  import -window "$WINDOW" "$WORK/$1.png" || fail "no screenshot $1"
}
differing() {
  # compare prints the count of differing pixels on stderr, maybe as 1.2e+03.
  compare -metric AE "$WORK/$1.png" "$WORK/$2.png" null: 2>&1 | awk '{ printf "%d", $1 + 0 }' || true
}

shot title 0
shown=$(frames)
xdotool key --delay 60 F2
shot hard "$shown"
shown=$(frames)
xdotool key --delay 60 F2
shot easy "$shown"
[ "$(differing title hard)" -gt 0 ] || fail "the first F2 did not change the title screen"
[ "$(differing hard easy)" -gt 0 ] || fail "the second F2 did not change the title screen"

# Start, a few moves and a turn, then Esc: the game ends at the next gravity
# step (under a second at the easy speed).
xdotool key --delay 60 Return Left Left Right Up Escape
wait_for_exit 20
[ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS, not 0"
head -n 1 "$WORK/stdout" | grep -q '^Thank you for playing Morvelin' ||
  fail "the closing screen does not start the output"
expect_closing_screen 0
if grep -q 'seasick' "$WORK/stdout"; then fail "a seasick line for a score of 0"; fi
echo "PASS: title, F2 twice, a start key, moves and Esc ended with the closing screen"
