#!/usr/bin/env bash
# The command line through the real binary: --help and --version answer and
# end with 0, --help and the manual page list the same options, every bad
# option or value gives one line on standard error and exit code 2 with no
# window, and the options that change the run do so.
source "$(dirname "$0")/common.bash" "$1" "$2"

start_xvfb
prepare_game

run_quick() {  # the game with arguments, no window expected; sets CODE
  set +e
  (cd "$GAME_DIR" && XDG_CONFIG_HOME="$WORK/config" timeout 20 ./morvelin "$@" \
    >"$WORK/stdout" 2>"$WORK/stderr")
  CODE=$?
  set -e
}

no_window() {
  [ -z "$(xdotool search --name '^Morvelin' 2>/dev/null || true)" ] || fail "a window was opened: $*"
}

# --help and -h: the usage on standard output, nothing on standard error.
for help in --help -h "--fullscreen --help"; do
  # shellcheck disable=SC2086
  run_quick $help
  [ "$CODE" = 0 ] || fail "$help: exit code $CODE"
  head -n 1 "$WORK/stdout" | grep -qx 'Usage: morvelin \[OPTION\]\.\.\.' || fail "$help: no usage line"
  [ ! -s "$WORK/stderr" ] || fail "$help: something on standard error"
done
help_options=$(grep -oE '^  (-h, )?--[a-z-]+' "$WORK/stdout" | sed 's/^ *//; s/-h, //' | sort)

# The manual page names the same options (and -h), in section 6, versioned.
man_page="$BUILD_DIR/morvelin.6"
[ -f "$man_page" ] || fail "no manual page in the build directory"
grep -q '^\.TH MORVELIN 6 ' "$man_page" || fail "the manual page is not in section 6"
version=$(sed -n 's/^project(Morvelin VERSION \([0-9.]*\).*/\1/p' "$SOURCE_DIR/CMakeLists.txt")
grep -qF "Morvelin $version" "$man_page" || fail "the manual page does not carry version $version"
if grep -q '@PROJECT_VERSION@' "$man_page"; then fail "the manual page was not configured"; fi
man_options=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$man_page" | grep -A1 '^\.TP' |
  grep -oE '\\-\\-[a-z\\-]+' | sed 's/\\//g' | sort -u)
[ "$help_options" = "$man_options" ] ||
  fail "--help and the manual page differ: help: $(echo $help_options) man: $(echo $man_options)"
sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$man_page" | grep -qF '\-h' || fail "the manual page lacks -h"

# --version: the name and version, then SDL and libxmp.
run_quick --version
[ "$CODE" = 0 ] || fail "--version: exit code $CODE"
sed -n 1p "$WORK/stdout" | grep -qx "Morvelin $version" || fail "--version: $(sed -n 1p "$WORK/stdout")"
sed -n 2p "$WORK/stdout" | grep -qE '^SDL [0-9]+\.[0-9]+\.[0-9]+, libxmp [0-9]+\.[0-9]+' ||
  fail "--version: no library versions: $(sed -n 2p "$WORK/stdout")"

# Bad options and values: one line on standard error, exit 2, no window,
# nothing on standard output, no settings file made.
while IFS='|' read -r args wanted; do
  [ -n "$args" ] || continue
  eval "set -- $args"
  run_quick "$@"
  [ "$CODE" = 2 ] || fail "$args: exit code $CODE, not 2"
  [ "$(wc -l < "$WORK/stderr")" = 1 ] || fail "$args: not one line on standard error: $(cat "$WORK/stderr")"
  grep -qF -- "$wanted" "$WORK/stderr" || fail "$args: standard error lacks '$wanted': $(cat "$WORK/stderr")"
  grep -qF -- "morvelin --help" "$WORK/stderr" || fail "$args: no hint to --help"
  [ ! -s "$WORK/stdout" ] || fail "$args: something on standard output"
  [ ! -e "$WORK/config" ] || fail "$args: a settings folder was made"
  no_window "$args"
done <<'CASES'
--bogus|unknown option '--bogus'
-x|unknown option '-x'
extra|unexpected argument 'extra'
--size|--size needs a value
--size 640|WIDTHxHEIGHT
--size 0x480|WIDTHxHEIGHT
--size axb|WIDTHxHEIGHT
--size 100x100|at least 320x240
--volume 101|from 0 to 100
--volume -3|from 0 to 100
--volume loud|from 0 to 100
--data ''|needs a file name
--module|--module needs a value
--settings|--settings needs a value
--window=yes|takes no value
CASES

# --data FILE and --module FILE: the files named, with today's reports.
run_quick --data "$WORK/nowhere.dat"
[ "$CODE" = 103 ] || fail "--data of a missing file: exit code $CODE, not 103"
grep -qxF "Runtime error 103: file not open ($WORK/nowhere.dat)" "$WORK/stderr" ||
  fail "--data: $(cat "$WORK/stderr")"

mkdir -p "$WORK/elsewhere"
mv "$GAME_DIR/morvelin.dat" "$GAME_DIR/morvelin.mod" "$WORK/elsewhere/"
GAME_ARGS=(--no-text-screen --data "$WORK/elsewhere/morvelin.dat"
           --module "$WORK/elsewhere/morvelin.mod" --nosound --volume 30 --window --size 800x600)
start_game SDL_AUDIODRIVER=disk "SDL_DISKAUDIOFILE=$WORK/audio.raw" "MORVELIN_FRAME_LOG=$WORK/frames.log"
wait_for_window
xdotool getwindowgeometry "$WINDOW" | grep -q 'Geometry: 800x600' ||
  fail "--size 800x600: $(xdotool getwindowgeometry "$WINDOW")"
wait_until 20 "the title screen was not shown" frames_beyond 0
title=$(frames)
press_keys Return
wait_until 20 "the game did not start" frames_beyond "$(( title + 35 ))"
game_running || fail "the game ended with --data and --module"
press_keys Escape
wait_for_exit 60
[ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS with --data and --module"
expect_closing_screen 0
# --nosound opens no device: the disk driver never made its file.
[ ! -e "$WORK/audio.raw" ] || fail "--nosound opened an audio device"
if grep -q 'no sound device' "$WORK/stderr"; then fail "--nosound reported a missing device"; fi
# Options alone never write a settings file.
[ ! -e "$WORK/config/morvelin/morvelin.cfg" ] || fail "the options wrote a settings file"

echo "PASS: --help, --version, the manual page, bad options, --data, --module, --nosound, --size"
