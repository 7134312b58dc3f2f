#!/usr/bin/env bash
# Builds the fuzzers with clang in their own build directory, against a
# libxmp built from Debian's source package with the fuzzers' coverage and
# the sanitizers (so the fuzzer sees inside the music library, not only the
# call into it), makes the seed corpora from the game's own assets, runs
# every kept regression input once, and then runs every fuzzer that was
# built for a bounded time. Usage:
#   tests/fuzz/run_fuzzers.sh [SECONDS_PER_FUZZER] [BUILD_DIR]
# The normal build keeps linking Debian's libxmp; only this build uses the
# instrumented one. MORVELIN_FUZZ_DEBIAN_LIBXMP=1 uses Debian's here too.
set -euo pipefail
seconds="${1:-60}"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
build="${2:-$source_dir/build-fuzz}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"

# ------------------------------------------------------------ the instrumented libxmp
pkg_path=""
if [ "${MORVELIN_FUZZ_DEBIAN_LIBXMP:-0}" != 1 ]; then
  version="$(pkg-config --modversion libxmp)"
  prefix="$build/libxmp-instrumented"
  if [ ! -f "$prefix/lib/pkgconfig/libxmp.pc" ]; then
    # The same version as the library the game links.
    deb_version="$(dpkg-query -W -f '${source:Version}' libxmp-dev 2>/dev/null || true)"
    tree="$("$source_dir/scripts/debian_source.sh" "libxmp${deb_version:+=$deb_version}" \
      "$build/debian-source" | tail -n 1)"
    work="$build/libxmp-build"
    rm -rf "$work"
    cp -a "$tree" "$work"
    echo "Building libxmp $version instrumented for fuzzing" >&2
    # Every check but one: libxmp's mixers shift negative samples left, which
    # C leaves undefined and every compiler does as arithmetic; the fuzzer
    # would otherwise stop at the first loud sample it makes, not at a fault.
    (cd "$work" &&
      CC=clang CFLAGS="-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=shift-base" \
        ./configure --quiet --disable-shared --enable-static --prefix="$prefix" >/dev/null &&
      make -j"$(nproc)" >/dev/null && make install >/dev/null)
  fi
  pkg_path="$prefix/lib/pkgconfig"
fi

# -U: pkg-config's answer for libxmp is looked up again whenever the library
# to link changes.
PKG_CONFIG_PATH="$pkg_path${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}" CXX=clang++ \
  cmake -S "$source_dir" -B "$build" -U '__pkg_config_checked_XMP' -DMORVELIN_FUZZ=ON \
  -DMORVELIN_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ -n "$pkg_path" ] && ! grep -q "^XMP_LIBRARY_DIRS:INTERNAL=$prefix/lib" "$build/CMakeCache.txt"; then
  echo "the fuzz build did not pick up the instrumented libxmp in $prefix" >&2
  exit 1
fi

# Every tests/fuzz/*_fuzz.cpp is a fuzzer target, as tests/fuzz/CMakeLists.txt makes them.
targets=()
for source in "$source_dir"/tests/fuzz/*_fuzz.cpp; do
  targets+=("$(basename "$source" .cpp)")
done
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" morvelin_assets morvelin-sim

# ------------------------------------------------------------ seed corpora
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

# ------------------------------------------------------------ every fuzzer built
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}:abort_on_error=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}:halt_on_error=1"
status=0
shopt -s nullglob
fuzzers=("$build"/tests/fuzz/*_fuzz)
if [ ${#fuzzers[@]} -eq 0 ]; then
  echo "no fuzzer was built in $build/tests/fuzz" >&2
  exit 1
fi
for fuzzer in "${fuzzers[@]}"; do
  [ -x "$fuzzer" ] || continue
  name="$(basename "$fuzzer" _fuzz)"
  mkdir -p "$corpus/$name"
  # The inputs that once found a fault, each run once: none may fail again.
  regressions=("$source_dir/tests/fuzz/regressions/$name"/*)
  if [ ${#regressions[@]} -gt 0 ]; then
    echo "== $name: ${#regressions[@]} regression inputs"
    if ! "$fuzzer" -runs=1 "${regressions[@]}" >"$build/fuzz-$name-regressions.log" 2>&1; then
      echo "fuzzer $name fails on a regression input:"; tail -n 60 "$build/fuzz-$name-regressions.log"
      status=1
      continue
    fi
  fi
  # Inputs as long as the longest seed (the game's module) and a little
  # more: libFuzzer cuts a seed longer than -max_len, and a cut module is
  # refused before the music library sees it.
  longest=$(find "$corpus/$name" -type f -printf '%s\n' | sort -n | tail -n 1)
  max_len=$(( ${longest:-0} + 4096 > 140000 ? ${longest:-0} + 4096 : 140000 ))
  echo "== fuzzing $name for ${seconds}s"
  artifacts="$build/fuzz-artifacts/$name/"
  mkdir -p "$artifacts"
  if ! "$fuzzer" -seed="${MORVELIN_FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
      -max_len="$max_len" -artifact_prefix="$artifacts" -print_final_stats=1 "$corpus/$name" \
      >"$build/fuzz-$name.log" 2>&1; then
    echo "fuzzer $name found a problem:"; tail -n 60 "$build/fuzz-$name.log"; status=1
  else
    grep -E "INITED|stat::number_of_executed_units|Done" "$build/fuzz-$name.log" | tail -n 3
  fi
done
exit $status
