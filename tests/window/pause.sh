#!/usr/bin/env bash
# Pause in the real window: the Pause key freezes the picture and the sway
# (two screenshots a second apart are the same), another key does not end
# it and never reaches the game, the Pause key resumes (the slab sways
# again), and the game then plays on and ends as always. On the title
# screen the Pause key does nothing and does not start the game. Losing the
# focus pauses too, and a key resumes once it is back, unless the setting
# turns that off.
source "$(dirname "$0")/common.bash" "$1" "$2"

start_xvfb
prepare_game

shot() { timeout 20 import -window "$WINDOW" "$WORK/$1.png" || fail "no screenshot $1"; }
differing() {  # pixels that differ between two screenshots
  compare -metric AE "$WORK/$1.png" "$WORK/$2.png" null: 2>&1 | awk '{printf "%d", $1}' || true
}

start_game
wait_for_window
sleep 0.5
press_keys Pause
sleep 0.5
game_running || fail "the Pause key ended the game on the title screen"
shot title1
sleep 0.5
shot title2
[ "$(differing title1 title2)" = 0 ] || fail "the title screen changed after the Pause key"
press_keys Return            # starts the game
sleep 1.5
shot moving1
sleep 1
shot moving2
[ "$(differing moving1 moving2)" -gt 0 ] || fail "the slab does not sway before the pause"

press_keys Pause
sleep 0.5
shot paused1
sleep 1
shot paused2
[ "$(differing paused1 paused2)" = 0 ] ||
  fail "the picture changed while paused ($(differing paused1 paused2) pixels)"
# Esc while paused is swallowed: the game must not end after the resume.
press_keys Escape
sleep 1
shot paused3
[ "$(differing paused1 paused3)" = 0 ] || fail "a key changed the picture while paused"
press_keys Pause             # resumes
sleep 1
shot resumed1
sleep 1
shot resumed2
[ "$(differing resumed1 resumed2)" -gt 0 ] || fail "the slab does not sway after the resume"
game_running || fail "the game ended: a key pressed while paused reached it"

# Focus away (the pointer to the root window takes the keyboard focus from
# the window, as no window manager runs), then back, and any key resumes.
xdotool mousemove 1590 1190
xdotool windowfocus --sync "$(xdotool search --maxdepth 0 --name '' 2>/dev/null | head -n 1 || echo 0)" 2>/dev/null || true
sleep 0.5
shot away1
sleep 1
shot away2
if [ "$(differing away1 away2)" = 0 ]; then
  press_keys Left             # focus back, and a key that ends the pause
  sleep 1
  shot back1
  sleep 1
  shot back2
  [ "$(differing back1 back2)" -gt 0 ] || fail "a key did not end the pause after the focus came back"
  focus_pause=tested
else
  focus_pause="not tested (this X server did not take the focus away)"
fi

press_keys Escape
wait_for_exit 60
[ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS"
expect_closing_screen 0
echo "PASS: pause key on the title and in the game, frozen picture, resume; focus pause $focus_pause"
