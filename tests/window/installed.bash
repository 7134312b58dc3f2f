# Shared by the tests of the installed game (install.sh, package.sh): the
# files an install holds, and a run of an installed game from a directory
# that has nothing to do with it. Source it after common.bash.

# The desktop id, from the build's desktop entry.
APP_ID="$(basename "$(ls "$BUILD_DIR"/packaging/*.desktop)" .desktop)"

# The files of an install, relative to its prefix, sorted; $1 "deb" for the
# package's names (manual page and changelog compressed).
expected_files() {
  local gz=""
  [ "${1:-}" = deb ] && gz=".gz"
  {
    echo "games/morvelin"
    echo "share/applications/$APP_ID.desktop"
    echo "share/doc/morvelin/README.md"
    echo "share/doc/morvelin/changelog$gz"
    echo "share/doc/morvelin/copyright"
    echo "share/games/morvelin/morvelin.dat"
    echo "share/games/morvelin/morvelin.mod"
    for size in 16 32 48 64 128 256; do
      echo "share/icons/hicolor/${size}x${size}/apps/$APP_ID.png"
    done
    echo "share/man/man6/morvelin.6$gz"
    echo "share/metainfo/$APP_ID.metainfo.xml"
  } | LC_ALL=C sort
}

# The desktop entry and the AppStream file pass their validators.
validate_desktop_files() {
  local share="$1"
  desktop-file-validate "$share/applications/$APP_ID.desktop" >"$WORK/validate.log" 2>&1 ||
    fail "desktop-file-validate: $(cat "$WORK/validate.log")"
  appstreamcli validate --no-net "$share/metainfo/$APP_ID.metainfo.xml" >"$WORK/validate.log" 2>&1 ||
    fail "appstreamcli validate: $(cat "$WORK/validate.log")"
  grep -qx "Icon=$APP_ID" "$share/applications/$APP_ID.desktop" || fail "the desktop entry names another icon"
}

# The game's title screen as make_data draws it, 320 x 200.
title_preview() {
  if [ ! -f "$WORK/preview/title.ppm" ]; then
    mkdir -p "$WORK/preview"
    "$BUILD_DIR/tools/make_data" --preview "$WORK/preview" >/dev/null
  fi
  echo "$WORK/preview/title.ppm"
}

# Starts the installed game $1 from an empty directory of its own, with
# settings folders of the test's own and $XDG_DATA_DIRS naming nothing, so
# that only the install's data folder, found from the executable, can give it
# its files. Checks the title screen, the window's class and icon, starts the
# game (which loads the module), ends it with Esc and checks the closing
# screen.
run_installed_game() {
  local game="$1" elsewhere="$WORK/elsewhere"
  mkdir -p "$elsewhere"
  (
    cd "$elsewhere"
    exec env SDL_AUDIODRIVER=dummy XDG_DATA_DIRS=/nonexistent XDG_CONFIG_HOME="$WORK/config" \
      XDG_DATA_HOME="$WORK/data" MORVELIN_FRAME_LOG="$WORK/frames.log" "$game" \
      >"$WORK/stdout" 2>"$WORK/stderr"
  ) &
  GAME_PID=$!
  wait_for_window
  wait_until 20 "the installed game showed no title screen" frames_beyond 0
  wait_until 10 "the installed game's title screen does not settle" frames_stopped
  game_running || fail "the installed game ended on its title screen"

  # The title screen: the window's picture, brought back to 320 x 200, is the
  # title picture (a few pixels may differ where the scaling blends rows).
  timeout 20 import -window "$WINDOW" "$WORK/title.png" || fail "no screenshot of the window"
  convert "$WORK/title.png" -filter box -resize '320x200!' "$WORK/title-small.png"
  local differ
  differ=$(compare -metric AE -fuzz 10% "$WORK/title-small.png" "$(title_preview)" null: 2>&1 || true)
  differ=$(printf '%.0f' "$differ")
  [ "$differ" -lt 640 ] || fail "the window does not show the title screen ($differ of 64000 pixels differ)"

  # The window belongs to the desktop entry and carries the icon.
  xprop -id "$WINDOW" WM_CLASS | grep -q "\"$APP_ID\"" ||
    fail "the window's class is not $APP_ID: $(xprop -id "$WINDOW" WM_CLASS)"
  # Read whole before it is searched: grep -q stops at the first match, and
  # under pipefail the writer's broken pipe would fail the check.
  icons="$(xprop -id "$WINDOW" _NET_WM_ICON)"
  grep -q 'Icon (64 x 64)' <<<"$icons" || fail "the window has no 64 x 64 icon"

  local title
  title=$(frames)
  press_keys Return  # the game starts, with the music from the install's data folder
  wait_until 20 "the installed game did not start its game" frames_beyond "$(( title + 70 ))"
  game_running || fail "the installed game ended when its game started"
  press_keys Escape
  end_text_screen  # the closing screen in the window waits for a key
  wait_for_exit 60
  [ "$GAME_STATUS" = 0 ] || fail "the installed game ended with $GAME_STATUS"
  expect_closing_screen 0
  if [ -s "$WORK/stderr" ] && grep -v 'no sound device' "$WORK/stderr" | grep -q .; then
    fail "the installed game wrote errors: $(cat "$WORK/stderr")"
  fi
  [ -z "$(ls -A "$elsewhere")" ] || fail "the game wrote files into the current directory"
}
