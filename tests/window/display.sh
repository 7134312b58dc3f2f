#!/usr/bin/env bash
# The picture in the real window: the title palette's colour 0 shows as its
# 6-bit value scaled to 8 bits ((200, 100, 40) stored, (50, 25, 10) in the
# registers, (203, 101, 40) on the screen); a wide window letterboxes the
# 4:3 picture between black bars; Alt+Enter is not passed to the game (the
# title screen stays), and F1, F2 and ";" change options without ending it.
source "$(dirname "$0")/common.bash" "$1" "$2"

start_xvfb
prepare_game --fixture-data
pixel_is() { [ "$(pixel_at "$1" "$2")" = "$3" ]; }
start_game "MORVELIN_FRAME_LOG=$WORK/frames.log"
wait_for_window
wait_until 20 "the title screen was not shown" frames_beyond 0
wait_until 10 "the title background shows as $(pixel_at 640 480), not 203,101,40" \
  pixel_is 640 480 203,101,40

xdotool windowsize --sync "$WINDOW" 1600 900 || xdotool windowsize "$WINDOW" 1600 900
geometry=$(xdotool getwindowgeometry "$WINDOW")
echo "$geometry" | grep -q 'Geometry: 1600x900' || fail "the window did not resize: $geometry"
wait_until 10 "no black bar on the left: $(pixel_at 100 450)" pixel_is 100 450 0,0,0
# The picture is 1200 x 900 at x = 200.
[ "$(pixel_at 100 450)" = "0,0,0" ] || fail "no black bar on the left: $(pixel_at 100 450)"
[ "$(pixel_at 1500 450)" = "0,0,0" ] || fail "no black bar on the right"
[ "$(pixel_at 800 450)" = "203,101,40" ] || fail "the letterboxed picture is $(pixel_at 800 450)"
[ "$(pixel_at 205 5)" = "203,101,40" ] || fail "the picture does not start at x = 200"

# Alt+Enter toggles desktop fullscreen. Without a window manager (as under
# this Xvfb) the X server does not act on the request, so only this is
# checked: the key combination does not reach the game, whose title screen
# would otherwise end on Enter. F2 after it redraws the title screen: once
# that frame is shown, the game has taken both.
for _ in 1 2; do
  shown=$(frames)
  press_keys alt+Return F2
  wait_until 10 "F2 after Alt+Enter did not redraw the title screen" frames_beyond "$shown"
  game_running || fail "the game ended"
  [ "$(pixel_at 800 450)" = "203,101,40" ] || fail "Alt+Enter left the title screen"
done
shown=$(frames)
press_keys F2 F1 semicolon
wait_until 10 "F2, F1 and ';' did not redraw the title screen" frames_beyond "$(( shown + 2 ))"
game_running || fail "F1, F2 or ';' ended the title screen"

kill -TERM "$GAME_PID"
wait_for_exit 5
[ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS"
echo "PASS: colours, letterbox, Alt+Enter kept from the game"
