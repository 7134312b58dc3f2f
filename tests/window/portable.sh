#!/usr/bin/env bash
# Where the settings go: with a file named "portable" beside the executable
# the settings file is written beside it, and nothing in the usual config
# folder; --config-dir puts it in the folder given instead.
source "$(dirname "$0")/common.bash" "$1" "$2"

start_xvfb
prepare_game

# Resizes the window, which the game remembers in its settings, then ends it
# once the title screen has been shown again at the new size.
resize_and_end() {
  wait_for_window
  wait_until 20 "the title screen was not shown" frames_beyond 0
  local shown
  shown=$(frames)
  xdotool windowsize --sync "$WINDOW" 900 700 || xdotool windowsize "$WINDOW" 900 700
  wait_until 10 "the title screen was not shown again after the resize" frames_beyond "$shown"
  kill -TERM "$GAME_PID"
  wait_for_exit 5
  [ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS"
}

: > "$GAME_DIR/portable"
start_game "MORVELIN_FRAME_LOG=$WORK/frames.log"
resize_and_end
grep -qx 'window_width = 900' "$GAME_DIR/morvelin.cfg" 2>/dev/null ||
  fail "no settings beside the executable: $(ls "$GAME_DIR")"
[ ! -e "$WORK/config/morvelin" ] || fail "the portable game wrote into the usual config folder"

rm "$GAME_DIR/portable" "$GAME_DIR/morvelin.cfg"
GAME_ARGS+=(--config-dir "$WORK/card/settings")
rm -f "$WORK/frames.log"
start_game "MORVELIN_FRAME_LOG=$WORK/frames.log"
resize_and_end
grep -qx 'window_height = 700' "$WORK/card/settings/morvelin.cfg" 2>/dev/null ||
  fail "no settings in the --config-dir folder"
[ ! -e "$WORK/config/morvelin" ] || fail "--config-dir still wrote into the usual config folder"
[ ! -e "$GAME_DIR/morvelin.cfg" ] || fail "settings beside the executable without the portable file"
echo "PASS: the portable file and --config-dir decide where the settings are written"
