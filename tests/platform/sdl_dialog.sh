#!/usr/bin/env bash
# A full-screen dialog shown through SDL2 under Xvfb: the screen the SDL
# window shows is the one composed, the back key is overridden, the popup
# key's menu, a soft key and the ok button reach the dialog, in that order,
# and the ok button ends it.
set -euo pipefail
probe=$1
module=$2
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
out=$folder/out
ZAVO_BACKEND=sdl xvfb-run -a "$probe" dialog "$module" "$folder" > "$out"
expected="shown 26 294 same
back
command 10000
command 40002
command 1
ended 1"
if [ "$(cat "$out")" != "$expected" ]; then
    echo "the dialog heard:"; cat "$out"
    echo "expected:"; echo "$expected"
    exit 1
fi
echo ok
