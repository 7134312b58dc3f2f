#!/usr/bin/env bash
# The real game in a real window: it starts, shows a window named Morvelin
# (1280 x 960), takes a key on the title screen to start the game, ends on
# Esc (after the piece lands), prints the closing screen with a score of 0
# and exits with 0; the music, mixed into SDL's disk audio file, is not
# silence.
source "$(dirname "$0")/common.bash" "$1" "$2"

start_xvfb
prepare_game
start_game SDL_AUDIODRIVER=disk "SDL_DISKAUDIOFILE=$WORK/audio.raw" SDL_DISKAUDIODELAY=0 \
  "MORVELIN_FRAME_LOG=$WORK/frames.log"
wait_for_window
[ "$(xdotool getwindowname "$WINDOW")" = Morvelin ] || fail "the window's title is not Morvelin"
xdotool getwindowgeometry "$WINDOW" | grep -q 'Geometry: 1280x960' ||
  fail "the window is not 1280 x 960: $(xdotool getwindowgeometry "$WINDOW")"

wait_until 20 "the title screen was not shown" frames_beyond 0
game_running || fail "the game ended on the title screen without a key"
press_keys Return            # starts the game
# Signed 16-bit samples: silence is all zero bytes.
loud() { head -c 20000000 "$WORK/audio.raw" 2>/dev/null | tr -d '\000' | wc -c; }
music_heard() { [ "$(loud)" -gt 10000 ]; }
# Play until the music is heard, and at least two seconds of turns.
shown=$(frames)
wait_until 30 "the disk audio file stayed silent" music_heard
wait_until 30 "the game did not play two seconds of turns" frames_beyond "$(( shown + 140 ))"
game_running || fail "the game ended by itself"
press_keys Escape            # ends it once the piece has landed
wait_for_exit 60

[ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS, not 0"
expect_closing_screen 0
if grep -q 'Runtime error\|MIDAS' "$WORK/stderr"; then fail "errors on standard error"; fi
[ -s "$WORK/audio.raw" ] || fail "no disk audio file"
echo "PASS: window, keys, closing screen, exit 0, $(stat -c %s "$WORK/audio.raw") bytes of audio"
