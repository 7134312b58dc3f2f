#!/usr/bin/env bash
# The .deb package: CPack names it morvelin_<version>_<arch>.deb, its control
# fields say section games, a maintainer, a description and the libraries it
# needs; `dpkg-deb -c` lists exactly the expected files under /usr; lintian
# finds no error; and the game unpacked from it with `dpkg-deb -x`, started
# from an unrelated directory, finds its data file and module in the
# package's data folder, shows the title screen, plays and ends as usual.
source "$(dirname "$0")/common.bash" "$1" "$2"
source "$(dirname "$0")/installed.bash"

out="$WORK/package"
(cd "$BUILD_DIR" && cpack -G DEB -B "$out") >"$WORK/cpack.log" 2>&1 ||
  fail "cpack failed: $(tail -n 20 "$WORK/cpack.log")"
version=$(sed -n 's/.*MorvelinVersion = "\(.*\)";/\1/p' "$BUILD_DIR/generated/morvelin_version.h")
deb="$out/morvelin_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = morvelin ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "version $(field Version), not $version"
[ "$(field Section)" = games ] || fail "section $(field Section), not games"
field Maintainer | grep -q '^[^<]\+ <[^@>]\+@[^>]\+>$' || fail "no maintainer: $(field Maintainer)"
[ "$(field Description | wc -l)" -gt 3 ] || fail "no long description"
for library in libsdl2-2.0-0 libxmp4 libc6; do
  field Depends | grep -q "\b$library\b" || fail "Depends lacks $library: $(field Depends)"
done

# Exactly the expected files; every directory is one that holds them.
dpkg-deb -c "$deb" >"$WORK/contents.txt"
awk '$1 !~ /^d/ { print $6 }' "$WORK/contents.txt" | sed 's|^\./usr/||' | LC_ALL=C sort >"$WORK/files.txt"
expected_files deb >"$WORK/expected.txt"
diff -u "$WORK/expected.txt" "$WORK/files.txt" >"$WORK/files.diff" ||
  fail "the package's files differ from the expected ones: $(cat "$WORK/files.diff")"
while read -r dir; do
  grep -q "^${dir#./usr/}" "$WORK/files.txt" || [ "$dir" = ./usr/ ] || fail "an empty directory $dir"
done < <(awk '$1 ~ /^d/ { print $6 }' "$WORK/contents.txt")
grep -q '^-rwxr-xr-x root/root .* \./usr/games/morvelin$' "$WORK/contents.txt" ||
  fail "the game is not an executable owned by root"

lintian --fail-on error "$deb" >"$WORK/lintian.log" 2>&1 ||
  fail "lintian: $(cat "$WORK/lintian.log")"
sed 's/^/lintian: /' "$WORK/lintian.log" | grep -v 'root privileges' || true

root="$WORK/root"
dpkg-deb -x "$deb" "$root"
validate_desktop_files "$root/usr/share"
start_xvfb
run_installed_game "$root/usr/games/morvelin"
echo "PASS: $(basename "$deb"): fields, files, lintian, the unpacked game from an unrelated directory"
