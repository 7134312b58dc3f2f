#!/usr/bin/env bash
# The closing screen in the window: after Esc the window shows the closing
# screen's lines as light grey text on black at 4:3, and stays until a key
# (or a click); then the game ends with 0 and standard output holds exactly
# the lines it holds without the text screen. The setting text_screen and a
# stop signal during the game skip it.
source "$(dirname "$0")/common.bash" "$1" "$2"

start_xvfb
prepare_game

play_to_the_end() {  # starts the game with GAME_ARGS, Return, Esc
  rm -f "$WORK/frames.log"
  start_game "MORVELIN_FRAME_LOG=$WORK/frames.log"
  wait_for_window
  wait_until 20 "the title screen was not shown" frames_beyond 0
  local title
  title=$(frames)
  press_keys Return
  wait_until 20 "the game did not start" frames_beyond "$(( title + 5 ))"
  press_keys Escape
}

# Waits for the closing screen on standard output and then for the text
# screen's first frame in the window (after it, its cursor blinks, a new
# frame each time).
wait_for_text_screen() {
  wait_until 60 "no closing screen on standard output" grep -q '^You scored ' "$WORK/stdout"
  local printed
  printed=$(frames)
  wait_until 10 "the game ended without showing the text screen" frames_beyond "$printed"
}

# Today's standard output: the game without the text screen.
GAME_ARGS=(--no-text-screen)
play_to_the_end
wait_for_exit 60
[ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS without the text screen"
cp "$WORK/stdout" "$WORK/stdout-today"

GAME_ARGS=()
play_to_the_end
wait_for_text_screen
game_running || fail "the game ended without waiting for a key"
timeout 20 import -window "$WINDOW" "$WORK/text.png" || fail "no screenshot"
# Only greys, and the brightest is the text mode's light grey (170).
colours=$(convert "$WORK/text.png" -unique-colors txt:- | tail -n +2 |
  sed -E 's/^[^(]*\(([0-9]+),([0-9]+),([0-9]+)[,)].*/\1 \2 \3/')
echo "$colours" | awk '$1 != $2 || $2 != $3 { bad = 1 } END { exit bad }' ||
  fail "the text screen has colours other than greys: $(echo "$colours" | head -n 5 | tr '\n' ';')"
brightest=$(echo "$colours" | awk '$1 > m { m = $1 } END { print m + 0 }')
[ "$brightest" -ge 160 ] && [ "$brightest" -le 180 ] || fail "the text is not light grey ($brightest)"
# The text fills the top left: the closing screen's 9 lines of 16 of 400
# rows, and below them the line on how to watch the game again and the one
# naming the keys for setup and the kept games, then the cursor.
read -r w h x y <<<"$(convert "$WORK/text.png" -fuzz 5% -trim -format '%w %h %X %Y' info: | tr -d '+')"
[ "$x" -le 8 ] && [ "$y" -le 12 ] || fail "the text does not start at the top left ($x, $y)"
[ "$h" -ge 420 ] && [ "$h" -le 540 ] || fail "the text's height is $h, not about 12 of 25 rows of 960"

# In a wider window the text screen keeps 4:3: it starts 160 pixels in.
xdotool windowsize --sync "$WINDOW" 1600 960 2>/dev/null || xdotool windowsize "$WINDOW" 1600 960
resized=$(frames)
wait_until 10 "no text screen shown after the resize" frames_beyond "$(( resized + 1 ))"
timeout 20 import -window "$WINDOW" "$WORK/wide.png" || fail "no screenshot"
read -r w h x y <<<"$(convert "$WORK/wide.png" -fuzz 5% -trim -format '%w %h %X %Y' info: | tr -d '+')"
[ "$x" -ge 160 ] && [ "$x" -le 170 ] || fail "in a 1600 x 960 window the text starts at $x, not 160"

end_text_screen
wait_for_exit 10
[ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS after the text screen"
cmp -s "$WORK/stdout" "$WORK/stdout-today" ||
  fail "standard output differs from the run without the text screen: $(diff "$WORK/stdout" "$WORK/stdout-today")"
expect_closing_screen 0

# A click in the window ends it too.
play_to_the_end
wait_for_text_screen
game_running || fail "the game ended without waiting for a click"
# A click in its first second does not count; one after it does.
xdotool mousemove --window "$WINDOW" 300 300 click 1
game_running || fail "a click at once ended the text screen"
for _ in $(seq 20); do
  game_running || break
  sleep 0.3
  xdotool mousemove --window "$WINDOW" 300 300 click 1 2>/dev/null || true
done
wait_for_exit 10
[ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS after a click"

# The setting turns it off.
mkdir -p "$WORK/config/morvelin"
echo "text_screen = false" > "$WORK/config/morvelin/morvelin.cfg"
play_to_the_end
wait_for_exit 60
[ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS with text_screen = false"
cmp -s "$WORK/stdout" "$WORK/stdout-today" || fail "standard output differs with text_screen = false"
rm -rf "$WORK/config"

# A stop signal during the game ends it at once, with no text screen.
rm -f "$WORK/frames.log"
start_game "MORVELIN_FRAME_LOG=$WORK/frames.log"
wait_for_window
wait_until 20 "the title screen was not shown" frames_beyond 0
title=$(frames)
press_keys Return
wait_until 20 "the game did not start" frames_beyond "$(( title + 5 ))"
kill -TERM "$GAME_PID"
wait_for_exit 5
[ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS after SIGTERM in the game"
expect_closing_screen 0

echo "PASS: text screen in grey on black at 4:3, ended by a key and a click; off by the setting and on a stop signal"
