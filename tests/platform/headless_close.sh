#!/usr/bin/env bash
# On the headless device a SIGTERM from outside (`kill`) closes the program's
# window like the SDL window's close button: WM_CLOSE reaches it, it saves
# and the run ends with status 0. (SIGINT is handled the same way, but a
# script's background job ignores it, and an ignored signal stays ignored.)
set -euo pipefail
probe=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"; kill $(jobs -p) 2>/dev/null || true' EXIT
for signal in TERM; do
    ZAVO_BACKEND=headless "$probe" close > "$folder/out" &
    pid=$!
    ready=0
    for _ in $(seq 1 200); do
        grep -q ready "$folder/out" && { ready=1; break; }
        sleep 0.05
    done
    [ $ready -eq 1 ] || { echo "the probe never got ready"; exit 1; }
    kill -$signal $pid
    set +e
    wait $pid
    status=$?
    set -e
    [ $status -eq 0 ] || { echo "SIG$signal: the run ended with $status"; cat "$folder/out"; exit 1; }
    grep -q saved "$folder/out" || { echo "SIG$signal: the program did not save:"; cat "$folder/out"; exit 1; }
done
echo ok
