#!/usr/bin/env bash
# The two ways of showing frames look alike: the title screen from the cpu
# path (the processor scales into the window surface) and from the gpu path
# (SDL's renderer scales), screenshot at 1280 x 960 and letterboxed at
# 1000 x 500, differ in no pixel by more than a few levels of one colour
# component (the GPU rounds its blends its own way). Under Xvfb, where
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
echo "PASS: the cpu and gpu paths show the same picture at 1280 x 960 and 1000 x 500"
