#!/bin/bash
# Renders the two screens of the data file to PNG, as the game shows them:
# the title with "0" and "medium" (and "1" and "easy") drawn at their places,
# the game picture with a score drawn in its box.
#   tools/dev/render_art.sh <build directory> <output directory>
set -euo pipefail
build=${1:?build directory}
out=${2:?output directory}
mkdir -p "$out"
cmake --build "$build" --target make_data >/dev/null
"$build/tools/make_data" --preview "$out"
for ppm in "$out"/*.ppm; do
  png=${ppm%.ppm}.png
  convert "$ppm" "$png"
  convert "$ppm" -scale 300% "${ppm%.ppm}_x3.png"
  rm "$ppm"
done
ls "$out"
