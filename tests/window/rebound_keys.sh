#!/usr/bin/env bash
# A rebound key in the real window: with "key_left = A" the A key moves the
# falling piece left and the cursor key no longer does. The piece's place is
# read from screenshots: the falling piece is the only thing in the block
# colours at the start of a game.
source "$(dirname "$0")/common.bash" "$1" "$2"

start_xvfb
prepare_game
mkdir -p "$WORK/config/morvelin"
printf 'key_left = A\n' > "$WORK/config/morvelin/morvelin.cfg"
shots="$WORK/pictures/morvelin"

# Takes a screenshot and prints the piece's mean column in it.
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

# Keys, then a few turns after the last of them, which take it: the game
# acts on one key a turn, one turn a frame, and the keys come 60 ms apart.
press_and_play() {
  press_keys "$@"
  local shown
  shown=$(frames)
  wait_until 10 "no frames after $*" frames_beyond "$(( shown + 3 ))"
}

start_game "XDG_PICTURES_DIR=$WORK/pictures" "MORVELIN_FRAME_LOG=$WORK/frames.log"
wait_for_window
wait_until 20 "the title screen was not shown" frames_beyond 0
title=$(frames)
press_keys Return
wait_until 20 "the game did not start" frames_beyond "$(( title + 35 ))"
start=$(piece_column)
press_and_play Left Left Left Left
after_left=$(piece_column)
press_and_play a a a a
after_a=$(piece_column)
press_keys Escape
wait_for_exit 30
[ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS"
echo "piece column: at the start $start, after Left x4 $after_left, after A x4 $after_a"
diff=$(( start - after_left ))
[ "${diff#-}" -le 4 ] || fail "the cursor key still moved the piece ($start to $after_left)"
[ $(( after_left - after_a )) -ge 16 ] || fail "A did not move the piece left ($after_left to $after_a)"
echo "PASS: a rebound key moves the piece and the old one does not"
