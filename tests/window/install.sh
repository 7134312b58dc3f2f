#!/usr/bin/env bash
# `cmake --install` into a staging directory (DESTDIR) with a prefix of its
# own puts exactly the expected files in Debian's places for a game; the
# desktop entry and the AppStream file validate; and the installed game,
# started from an unrelated directory, finds its data file and module in
# the install's data folder, shows the title screen with its window icon
# and class, plays and ends as usual.
source "$(dirname "$0")/common.bash" "$1" "$2"
source "$(dirname "$0")/installed.bash"

stage="$WORK/stage"
prefix=/opt/morvelin-test
DESTDIR="$stage" cmake --install "$BUILD_DIR" --prefix "$prefix" >"$WORK/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$WORK/install.log")"
root="$stage$prefix"
[ -d "$root" ] || fail "nothing installed under DESTDIR$prefix"
(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) >"$WORK/installed.txt"
expected_files >"$WORK/expected.txt"
diff -u "$WORK/expected.txt" "$WORK/installed.txt" >"$WORK/files.diff" ||
  fail "the installed files differ from the expected ones: $(cat "$WORK/files.diff")"
[ -x "$root/games/morvelin" ] || fail "the installed game is not executable"
validate_desktop_files "$root/share"

start_xvfb
run_installed_game "$root/games/morvelin"
echo "PASS: installed files, validators, the installed game from an unrelated directory"
