#!/usr/bin/env bash
# The settings file through the real binary: nothing is written when
# nothing changes; the volume keys change it and it is written whole, with
# no temporary file left behind; a corrupt file is reported line by line
# and its good lines are used; a folder that cannot be written leaves the
# game running with one line on standard error; pause_on_focus_loss = false
# keeps the game running without the focus.
source "$(dirname "$0")/common.bash" "$1" "$2"

start_xvfb
prepare_game
cfg_dir="$WORK/config/morvelin"
cfg="$cfg_dir/morvelin.cfg"

# The title, the given keys there, then a game ended by Esc. START_WITH:
# what start_game runs the game with besides the frame log.
START_WITH=()
quick_game() {
  rm -f "$WORK/frames.log"
  start_game "MORVELIN_FRAME_LOG=$WORK/frames.log" "${START_WITH[@]}"
  wait_for_window
  wait_until 20 "the title screen was not shown" frames_beyond 0
  [ $# -gt 0 ] && press_keys "$@"
  # The volume keys show the volume over the title for a moment, a frame
  # or two; half a second of frames is the game.
  local title
  title=$(frames)
  press_keys Return
  wait_until 20 "the game did not start" frames_beyond "$(( title + 35 ))"
  press_keys Escape
  wait_for_exit 60
  [ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS"
  expect_closing_screen 0
}

# Nothing changes: no file, no folder.
quick_game
[ ! -e "$WORK/config" ] || fail "a settings folder was made though nothing changed"

# Keypad minus twice: volume 80, written in full once the game ends.
quick_game KP_Subtract KP_Subtract
[ -f "$cfg" ] || fail "the volume keys wrote no settings file"
grep -qx 'volume = 80' "$cfg" || fail "the file lacks 'volume = 80': $(grep volume "$cfg")"
for key in fullscreen window_width volume mute pause_on_focus_loss text_screen; do
  grep -q "^$key = " "$cfg" || fail "the written file lacks $key"
done
[ "$(ls -A "$cfg_dir")" = morvelin.cfg ] || fail "more than the settings file in its folder: $(ls -A "$cfg_dir")"
if grep -q 'settings' "$WORK/stderr"; then fail "reports about a good file: $(cat "$WORK/stderr")"; fi

# The next run reads it: one more press gives 70.
quick_game KP_Subtract
grep -qx 'volume = 70' "$cfg" || fail "the file was not read back: $(grep volume "$cfg")"

# A corrupt file: each bad line reported once, the good ones used.
printf 'volume = 40\nvolume = loud\n\x89PNG\x1a\x00\xff\nnot_a_setting = 1\nmute = maybe\n' > "$cfg"
quick_game KP_Add
[ "$(grep -c "settings file $cfg, line" "$WORK/stderr")" = 4 ] ||
  fail "not one report for each of the 4 bad lines: $(cat "$WORK/stderr")"
grep -qF "line 2: 'loud' is not a value for volume; ignored" "$WORK/stderr" || fail "no report of line 2"
grep -qF "line 4: unknown setting 'not_a_setting'; ignored" "$WORK/stderr" || fail "no report of line 4"
grep -qx 'volume = 50' "$cfg" || fail "the good line was not used: $(grep volume "$cfg")"
grep -qx 'mute = false' "$cfg" || fail "the rewritten file is not whole"

# A folder that cannot be written: the game runs, one line says why. First
# a file where the folder should be, then a read-only folder. Root writes
# into read-only folders, so as root the folder is also mounted read-only,
# in a mount namespace of the game's own.
rm -rf "$WORK/config"
echo "a file where the folder should be" > "$WORK/config"
quick_game KP_Subtract
[ "$(grep -c 'the settings are not saved' "$WORK/stderr")" = 1 ] ||
  fail "a file in the way: not one line about the unsaved settings: $(cat "$WORK/stderr")"
rm -f "$WORK/config"
mkdir -p "$WORK/config"
chmod 555 "$WORK/config"
if [ "$(id -u)" = 0 ]; then
  unshare --mount true 2>/dev/null ||
    fail "as root the read-only folder needs a mount namespace of its own (unshare --mount)"
  # shellcheck disable=SC2016
  START_WITH=(unshare --mount -- sh -c 'mount --bind -o ro "$1" "$1" && shift && exec "$@"' sh "$WORK/config")
fi
quick_game KP_Subtract
START_WITH=()
[ "$(grep -c 'the settings are not saved' "$WORK/stderr")" = 1 ] ||
  fail "a read-only folder: not one line about the unsaved settings: $(cat "$WORK/stderr")"
[ -z "$(ls -A "$WORK/config")" ] || fail "the game wrote into a read-only folder: $(ls -A "$WORK/config")"
chmod 755 "$WORK/config"
rm -rf "$WORK/config"

# pause_on_focus_loss = false: the game wobbles on without the focus.
mkdir -p "$cfg_dir"
echo "pause_on_focus_loss = false" > "$cfg"
rm -f "$WORK/frames.log"
start_game "MORVELIN_FRAME_LOG=$WORK/frames.log"
wait_for_window
wait_until 20 "the title screen was not shown" frames_beyond 0
press_keys Return
wait_until 20 "the game did not start" frames_beyond 35
xdotool mousemove 1590 1190
xdotool windowfocus --sync "$(xdotool search --maxdepth 0 --name '' 2>/dev/null | head -n 1 || echo 0)" 2>/dev/null || true
# A second of frames after the focus went: a pause would stop them.
away=$(frames)
wait_until 10 "the game paused without the focus though the setting says not to" \
  frames_beyond "$(( away + 70 ))"
timeout 20 import -window "$WINDOW" "$WORK/away1.png" || fail "no screenshot"
wobbles() {
  timeout 20 import -window "$WINDOW" "$WORK/away2.png" || fail "no screenshot"
  [ "$(compare -metric AE "$WORK/away1.png" "$WORK/away2.png" null: 2>&1 | awk '{printf "%d", $1}' || true)" -gt 0 ]
}
wait_until 10 "the slab stood still without the focus though the setting says not to" wobbles
press_keys Escape
wait_for_exit 60
[ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS"

echo "PASS: no file without a change, written whole on a change and read back, a corrupt file, an unwritable folder, no pause on focus loss"
