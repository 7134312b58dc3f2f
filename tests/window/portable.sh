#!/usr/bin/env bash
# Where the settings go: with a file named "portable" beside the executable
# the settings file is written beside it, and nothing in the usual config
# folder; --config-dir puts it in the folder given instead.
source "$(dirname "$0")/common.bash" "$1" "$2"

start_xvfb
prepare_game

# Resizes the window, which the game remembers in its settings, then ends it.
resize_and_end() {
  wait_for_window
  sleep 0.5
  xdotool windowsize --sync "$WINDOW" 900 700 || xdotool windowsize "$WINDOW" 900 700
  sleep 1
  kill -TERM "$GAME_PID"
  wait_for_exit 5
  [ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS"
}

: > "$GAME_DIR/portable"
start_game
resize_and_end
grep -qx 'window_width = 900' "$GAME_DIR/morvelin.cfg" 2>/dev/null ||
  fail "no settings beside the executable: $(ls "$GAME_DIR")"
[ ! -e "$WORK/config/morvelin" ] || fail "the portable game wrote into the usual config folder"

rm "$GAME_DIR/portable" "$GAME_DIR/morvelin.cfg"
GAME_ARGS+=(--config-dir "$WORK/card/settings")
start_game
resize_and_end
grep -qx 'window_height = 700' "$WORK/card/settings/morvelin.cfg" 2>/dev/null ||
  fail "no settings in the --config-dir folder"
[ ! -e "$WORK/config/morvelin" ] || fail "--config-dir still wrote into the usual config folder"
[ ! -e "$GAME_DIR/morvelin.cfg" ] || fail "settings beside the executable without the portable file"
echo "PASS: the portable file and --config-dir decide where the settings are written"
