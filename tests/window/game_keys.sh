#!/usr/bin/env bash
# The real game in an X server of its own, played from the keyboard: the
# title screen, F2 twice (each redraws the title), a key to start, a few
# cursor moves, Esc; then the closing screen with a score of 0 and exit 0.
# Usage: game_keys.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build="$(cd "${1:?build directory}" && pwd)"
game_binary="$build/morvelin"
[ -x "$game_binary" ] || { echo "FAIL: no game binary at $game_binary"; exit 1; }

fail() { echo "FAIL: $*"; [ -n "${work:-}" ] && sed 's/^/  stderr: /' "$work/stderr" 2>/dev/null; exit 1; }

display=""
for n in $(seq 140 199); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || fail "no free X display number"

work="$(mktemp -d)"
game=""
Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb=$!
cleanup() {
  [ -n "$game" ] && kill "$game" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY="$display"
ready=""
for _ in $(seq 100); do
  if xdpyinfo >/dev/null 2>&1; then ready=1; break; fi
  sleep 0.1
done
[ -n "$ready" ] || fail "the X server on $display did not answer"

# From an empty directory: the data file and the module are found beside
# the executable.
cd "$work"
SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$work/config" "$game_binary" --no-text-screen \
  >"$work/stdout" 2>"$work/stderr" &
game=$!

window=""
for _ in $(seq 150); do
  window="$(xdotool search --onlyvisible --name '^Morvelin' 2>/dev/null | head -n 1)"
  [ -n "$window" ] && break
  kill -0 "$game" 2>/dev/null || fail "the game ended before its window appeared"
  sleep 0.1
done
[ -n "$window" ] || fail "the game's window did not appear"
xdotool mousemove --window "$window" 10 10
xdotool windowfocus --sync "$window"

shot() { sleep 0.7; import -window "$window" "$work/$1.png" || fail "no screenshot $1"; }
differing() {
  # compare prints the count of differing pixels on stderr, maybe as 1.2e+03.
  compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 | awk '{ printf "%d", $1 + 0 }'
}

shot title
xdotool key --delay 60 F2
shot hard
xdotool key --delay 60 F2
shot easy
[ "$(differing title hard)" -gt 0 ] || fail "the first F2 did not change the title screen"
[ "$(differing hard easy)" -gt 0 ] || fail "the second F2 did not change the title screen"

# Start, a few moves and a turn, then Esc: the game ends at the next gravity
# step (under a second at the easy speed).
xdotool key --delay 60 Return Left Left Right Up Escape

ended=""
for _ in $(seq 200); do
  if ! kill -0 "$game" 2>/dev/null; then ended=1; break; fi
  sleep 0.1
done
[ -n "$ended" ] || fail "the game did not end after Esc"
wait "$game"
code=$?
game=""
[ "$code" -eq 0 ] || fail "exit code $code, not 0"
head -n 1 "$work/stdout" | grep -q '^Thank you for playing Morvelin' ||
  fail "no closing screen: $(head -n 3 "$work/stdout")"
grep -qx 'You scored 0' "$work/stdout" || fail "no score line 'You scored 0'"
if grep -q 'seasick' "$work/stdout"; then fail "a seasick line for a score of 0"; fi
echo "PASS: title, F2 twice, a start key, moves and Esc ended with the closing screen"
exit 0
