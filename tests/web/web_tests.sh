#!/usr/bin/env bash
# One step of the browser version's tests (tests/web/CMakeLists.txt):
#
#   tests/web/web_tests.sh build|wasm|pcm|browser WEB_BUILD_DIR DESKTOP_BUILD_DIR
#
# Exits 77 (skipped) when the web toolchain is not installed.
set -euo pipefail
step="$1"
web="$2"
desktop="$3"
here="$(cd "$(dirname "$0")" && pwd)"
source="$(cd "$here/../.." && pwd)"

for tool in emcmake emcc node; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (scripts/setup.sh --web installs the web toolchain)"
    exit 77
  fi
done
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

case "$step" in
  build)
    exec "$source/scripts/web_build.sh" "$web"
    ;;
  wasm)
    exec ctest --test-dir "$web/web" -L wasm --output-on-failure -j"$(nproc)" --timeout 600
    ;;
  pcm)
    module="$desktop/morvelin.mod"
    native="$("$desktop/tests/web/web_xmp_pcm" "$module" 30)"
    wasm="$(node --no-experimental-fetch "$web/web/xmp_pcm.js" "$module" 30)"
    echo "desktop libxmp:     $native"
    echo "WebAssembly libxmp: $wasm"
    if [ "$native" != "$wasm" ]; then
      echo "FAIL: the first 30 s of PCM differ"
      exit 1
    fi
    echo "ok: the first 30 s of PCM are identical"
    ;;
  browser)
    exec python3 "$here/browser_test.py" "$web/site" "$desktop/tools" "$desktop/morvelin.dat"
    ;;
  *)
    echo "usage: $0 build|wasm|pcm|browser WEB_BUILD_DIR DESKTOP_BUILD_DIR" >&2
    exit 2
    ;;
esac
