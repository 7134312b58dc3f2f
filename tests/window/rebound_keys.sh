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

start_game "XDG_PICTURES_DIR=$WORK/pictures"
wait_for_window
sleep 1
press_keys Return
sleep 0.5
start=$(piece_column)
press_keys Left Left Left Left
sleep 0.3
after_left=$(piece_column)
press_keys a a a a
sleep 0.3
after_a=$(piece_column)
press_keys Escape
wait_for_exit 30
[ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS"
echo "piece column: at the start $start, after Left x4 $after_left, after A x4 $after_a"
diff=$(( start - after_left ))
[ "${diff#-}" -le 4 ] || fail "the cursor key still moved the piece ($start to $after_left)"
[ $(( after_left - after_a )) -ge 16 ] || fail "A did not move the piece left ($after_left to $after_a)"
echo "PASS: a rebound key moves the piece and the old one does not"
