#!/usr/bin/env bash
# Builds the fuzzers with clang in their own build directory, makes the seed
# corpora from the game's own assets, and runs every fuzzer for a bounded
# time. Usage: tests/fuzz/run_fuzzers.sh [SECONDS_PER_FUZZER] [BUILD_DIR]
set -euo pipefail
seconds="${1:-60}"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
build="${2:-$source_dir/build-fuzz}"
CXX=clang++ cmake -S "$source_dir" -B "$build" -DMORVELIN_FUZZ=ON -DMORVELIN_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target data_fuzz text_fuzz module_fuzz raster_fuzz recording_fuzz morvelin_assets morvelin-sim

corpus="$build/fuzz-corpus"
mkdir -p "$corpus"/{data,text,module,raster,recording}
# Data: sixteen control bytes, then the real data file, and a short one.
{ printf '\x03\x01\x41\x07\x10\x20\x45\x02\x09\x40\x11\x13\x05\x60\x21\x08'; cat "$build/morvelin.dat"; } \
  >"$corpus/data/real"
head -c 70000 "$corpus/data/real" >"$corpus/data/short"
# Text: a position and a few strings.
printf '\xe8\x00\x9b\x00medium' >"$corpus/text/score"
printf '\x3f\x01\xc7\x00hard 123 @"\x84' >"$corpus/text/corner"
# Modules: the game's own module and a truncated copy.
cp "$build/morvelin.mod" "$corpus/module/real"
head -c 2000 "$build/morvelin.mod" >"$corpus/module/short"
# Raster: a few triangles' worth of bytes.
head -c 256 "$build/morvelin.mod" >"$corpus/raster/bytes"
# Recordings: a short scripted game kept by the replay tool, and its start.
printf '1 0 75\n1\n1 0 77 0 77\n2\n0\n0\n30 27\n' >"$corpus/recording.script"
"$build/tools/morvelin-sim" --data "$build/morvelin.dat" --kinds 4,3,0 --speed hard \
  --script "$corpus/recording.script" --record "$corpus/recording/game" >/dev/null
head -c 120 "$corpus/recording/game" >"$corpus/recording/short"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}:abort_on_error=1"
status=0
for name in data text module raster recording; do
  echo "== fuzzing $name for ${seconds}s"
  artifacts="$build/fuzz-artifacts/$name/"
  mkdir -p "$artifacts"
  if ! "$build/tests/fuzz/${name}_fuzz" -seed="${MORVELIN_FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
      -max_len=140000 -artifact_prefix="$artifacts" -print_final_stats=1 "$corpus/$name" \
      >"$build/fuzz-$name.log" 2>&1; then
    echo "fuzzer $name found a problem:"; tail -n 60 "$build/fuzz-$name.log"; status=1
  else
    grep -E "stat::number_of_executed_units|Done" "$build/fuzz-$name.log" | tail -n 2
  fi
done
exit $status
