#!/usr/bin/env bash
# Setup and the theatre in the real window. morvelin --setup binds "Move
# left" to J with the keys a player types: the settings file then holds that
# one line, and in the game J moves the falling piece left while the cursor
# key no longer does. The closing screen stays through keys pressed in its
# first second and a key held down from the game. morvelin --games lists a
# best game (a recording with rows made by the replay tool); Enter watches
# it, and with turn bound to W Up three times still makes it 8x; it plays
# to its end well within its length, the window marked while watching,
# with the recording's figures on the closing screen.
source "$(dirname "$0")/common.bash" "$1" "$2"

start_xvfb
prepare_game
settings="$WORK/config/morvelin/morvelin.cfg"
shots="$WORK/pictures/morvelin"

# ---------------------------------------------------------------- setup

GAME_ARGS=(--setup)
start_game
wait_for_window
# Keys, then its first entry (Move left), then the key for it; back out and
# keep the change.
press_keys Return Return
press_keys j
press_keys Escape Escape
game_running || fail "setup ended on Esc without asking whether to keep the change"
press_keys Return
wait_for_exit 20
[ "$GAME_STATUS" = 0 ] || fail "setup ended with $GAME_STATUS"
[ -f "$settings" ] || fail "setup wrote no settings file"
grep -v '^#' "$settings" | grep -v '^$' > "$WORK/lines"
[ "$(cat "$WORK/lines")" = "key_left = J, KP4" ] ||
  fail "the settings file holds $(tr '\n' ';' < "$WORK/lines"), not only key_left = J, KP4"

# ---------------------------------------------------------------- the key in the game

piece_column() {
  local before
  before=$(find "$shots" -name '*.png' 2>/dev/null | wc -l)
  press_keys Print
  for _ in $(seq 50); do
    [ "$(find "$shots" -name '*.png' 2>/dev/null | wc -l)" -gt "$before" ] && break
    sleep 0.1
  done
  local shot
  shot=$(ls -t "$shots"/*.png 2>/dev/null | head -n 1)
  [ -n "$shot" ] || fail "no screenshot"
  read -r column count < <(python3 "$SOURCE_DIR/tests/window/png_pieces.py" "$shot" 1 21)
  [ "$count" -gt 20 ] || fail "no falling piece in $shot"
  echo "$column"
}

press_and_play() {
  press_keys "$@"
  local shown
  shown=$(frames)
  wait_until 10 "no frames after $*" frames_beyond "$(( shown + 3 ))"
}

GAME_ARGS=()
rm -f "$WORK/frames.log"
start_game "XDG_PICTURES_DIR=$WORK/pictures" "MORVELIN_FRAME_LOG=$WORK/frames.log"
wait_for_window
wait_until 20 "the title screen was not shown" frames_beyond 0
title=$(frames)
press_keys Return
wait_until 20 "the game did not start" frames_beyond "$(( title + 35 ))"
start=$(piece_column)
press_and_play Left Left Left Left
after_left=$(piece_column)
press_and_play j j j j
after_j=$(piece_column)
echo "piece column: at the start $start, after Left x4 $after_left, after J x4 $after_j"
diff=$(( start - after_left ))
[ "${diff#-}" -le 4 ] || fail "the cursor key still moved the piece ($start to $after_left)"
[ $(( after_left - after_j )) -ge 16 ] || fail "J did not move the piece left ($after_left to $after_j)"

# ---------------------------------------------------------------- the closing screen's first second

# Esc, and keys still coming as a player taps on while the well tops out,
# S and G among them. Those choose nothing: a click after the first second
# closes the screen, it opens neither setup nor the list.
press_keys Escape
wait_until 30 "no closing screen on standard output" grep -q '^You scored ' "$WORK/stdout"
xdotool key --delay 100 Down s Left g
game_running || fail "keys in the closing screen's first second closed it"
for _ in $(seq 20); do
  game_running || break
  sleep 0.3
  xdotool mousemove --window "$WINDOW" 300 300 click 1 2>/dev/null || true
done
game_running && fail "clicks did not close the closing screen after S and G in its first second"
wait_for_exit 10
[ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS after the game"

# Esc held down from the game on, the server repeating it, well past the
# first second, and then let go: a held key is no new press.
rm -f "$WORK/frames.log"
start_game "MORVELIN_FRAME_LOG=$WORK/frames.log"
wait_for_window
wait_until 20 "the title screen was not shown" frames_beyond 0
title=$(frames)
press_keys Return
wait_until 20 "the game did not start" frames_beyond "$(( title + 5 ))"
xdotool keydown Escape
wait_until 30 "no closing screen on standard output" grep -q '^You scored ' "$WORK/stdout"
sleep 2
game_running || fail "a key held from the game closed the closing screen"
xdotool keyup Escape
sleep 0.3
game_running || fail "letting go of a key held from the game closed the closing screen"
end_text_screen
wait_for_exit 10
[ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS after the game ended by a held key"

# ---------------------------------------------------------------- the theatre

games="$WORK/data/morvelin/games"
mkdir -p "$games"
# Five squares side by side, twice: two rows, then the pieces stack up.
python3 - "$WORK/script.txt" <<'EOF'
import sys
lines = []
for target in (0, 2, 4, 6, 8):
    lines += ["1 0 75"] * max(0, 5 - target) + ["1 0 77"] * max(0, target - 5)
    lines += ["1 0 80"] * 20 + ["1"] * 25
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
EOF
"$BUILD_DIR/tools/morvelin-sim" --data "$GAME_DIR/morvelin.dat" --kinds 3 \
  --script "$WORK/script.txt" --record "$games/2026-12-24_120000_2-rows.txt" > "$WORK/sim.txt" ||
  fail "the replay tool made no recording"
grep -qx 'lines 2' "$WORK/sim.txt" || fail "the recording's game cleared $(grep '^lines' "$WORK/sim.txt")"
# Its length on the retrace clock: every play line's ticks times its repeat.
ticks=$(awk '/^play$/ { on = 1; next } /^after / { print t + $2; exit }
  on { n = ($NF ~ /^x[0-9]+$/) ? substr($NF, 2) : 1; if ($1 != "quit") t += $1 * n }' \
  "$games/2026-12-24_120000_2-rows.txt")
seconds=$(( ticks * 1000 / 70086 ))
[ "$seconds" -ge 20 ] || fail "the recording lasts only $seconds s"

# The table is made again from the recordings: the one with rows is the best.
rm -f "$WORK/data/morvelin/best.txt"
# The watcher's keys are the port's own, whatever the game's bindings.
echo "key_turn = W" >> "$settings"
GAME_ARGS=(--games)
rm -f "$WORK/frames.log"
start_game "MORVELIN_FRAME_LOG=$WORK/frames.log"
wait_for_window
begun=$(date +%s%N)
press_keys Return
wait_until 20 "the watched game shows no frames" frames_beyond 2
press_keys Up Up Up
name=$(xdotool getwindowname "$WINDOW")
[ "$name" = "Morvelin - watching 2026-12-24_120000_2-rows.txt" ] ||
  fail "the window is not marked while watching: '$name'"
wait_until "$seconds" "the game at 8x did not end within its length of $seconds s" \
  grep -q '^You scored ' "$WORK/stdout"
took=$(( ($(date +%s%N) - begun) / 1000000 ))
echo "watched $seconds s of game at 8x in $took ms, $(frames) frames"
[ "$took" -lt $(( seconds * 1000 / 2 )) ] || fail "8x took $took ms for $seconds s of game"
expect_closing_screen 2
end_text_screen
wait_for_exit 10
[ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS after watching (4: the figures differ)"

echo "PASS: setup binds a key that moves the piece and saves only it; the closing screen keeps its first second and a held key; a best game watched at 8x with turn on W and Up ends with its figures"
