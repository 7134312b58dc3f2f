#!/usr/bin/env bash
# Recordings through the real binary: a game played with key presses is kept
# in the file --record names instead of the games folder, and, having no
# row, stays out of the table of best games; one without --record in the
# games folder; morvelin-sim replays it to the same figures; --playback plays
# it in the window to the same closing screen and exit 0, whatever keys that
# steer nothing the player presses; a recording with rows is the best game,
# which --best lists and best:1 plays; a damaged recording ends with one line
# and exit 2 before any window; a data folder that cannot be written costs
# the recording and one line, never the game.
source "$(dirname "$0")/common.bash" "$1" "$2"

start_xvfb
prepare_game
SIM="$BUILD_DIR/tools/morvelin-sim"
DATA="$WORK/data/morvelin"

# One game with moves, turns and drops, kept in a named file too.
# Between the keys the game plays on for a number of its turns (frames).
play_turns() {
  local shown
  shown=$(frames)
  wait_until 30 "the game did not play $1 turns" frames_beyond "$(( shown + $1 ))"
}
play_a_game() {
  rm -f "$WORK/frames.log"
  start_game "MORVELIN_FRAME_LOG=$WORK/frames.log"
  wait_for_window
  wait_until 20 "the title screen was not shown" frames_beyond 0
  press_keys Return
  play_turns 35
  press_keys Left Left Up Down Down Right Up
  play_turns 105
  press_keys Right Right Right Down Down Down
  play_turns 70
  press_keys Escape
  wait_for_exit 60
  [ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS after the game, not 0"
}

GAME_ARGS=(--no-text-screen --record "$WORK/named.txt")
play_a_game
cp "$WORK/stdout" "$WORK/played.stdout"
[ -s "$WORK/named.txt" ] || fail "no recording in the file --record names"
head -n 1 "$WORK/named.txt" | grep -qx 'morvelin-recording 1' || fail "the recording's first line"
grep -q '^ending landed$' "$WORK/named.txt" || fail "the recording does not end by landing"
# The turns took keys: the moves are in it.
grep -Eq '^[0-9]+ 0 7[57]( |$)' "$WORK/named.txt" || fail "no cursor key in the recording"
# A game of no rows is no best game.
! grep -qs "$WORK/named.txt" "$DATA/best.txt" || fail "the table names a game of no rows"
[ -z "$(ls -A "$DATA/games" 2>/dev/null)" ] || fail "--record kept the game in the games folder too"
! grep -q 'morvelin:' "$WORK/stderr" || fail "errors while keeping the game: $(cat "$WORK/stderr")"

# The replay tool plays it to the same figures (it exits 1 when they differ).
"$SIM" --data "$GAME_DIR/morvelin.dat" --replay "$WORK/named.txt" >"$WORK/sim.out" 2>"$WORK/sim.err" ||
  fail "morvelin-sim --replay: $(cat "$WORK/sim.err")"
score=$(sed -n 's/^You scored //p' "$WORK/played.stdout")
grep -qx "lines $score" "$WORK/sim.out" || fail "the replay's lines are not $score"

# A second game without a name lands in the games folder.
GAME_ARGS=(--no-text-screen)
play_a_game
ls "$DATA/games/"*.txt >/dev/null 2>&1 || fail "no recording in the games folder"
# A game with rows, made by the replay tool: five squares side by side twice.
python3 - "$WORK/rows-script.txt" <<'EOF'
import sys
lines = []
for target in (0, 2, 4, 6, 8):
    lines += ["1 0 75"] * max(0, 5 - target) + ["1 0 77"] * max(0, target - 5)
    lines += ["1 0 80"] * 20 + ["1"] * 25
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
EOF
"$SIM" --data "$GAME_DIR/morvelin.dat" --kinds 3 --script "$WORK/rows-script.txt" \
  --record "$DATA/games/2026-12-24_120000_2-rows.txt" >/dev/null || fail "the tool made no recording"
rm -f "$DATA/best.txt"  # made again from the recordings: the one with rows

# Played back in the window: the same closing screen, and keys that steer
# nothing of the playback change nothing. It takes about as long as the game
# did.
GAME_ARGS=(--no-text-screen --playback "$WORK/named.txt")
started=$(date +%s%N)
start_game
wait_for_window
press_keys a b Return x
wait_for_exit 60
elapsed_ms=$(( ($(date +%s%N) - started) / 1000000 ))
[ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS after the playback, not 0"
cmp -s "$WORK/stdout" "$WORK/played.stdout" || fail "the playback's closing screen differs from the game's"
turns_ticks=$(awk '/^play$/{p=1;next} /^after /{print t + $2; exit} p{ if ($1 != "quit") { n = 1; for (i = 2; i <= NF; ++i) if ($i ~ /^x[0-9]+$/) n = substr($i, 2); t += $1 * n } }' "$WORK/named.txt")
expected_ms=$(( turns_ticks * 1000 * 1007 / 70575 ))
[ "$elapsed_ms" -ge $(( expected_ms - 500 )) ] ||
  fail "the playback took $elapsed_ms ms, the game's $turns_ticks ticks take $expected_ms ms"
! grep -q 'morvelin:' "$WORK/stderr" || fail "errors in the playback: $(cat "$WORK/stderr")"

# best:1 plays the best game.
GAME_ARGS=(--no-text-screen --playback best:1)
start_game
wait_for_exit 60
[ "$GAME_STATUS" = 0 ] || fail "exit code $GAME_STATUS for --playback best:1: $(cat "$WORK/stderr")"
expect_closing_screen "$(sed -n '3s/^1 \([0-9]*\) .*/\1/p' "$DATA/best.txt")"

# --best prints the table.
(cd "$GAME_DIR" && XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config" ./morvelin --best) \
  >"$WORK/best.out" || fail "--best did not exit 0"
[ "$(grep -c '^ *[0-9]*  20[0-9-]* [0-9:]* ' "$WORK/best.out")" = 1 ] || fail "--best: $(cat "$WORK/best.out")"

# A damaged recording: one line naming the file and the line, exit 2, no window.
sed 's/^kinds .*/kinds 4 9/' "$WORK/named.txt" >"$WORK/damaged.txt"
GAME_ARGS=(--playback "$WORK/damaged.txt")
start_game
wait_for_exit 20
[ "$GAME_STATUS" = 2 ] || fail "exit code $GAME_STATUS for a damaged recording, not 2"
[ "$(wc -l <"$WORK/stderr")" = 1 ] || fail "not one line for a damaged recording"
grep -q "damaged.txt line [0-9]*: \"9\" is not a piece kind" "$WORK/stderr" || fail "the line: $(cat "$WORK/stderr")"
[ ! -s "$WORK/stdout" ] || fail "output for a damaged recording"

# A data folder that cannot be written: the game goes on to its closing
# screen and exit 0, with one line about the recording. (A file where the
# folder should be stops root too, which a read-only folder does not.)
rm -rf "$WORK/data"
printf 'not a folder\n' >"$WORK/data"
GAME_ARGS=(--no-text-screen)
play_a_game
expect_closing_screen "$(sed -n 's/^You scored //p' "$WORK/stdout")"
[ "$(grep -c 'cannot keep the recording' "$WORK/stderr")" = 1 ] ||
  fail "not one line about the lost recording: $(cat "$WORK/stderr")"
[ "$(wc -l <"$WORK/stderr")" = 1 ] || fail "more than one line on standard error: $(cat "$WORK/stderr")"

echo "playback took $elapsed_ms ms for $expected_ms ms of ticks"
echo "PASS: recorded, replayed in the tool, played back in the window, listed; damaged and unwritable cases"
