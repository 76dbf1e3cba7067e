#!/usr/bin/env bash
# Shows the sample screen through the SDL2 backend under Xvfb and through
# the headless backend, and checks that both give the same pixels.
set -euo pipefail
viewer=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
ZAVO_BACKEND=headless "$viewer" --sample --out "$folder/headless.png"
ZAVO_BACKEND=sdl ZAVO_SCALE=2 xvfb-run -a "$viewer" --sample --from-backend --out "$folder/sdl.png"
"$viewer" --compare "$folder/headless.png" "$folder/sdl.png"
