#!/usr/bin/env bash
# Builds libxmp for WebAssembly from Debian's own source package, once:
#
#   scripts/libxmp_wasm.sh DESTDIR
#
# The source comes through scripts/debian_source.sh (checked against the
# archive's signature) into DESTDIR/source, the static library is built with
# emscripten at -O2 and installed under DESTDIR/prefix (include/xmp.h,
# lib/libxmp.a). A second run with the library in place does nothing. Prints
# the prefix on the last line of stdout.
set -euo pipefail

if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: $0 DESTDIR" >&2
  exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$1"
dest="$(cd "$1" && pwd)"
prefix="$dest/prefix"
# The version the desktop game is tested with; the wasm build must be the
# same library.
version="${MORVELIN_LIBXMP_VERSION:-4.5.0}"

if [ -f "$prefix/lib/libxmp.a" ] && [ -f "$prefix/include/xmp.h" ] &&
   [ "$(cat "$prefix/.version" 2>/dev/null)" = "$version" ]; then
  echo "$prefix"
  exit 0
fi

for tool in emconfigure emmake; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (apt-get install emscripten)" >&2; exit 1; }
done
# Debian's emscripten runs its JavaScript tools with the node on PATH, which
# may not search Debian's own module folder.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

tree="$("$here/debian_source.sh" libxmp "$dest/source" | tail -n 1)"
if [ "$(basename "$tree")" != "libxmp-$version" ]; then
  echo "$0: Debian's source is $(basename "$tree"), not libxmp-$version" >&2
  exit 1
fi

# Built in a copy, so the unpacked source stays as apt left it.
work="$dest/work"
rm -rf "$work"
cp -a "$tree" "$work"
echo "Building libxmp $version for WebAssembly in $work" >&2
(
  cd "$work"
  emconfigure ./configure --disable-shared --enable-static --host=wasm32-unknown-emscripten \
    --prefix="$prefix" CFLAGS="-O2" >build.log 2>&1
  emmake make -j"$(nproc)" >>build.log 2>&1
  emmake make install >>build.log 2>&1
) || { echo "$0: the build failed; its log is $work/build.log" >&2; tail -n 20 "$work/build.log" >&2; exit 1; }
echo "$version" >"$prefix/.version"
rm -rf "$work"
echo "$prefix"
