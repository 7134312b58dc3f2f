#!/usr/bin/env bash
# Builds the game for the browser, from the emscripten packages and libxmp's
# Debian source (fetched and built once, kept in the build folder):
#
#   scripts/web_build.sh [BUILD_DIR [TARGET...]]
#
# BUILD_DIR is build-web by default; the site lands in BUILD_DIR/site. With
# targets, only those are built (morvelin and morvelin_page make the site).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-web}"
shift || true
for tool in emcmake emcc node; do
  if ! command -v "$tool" >/dev/null; then
    echo "web_build: $tool is missing; scripts/setup.sh --web installs the browser build's packages" >&2
    exit 1
  fi
done
# Debian's emscripten runs its JavaScript tools with the node on PATH, which
# may not search Debian's own module folder.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMORVELIN_WERROR=ON >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$build" -j"$(nproc)" --target "$@"
else
  cmake --build "$build" -j"$(nproc)"
fi
