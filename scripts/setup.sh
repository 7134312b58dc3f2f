#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing need, once:
# packages already present are not asked for again.
set -euo pipefail

packages=(cmake g++ make pkg-config libsdl2-dev libxmp-dev libpng-dev libgtest-dev libgmock-dev
          libbenchmark-dev libx11-dev xvfb xdotool x11-utils x11-xserver-utils imagemagick python3
          dpkg-dev desktop-file-utils appstream lintian console-setup-linux)
# With --web, also what the browser build needs: emscripten (with node), and
# Chromium with its WebDriver for the browser tests.
if [ "${1:-}" = "--web" ]; then
  packages+=(emscripten nodejs chromium chromium-driver)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}" ||
    { $sudo apt-get update && $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"; }
fi
