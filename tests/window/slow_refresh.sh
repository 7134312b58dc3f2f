#!/usr/bin/env bash
# A display that reports a very slow refresh rate (a 1 Hz mode) does not
# slow the game down: frames (and with them the game's turns) still come
# at about 70 a second, not one a second, so pieces fall at their speed.
source "$(dirname "$0")/common.bash" "$1" "$2"
command -v xrandr >/dev/null || fail "xrandr is needed (Debian package x11-xserver-utils)"

start_xvfb
# One connection held open, so that the server does not reset (and forget
# the new mode) when xrandr disconnects; it ends with the server. Until it
# is connected, a reset may undo the mode: set it until it stays.
xdotool search --sync --name '^no such window$' >/dev/null 2>&1 &
for _ in $(seq 20); do
  xrandr --newmode slow 1.92 1600 1601 1602 1603 1200 1201 1202 1203 2>/dev/null || true
  xrandr --addmode screen slow 2>/dev/null || true
  xrandr --output screen --mode slow 2>/dev/null || true
  sleep 0.3
  xrandr | grep -q 'slow  *1\.00\*' && sleep 0.5 && xrandr | grep -q 'slow  *1\.00\*' && break
done
xrandr | grep -q 'slow  *1\.00\*' || fail "the 1 Hz mode is not in use: $(xrandr)"

prepare_game
start_game "MORVELIN_FRAME_LOG=$WORK/frames.log"
wait_for_window
grep -q 'refresh 1 Hz' "$WORK/frames.log" || fail "the game did not see the 1 Hz mode: $(head -n 1 "$WORK/frames.log")"
wait_until 20 "the title screen was not shown" frames_beyond 0
title=$(frames)
press_keys Return
wait_until 20 "the game did not start" frames_beyond "$(( title + 5 ))"
# The frames of two seconds: a rate takes that long to measure.
before=$(grep -vc '^#' "$WORK/frames.log" || true)
sleep 2
after=$(grep -vc '^#' "$WORK/frames.log" || true)
game_running || fail "the game ended"
# About 140 frames in 2 s; a 1 Hz pace would give 2 or 3.
[ $((after - before)) -ge 60 ] || fail "only $((after - before)) frames in 2 s at a 1 Hz refresh"
press_keys Escape
wait_for_exit 60
[ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS"
echo "PASS: $((after - before)) frames in 2 s on a display that reports 1 Hz"
