#!/usr/bin/env bash
# The screenshot key in the real window: Print Screen on the title screen
# writes a 320 x 200 PNG into the pictures folder, named by the date and
# time, whose pixels are exactly the frame tool's title screen; a rebound
# title key (speed on S) changes the next one the way the frame tool's
# --speed does, while F2, no longer bound, does nothing. A pictures folder
# that cannot be made is one line on standard error, and the game goes on.
source "$(dirname "$0")/common.bash" "$1" "$2"

start_xvfb
prepare_game
[ -x "$BUILD_DIR/tools/morvelin-frame" ] || fail "no frame tool in the build"
mkdir -p "$WORK/config/morvelin"
printf 'key_speed = S\n' > "$WORK/config/morvelin/morvelin.cfg"
shots="$WORK/pictures/morvelin"

# Waits for the count of screenshots to reach $1; prints the newest.
wait_for_shot() {
  for _ in $(seq 50); do
    if [ "$(find "$shots" -name '*.png' 2>/dev/null | wc -l)" -ge "$1" ]; then
      ls -t "$shots"/*.png | head -n 1
      return 0
    fi
    sleep 0.1
  done
  fail "no screenshot number $1 in $shots"
}

# Pixel for pixel against the frame tool's title screen at that speed.
same_as_title() {
  "$BUILD_DIR/tools/morvelin-frame" --data "$GAME_DIR/morvelin.dat" --title --speed "$2" \
    --ppm "$WORK/expected.ppm" || fail "the frame tool failed"
  identify -format '%wx%h' "$1" | grep -qx '320x200' || fail "$1 is not 320 x 200"
  differing=$(compare -metric AE "$1" "$WORK/expected.ppm" null: 2>&1 | awk '{ printf "%d", $1 + 0 }')
  [ "$differing" = 0 ] || fail "$1 differs from the frame tool's $2 title in $differing pixels"
}

rm -f "$WORK/frames.log"
start_game "XDG_PICTURES_DIR=$WORK/pictures" "MORVELIN_FRAME_LOG=$WORK/frames.log"
wait_for_window
wait_until 20 "the title screen was not shown" frames_beyond 0
press_keys Print
first=$(wait_for_shot 1)
basename "$first" | grep -qE '^morvelin-[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6}(-[0-9]+)?\.png$' ||
  fail "the screenshot's name is $(basename "$first")"
same_as_title "$first" medium
# F2, no longer bound, then the rebound S: S redraws the title at the next
# speed; once its frames have come and gone, the picture is hard, unless F2
# stepped the speed too.
shown=$(frames)
press_keys F2 s
wait_until 10 "the rebound speed key did not redraw the title screen" frames_beyond "$shown"
wait_until 10 "the title screen does not settle" frames_stopped
press_keys Print
second=$(wait_for_shot 2)
same_as_title "$second" hard
game_running || fail "the game left the title screen"
[ ! -s "$WORK/stderr" ] || fail "something on standard error: $(cat "$WORK/stderr")"
kill -TERM "$GAME_PID"
wait_for_exit 5
[ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS"

# The pictures folder lies below a plain file: one line, and play goes on.
: > "$WORK/taken"
rm -f "$WORK/frames.log"
start_game "XDG_PICTURES_DIR=$WORK/taken" "MORVELIN_FRAME_LOG=$WORK/frames.log"
wait_for_window
wait_until 20 "the title screen was not shown" frames_beyond 0
press_keys Print Print
said_twice() { [ "$(grep -c 'screenshot not saved' "$WORK/stderr")" -ge 2 ]; }
wait_until 10 "not one line per failed screenshot" said_twice
game_running || fail "a failed screenshot ended the game"
[ "$(grep -c 'screenshot not saved' "$WORK/stderr")" = 2 ] ||
  fail "not one line per failed screenshot: $(cat "$WORK/stderr")"
[ "$(wc -l < "$WORK/stderr")" = 2 ] || fail "more on standard error: $(cat "$WORK/stderr")"
kill -TERM "$GAME_PID"
wait_for_exit 5
[ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS"
echo "PASS: screenshots equal the frame tool's title screens; a rebound title key; a failed save goes on"
