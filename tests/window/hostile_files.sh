#!/usr/bin/env bash
# The real game against the player's own files gone strange and against
# many games at once: five games on one data folder stopped by SIGTERM
# together each keep their recording, and the table and the recordings the
# player had are all still there; a FIFO or a link to /dev/zero where the
# table, the settings file or the controller list should be, a device named
# by --record or --settings, a settings file kept as a link into a dotfiles
# folder, one too large to read, temporaries left by a game killed while
# writing. Each case ends within seconds, says what it must in one line,
# keeps the game, and replaces nothing of the player's.
# Usage: hostile_files.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/common.bash" "$1" "$2"

start_xvfb
prepare_game
SIM="$BUILD_DIR/tools/morvelin-sim"
DATA="$WORK/data/morvelin"
CONFIG="$WORK/config/morvelin"
mkdir -p "$DATA/games" "$CONFIG"

recordings() { find "$DATA/games" -maxdepth 1 -name '*.txt' | wc -l; }
error_lines() { grep -c . "$WORK/stderr" || true; }
kind_of() { stat -c %F "$1"; }

# The player's table and its recordings, made by the replay tool: three
# games of 3, 2 and 1 rows' worth (their closing figures as recorded).
make_table() {
  rm -rf "$DATA" && mkdir -p "$DATA/games"
  printf '1 0 75\n1\n30 27\n' >"$WORK/script.txt"
  "$SIM" --data "$GAME_DIR/morvelin.dat" --kinds 4,3,0 --speed hard --script "$WORK/script.txt" \
    --record "$WORK/seed.txt" >/dev/null || fail "the replay tool made no recording"
  {
    echo "morvelin-best 1"
    for place in 1 2 3; do
      rows=$(( 4 - place ))
      name="2026-12-0${place}_120000_${rows}-rows.txt"
      sed "s/^lines .*/lines $rows/; s/^date .*/date 2026-12-0${place} 12:00:00/" "$WORK/seed.txt" \
        >"$DATA/games/$name"
      echo "$place $rows hard 0 2026-12-0${place} 12:00:00 $name"
    done
  } >"$DATA/best.txt"
  cp "$DATA/best.txt" "$WORK/best.before"
}

# One game: the title, a few turns, then Esc (or the signal given); it must
# end within 10 s of that.
play_one() {
  local stop=${1:-Escape}
  rm -f "$WORK/frames.log"
  start_game "MORVELIN_FRAME_LOG=$WORK/frames.log"
  wait_for_window
  wait_until 20 "the title screen was not shown" frames_beyond 0
  press_keys Return
  local shown
  shown=$(frames)
  wait_until 20 "the game did not start" frames_beyond "$(( shown + 20 ))"
  [ -n "${KEYS:-}" ] && press_keys $KEYS
  if [ "$stop" = TERM ]; then kill -TERM "$GAME_PID"; else press_keys "$stop"; fi
  wait_for_exit 10
}

# ---------------------------------------------------------------- five at once
make_table
echo "pause_on_focus_loss = false" >"$CONFIG/morvelin.cfg"
GAME_ARGS=(--no-text-screen)
pids=()
for n in 1 2 3 4 5; do
  mkdir -p "$WORK/run$n"
  (cd "$GAME_DIR" && exec env SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$WORK/config" \
    XDG_DATA_HOME="$WORK/data" MORVELIN_FRAME_LOG="$WORK/run$n/frames.log" \
    "$GAME_DIR/morvelin" --no-text-screen >"$WORK/run$n/stdout" 2>"$WORK/run$n/stderr") &
  pids+=($!)
done
windows=()
wait_until 30 "not all five windows were shown" \
  bash -c '[ "$(xdotool search --onlyvisible --name "^Morvelin$" 2>/dev/null | wc -l)" -ge 5 ]'
mapfile -t windows < <(xdotool search --onlyvisible --name '^Morvelin$' 2>/dev/null)
# Each raised and given the keyboard in turn for its Return (the others
# play on: they do not pause when they lose the focus).
for w in "${windows[@]}"; do
  xdotool windowraise "$w"
  xdotool mousemove --window "$w" 10 10
  xdotool windowfocus --sync "$w"
  sleep 0.3
  xdotool key --delay 60 Return
done
for n in 1 2 3 4 5; do
  wait_until 30 "game $n did not start" \
    bash -c "[ \$(wc -l <'$WORK/run$n/frames.log') -gt 60 ]"
done
kill -TERM "${pids[@]}"
started=$(date +%s)
for n in 1 2 3 4 5; do
  wait "${pids[$((n - 1))]}"
  code=$?
  [ "$code" = 0 ] || fail "game $n of five: exit code $code"
  [ ! -s "$WORK/run$n/stderr" ] || fail "game $n of five: $(cat "$WORK/run$n/stderr")"
done
[ $(( $(date +%s) - started )) -le 10 ] || fail "the five games took more than 10 s to end"
[ "$(recordings)" = 8 ] || fail "$(recordings) recordings, not the 3 of before and the 5 new ones"
cmp -s "$DATA/best.txt" "$WORK/best.before" ||
  fail "the table lost or changed an entry: $(cat "$DATA/best.txt")"
# Each new one a whole recording of a game cut short by the signal.
for f in $(find "$DATA/games" -name '*.txt' -newer "$WORK/best.before"); do
  head -n 1 "$f" | grep -qx 'morvelin-recording 1' || fail "$f is not a recording"
  grep -qx 'ending quit' "$f" || fail "$f does not end as a game cut short"
done
[ -z "$(find "$DATA" "$CONFIG" -name '*.??????' -newer "$WORK/best.before")" ] ||
  fail "temporaries were left behind"
rm "$CONFIG/morvelin.cfg"
echo "ok: five games stopped together, every recording kept, the table untouched"

# ---------------------------------------------------------------- the table
for kind in fifo zero; do
  make_table
  rm "$DATA/best.txt"
  if [ "$kind" = fifo ]; then mkfifo "$DATA/best.txt"; else ln -s /dev/zero "$DATA/best.txt"; fi
  before=$(kind_of "$DATA/best.txt")
  play_one TERM
  [ "$GAME_STATUS" = 0 ] || fail "best.txt a $kind: exit code $GAME_STATUS"
  [ "$(recordings)" = 4 ] || fail "best.txt a $kind: the game's recording was not kept"
  [ "$(error_lines)" = 1 ] || fail "best.txt a $kind: $(error_lines) lines on standard error"
  grep -q "best.txt cannot be read (it is not a regular file); it is left as it is" "$WORK/stderr" ||
    fail "best.txt a $kind: $(cat "$WORK/stderr")"
  [ "$(kind_of "$DATA/best.txt")" = "$before" ] || fail "best.txt a $kind was replaced"
  echo "ok: best.txt a $kind"
done

# A table the player removed is rebuilt from the recordings beside it.
make_table
rm "$DATA/best.txt"
GAME_ARGS=(--best)
start_game
wait_for_exit 10
grep -qx "morvelin: the table of best games $DATA/best.txt is missing; it is rebuilt from the 3 recordings in $DATA/games" \
  "$WORK/stderr" || fail "the rebuild of a missing table: $(cat "$WORK/stderr")"
[ "$(grep -c ' 2026-12-0' "$WORK/stdout")" = 3 ] || fail "--best after the rebuild: $(cat "$WORK/stdout")"
echo "ok: a missing table rebuilt"

# ---------------------------------------------------------------- the settings and the controller list
make_table
GAME_ARGS=(--no-text-screen)
for file in morvelin.cfg gamecontrollerdb.txt; do
  rm -f "$CONFIG/morvelin.cfg" "$CONFIG/gamecontrollerdb.txt"
  mkfifo "$CONFIG/$file"
  play_one Escape
  [ "$GAME_STATUS" = 0 ] || fail "$file a FIFO: exit code $GAME_STATUS"
  [ "$(error_lines)" = 1 ] || fail "$file a FIFO: $(error_lines) lines: $(cat "$WORK/stderr")"
  grep -q "it is not a regular file" "$WORK/stderr" || fail "$file a FIFO: $(cat "$WORK/stderr")"
  [ "$(kind_of "$CONFIG/$file")" = fifo ] || fail "$file, a FIFO, was replaced"
  echo "ok: $file a FIFO"
done
rm -f "$CONFIG/morvelin.cfg" "$CONFIG/gamecontrollerdb.txt"

# Kept in a dotfiles folder: the link stays, the file it names takes the change.
mkdir -p "$WORK/dotfiles"
echo "volume = 60" >"$WORK/dotfiles/morvelin.cfg"
ln -s "$WORK/dotfiles/morvelin.cfg" "$CONFIG/morvelin.cfg"
KEYS="KP_Subtract" play_one Escape
[ "$GAME_STATUS" = 0 ] || fail "a linked settings file: exit code $GAME_STATUS"
[ -L "$CONFIG/morvelin.cfg" ] || fail "the settings file's link was replaced by a file"
grep -qx "volume = 50" "$WORK/dotfiles/morvelin.cfg" ||
  fail "the linked settings file was not written: $(cat "$WORK/dotfiles/morvelin.cfg")"
echo "ok: a linked settings file written through its link"

# Too large to read: one line, and a change never writes the defaults over it.
rm "$CONFIG/morvelin.cfg"
{ echo "volume = 60"; head -c 1100000 /dev/zero | tr '\0' '#'; } >"$CONFIG/morvelin.cfg"
sum_before=$(md5sum <"$CONFIG/morvelin.cfg")
KEYS="KP_Subtract" play_one Escape
[ "$GAME_STATUS" = 0 ] || fail "a settings file too large: exit code $GAME_STATUS"
[ "$(error_lines)" = 1 ] || fail "a settings file too large: $(cat "$WORK/stderr")"
grep -q "leaves the file as it is" "$WORK/stderr" || fail "a settings file too large: $(cat "$WORK/stderr")"
[ "$(md5sum <"$CONFIG/morvelin.cfg")" = "$sum_before" ] || fail "the settings file too large was replaced"
rm "$CONFIG/morvelin.cfg"
echo "ok: a settings file too large left as it is"

# ---------------------------------------------------------------- devices named on the command line
for option in --record --settings; do
  GAME_ARGS=(--no-text-screen "$option" /dev/null)
  KEYS="KP_Subtract" play_one Escape
  [ "$GAME_STATUS" = 0 ] || fail "$option /dev/null: exit code $GAME_STATUS"
  [ -c /dev/null ] || fail "$option /dev/null replaced the device"
  [ "$(error_lines)" -le 1 ] || fail "$option /dev/null: $(cat "$WORK/stderr")"
  grep -q "not a regular file" "$WORK/stderr" || fail "$option /dev/null: $(cat "$WORK/stderr")"
  echo "ok: $option /dev/null"
done

# --playback of what never ends: refused before any window, at once.
mkfifo "$WORK/fifo.txt"
for given in "$WORK/fifo.txt" /dev/zero; do
  GAME_ARGS=(--no-text-screen --playback "$given")
  start_game
  wait_for_exit 10
  [ "$GAME_STATUS" = 2 ] || fail "--playback $given: exit code $GAME_STATUS, not 2"
  [ "$(error_lines)" = 1 ] || fail "--playback $given: $(cat "$WORK/stderr")"
  grep -qx "morvelin: cannot read the recording $given: it is not a regular file" "$WORK/stderr" ||
    fail "--playback $given: $(cat "$WORK/stderr")"
done
echo "ok: --playback of a FIFO and of /dev/zero"

# ---------------------------------------------------------------- what a killed game left behind
make_table
cp "$WORK/seed.txt" "$DATA/games/2026-12-05_120000_0-rows.txt.Ab12Cd"
printf 'morvelin-recording 1\nset 0\n' >"$DATA/games/2026-12-06_120000_0-rows.txt.Ef34Gh"
echo "half a settings file" >"$CONFIG/morvelin.cfg.Ij56Kl"
touch -d '1 hour ago' "$DATA/games/"*.txt.* "$CONFIG/morvelin.cfg.Ij56Kl"
GAME_ARGS=(--no-text-screen)
play_one Escape
[ "$GAME_STATUS" = 0 ] || fail "after a killed game: exit code $GAME_STATUS"
[ -z "$(find "$DATA" "$CONFIG" -name '*.??????')" ] || fail "temporaries left: $(find "$DATA" "$CONFIG" -name '*.??????')"
taken=0
for f in "$DATA/games/"*.txt; do cmp -s "$f" "$WORK/seed.txt" && taken=1; done
[ "$taken" = 1 ] || fail "the whole recording was not taken up under a name of its own"
[ "$(recordings)" = 5 ] || fail "$(recordings) recordings, not 3 + the one taken up + this game's"
[ ! -s "$WORK/stderr" ] || fail "after a killed game: $(cat "$WORK/stderr")"
echo "ok: temporaries taken up or removed"

echo "PASS: hostile files and five games at once"
