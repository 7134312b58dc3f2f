#!/usr/bin/env bash
# The two ways of showing frames look alike: the title screen from the cpu
# path (the processor scales into the window surface) and from the gpu path
# (SDL's renderer scales), screenshot at 1280 x 960 and letterboxed at
# 1000 x 500, and the closing screen with the cursor on and off, differ in no
# pixel by more than a few levels of one colour component (the GPU rounds
# its blends its own way). Under Xvfb, where
# OpenGL is Mesa's software rasteriser, the game picks the cpu path by
# itself.
source "$(dirname "$0")/common.bash" "$1" "$2"
if [ -n "${MORVELIN_PRESENT:-}" ]; then
  # Forced to one way, there are not two to compare.
  echo "SKIPPED: MORVELIN_PRESENT=$MORVELIN_PRESENT forces one way of showing frames"
  exit 77
fi

start_xvfb
prepare_game

# Screenshots of the title screen on one path: $1 the path ("" for the
# game's own choice), into $WORK/<name>-1280x960.png and -1000x500.png.
shoot() {
  local name=$1 path=$2
  rm -rf "$WORK/config"  # each run opens at the usual size, not at the last one's
  rm -f "$WORK/frames.log"
  if [ -n "$path" ]; then start_game "MORVELIN_PRESENT=$path" "MORVELIN_FRAME_LOG=$WORK/frames.log"
  else start_game "MORVELIN_FRAME_LOG=$WORK/frames.log"; fi
  wait_for_window
  wait_until 20 "the title screen was not shown on the $name path" frames_beyond 0
  wait_until 10 "the title screen does not settle on the $name path" frames_stopped
  timeout 20 import -window "$WINDOW" "$WORK/$name-1280x960.png" || fail "no screenshot"
  local shown
  shown=$(frames)
  xdotool windowsize --sync "$WINDOW" 1000 500 || xdotool windowsize "$WINDOW" 1000 500
  wait_until 10 "the title screen was not shown again at 1000 x 500 on the $name path" frames_beyond "$shown"
  wait_until 10 "the title screen does not settle at 1000 x 500 on the $name path" frames_stopped
  timeout 20 import -window "$WINDOW" "$WORK/$name-1000x500.png" || fail "no screenshot"
  kill -TERM "$GAME_PID"
  wait_for_exit 10
  [ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS on the $name path"
  cp "$WORK/frames.log" "$WORK/$name.log"
}

shoot auto ""
grep -q '^# cpu path' "$WORK/auto.log" || fail "under Xvfb the game did not pick the cpu path: $(head -n 1 "$WORK/auto.log")"
shoot gpu gpu
grep -q '^# gpu path' "$WORK/gpu.log" || fail "MORVELIN_PRESENT=gpu gave $(head -n 1 "$WORK/gpu.log")"

for size in 1280x960 1000x500; do
  a="$WORK/auto-$size.png" b="$WORK/gpu-$size.png"
  [ "$(identify -format %wx%h "$a")" = "$size" ] || fail "the cpu screenshot is not $size"
  [ "$(identify -format %wx%h "$b")" = "$size" ] || fail "the gpu screenshot is not $size"
  # Pixels that differ at all, and by more than 2 % (5 of 255 levels).
  any=$(compare -metric AE "$a" "$b" null: 2>&1 || true)
  far=$(compare -metric AE -fuzz 2% "$a" "$b" null: 2>&1 || true)
  echo "$size: $any pixels differ, $far by more than 2 %"
  [ "$(printf '%.0f' "$far")" -eq 0 ] || fail "$size: $far pixels differ by more than 2 % between the paths"
done
echo "the cpu and gpu paths show the same title screen at 1280 x 960 and 1000 x 500"

# The closing screen after a game: its lines and the cursor's blinks are
# drawn in parts, on the gpu path into its textures. Screenshots on one path
# ($2) until the picture has gone back to the one before the last change:
# the cursor's two phases, settled, into $WORK/<name>-closing-1.png and -2.png.
shoot_closing() {
  local name=$1 path=$2 shots="$WORK/shots-$1"
  rm -rf "$WORK/config" "$shots"
  rm -f "$WORK/frames.log"
  mkdir -p "$shots"
  GAME_ARGS=(--record "$WORK/closing.txt")  # the same lines on both paths
  start_game "MORVELIN_PRESENT=$path" "MORVELIN_FRAME_LOG=$WORK/frames.log"
  GAME_ARGS=(--no-text-screen)
  wait_for_window
  wait_until 20 "the title screen was not shown on the $name path" frames_beyond 0
  local title
  title=$(frames)
  press_keys Return
  wait_until 20 "the game did not start on the $name path" frames_beyond "$(( title + 5 ))"
  press_keys Escape
  wait_until 60 "no closing screen on the $name path" grep -q '^You scored ' "$WORK/stdout"
  # Each picture by its pixels' signature.
  local seen last="" before="" found=""
  for _ in $(seq 60); do
    timeout 20 import -window "$WINDOW" "$shots/shot.png" || fail "no screenshot"
    seen=$(identify -format '%#' "$shots/shot.png")
    if [ "$seen" != "$last" ]; then
      mv "$shots/shot.png" "$shots/$seen.png"
      if [ "$seen" = "$before" ]; then
        found=1
        break
      fi
      before=$last
      last=$seen
    fi
    sleep 0.05
  done
  [ -n "$found" ] || fail "the closing screen's cursor was not seen to blink on the $name path"
  mv "$shots/$seen.png" "$WORK/$name-closing-1.png"
  mv "$shots/$last.png" "$WORK/$name-closing-2.png"
  rm -rf "$shots"
  kill -TERM "$GAME_PID"
  wait_for_exit 10
  [ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS after the closing screen on the $name path"
}

# Each of the gpu path's two phases looks like one of the cpu path's.
shoot_closing cpu cpu
shoot_closing gpu gpu
for g in 1 2; do
  matched=""
  for c in 1 2; do
    far=$(compare -metric AE -fuzz 2% "$WORK/gpu-closing-$g.png" "$WORK/cpu-closing-$c.png" null: 2>&1 || true)
    if [ "$(printf '%.0f' "$far")" -eq 0 ]; then matched=1; fi
  done
  [ -n "$matched" ] || fail "the gpu path's closing screen (phase $g) differs from the cpu path's by more than 2 %"
done
echo "PASS: the cpu and gpu paths show the same closing screen, drawn in parts"
