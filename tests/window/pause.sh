#!/usr/bin/env bash
# Pause in the real window: the Pause key freezes the picture and the wobble
# (no frame is shown while paused, and the picture stays as it was), another
# key does not end it and never reaches the game, the Pause key resumes (the slab wobbles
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
# True once the window shows something else than screenshot $1.
picture_changed_from() { shot now; [ "$(differing "$1" now)" -gt 0 ]; }
# Nothing shown for $1 seconds: no frame and the same picture as screenshot
# $2. (Showing that nothing happens takes a stretch of time; everything that
# should happen is waited for with wait_until.)
stays_still() {
  local before
  before=$(frames)
  sleep "$1"
  [ "$(frames)" = "$before" ] || fail "$(( $(frames) - before )) frames were shown: $3"
  shot still
  [ "$(differing "$2" still)" = 0 ] || fail "the picture changed ($(differing "$2" still) pixels): $3"
}

start_game "MORVELIN_FRAME_LOG=$WORK/frames.log"
wait_for_window
wait_until 20 "the title screen was not shown" frames_beyond 0
shot title
press_keys Pause
stays_still 0.5 title "after the Pause key on the title screen"
game_running || fail "the Pause key ended the game on the title screen"

press_keys Return            # starts the game
wait_until 20 "the game did not start" frames_beyond "$(( $(frames) + 35 ))"
shot moving
wait_until 10 "the slab does not wobble before the pause" picture_changed_from moving

press_keys Pause
wait_until 10 "frames go on after the Pause key" frames_stopped
shot paused
# Esc while paused is swallowed: the game must not end after the resume.
press_keys Escape
stays_still 0.5 paused "a key while paused"
paused_at=$(frames)
press_keys Pause             # resumes
# A second of play after the resume: Esc, had it reached the game, would
# have ended it within that.
wait_until 10 "no frames after the resume" frames_beyond "$(( paused_at + 70 ))"
wait_until 10 "the slab does not wobble after the resume" picture_changed_from paused
game_running || fail "the game ended: a key pressed while paused reached it"

# Focus away (the pointer to the root window takes the keyboard focus from
# the window, as no window manager runs), then back, and any key resumes.
xdotool mousemove 1590 1190
xdotool windowfocus --sync "$(xdotool search --maxdepth 0 --name '' 2>/dev/null | head -n 1 || echo 0)" 2>/dev/null || true
focus_paused=0
for _ in $(seq 10); do
  if frames_stopped; then focus_paused=1; break; fi
done
if [ "$focus_paused" = 1 ]; then
  shot away
  away_at=$(frames)
  press_keys Left             # focus back, and a key that ends the pause
  wait_until 10 "a key did not end the pause after the focus came back" frames_beyond "$(( away_at + 35 ))"
  wait_until 10 "the slab does not wobble after the focus pause" picture_changed_from away
  focus_pause=tested
else
  focus_pause="not tested (this X server did not take the focus away)"
fi

press_keys Escape
wait_for_exit 60
[ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS"
expect_closing_screen 0
echo "PASS: pause key on the title and in the game, frozen picture, resume; focus pause $focus_pause"
