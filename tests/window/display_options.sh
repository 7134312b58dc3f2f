#!/usr/bin/env bash
# Display options from the settings file, in the real window at 1000 x 700:
# integer scaling without the 4:3 correction shows the picture at three
# times its size (960 x 600, letterboxed), every game pixel a whole 3 x 3
# block; integer scaling with the correction gives the largest whole multiple
# of 320 x 240 (640 x 480). A window the player resizes is remembered in the
# settings file.
source "$(dirname "$0")/common.bash" "$1" "$2"

start_xvfb
prepare_game --fixture-data
settings="$WORK/config/morvelin/morvelin.cfg"
mkdir -p "$(dirname "$settings")"

# The bounding box of the picture's colour in the window, as "WxH+X+Y";
# asked again for a few seconds until it is $1 (a busy machine may show the
# first frames late).
picture_box() {
  local box=""
  for _ in $(seq 10); do
    timeout 20 import -window "$WINDOW" "$WORK/shot.png" || fail "no screenshot of the window"
    box=$(convert "$WORK/shot.png" -fill black +opaque 'rgb(203,101,40)' \
      -fill white -opaque 'rgb(203,101,40)' -format '%@' info:)
    [ "$box" = "$1" ] && break
    sleep 0.5
  done
  echo "$box"
}

printf 'window_width = 1000\nwindow_height = 700\ninteger_scaling = true\naspect_correction = false\n' \
  > "$settings"
start_game
wait_for_window
geometry=$(xdotool getwindowgeometry "$WINDOW")
echo "$geometry" | grep -q 'Geometry: 1000x700' || fail "the window is not 1000 x 700: $geometry"
box=$(picture_box 960x600+20+50)
[ "$box" = "960x600+20+50" ] || fail "square pixels at three times: the picture is at $box, not 960x600+20+50"
# Whole 3 x 3 blocks: taking every third pixel and growing it back by three
# gives the same picture.
convert "$WORK/shot.png" -crop 960x600+20+50 +repage "$WORK/picture.png"
convert "$WORK/picture.png" -sample 320x200 -sample 960x600 "$WORK/blocks.png"
differing=$(compare -metric AE "$WORK/picture.png" "$WORK/blocks.png" null: 2>&1 | awk '{ printf "%d", $1 + 0 }')
[ "$differing" = 0 ] || fail "$differing pixels are not part of whole 3 x 3 blocks"
# The text on the title screen makes the picture more than one colour.
colours=$(convert "$WORK/picture.png" -format '%k' info:)
[ "$colours" -gt 1 ] || fail "the picture has one colour only; nothing to check the blocks with"
kill -TERM "$GAME_PID"
wait_for_exit 5
[ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS"
if grep -q '^window_width = ' "$settings" && ! grep -qx 'window_width = 1000' "$settings"; then
  fail "the window's size changed in the settings although nobody resized it"
fi

# With the 4:3 correction: 640 x 480, centred.
printf 'window_width = 1000\nwindow_height = 700\ninteger_scaling = true\n' > "$settings"
start_game
wait_for_window
box=$(picture_box 640x480+180+110)
[ "$box" = "640x480+180+110" ] || fail "4:3 at a whole multiple: the picture is at $box, not 640x480+180+110"

# Resized by the player: the new size is in the settings file once the game
# has ended. The picture at its place in the new size shows the game has
# taken the resize.
xdotool windowsize --sync "$WINDOW" 800 600 || xdotool windowsize "$WINDOW" 800 600
box=$(picture_box 640x480+80+60)
[ "$box" = "640x480+80+60" ] || fail "after the resize to 800 x 600 the picture is at $box, not 640x480+80+60"
kill -TERM "$GAME_PID"
wait_for_exit 5
[ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS"
grep -qx 'window_width = 800' "$settings" || fail "the new width is not remembered: $(grep window_ "$settings")"
grep -qx 'window_height = 600' "$settings" || fail "the new height is not remembered"
grep -qx 'integer_scaling = true' "$settings" || fail "integer_scaling was not kept"
echo "PASS: integer scaling with and without the 4:3 correction, and a resized window remembered"
