#!/usr/bin/env bash
# Two runs from one program folder: the second finds the first, brings its
# window to the front and exits; a run killed while holding the lock does
# not block the next; another program folder is another instance.
set -euo pipefail
probe=$1
home=$(mktemp -d)
other=$(mktemp -d)
trap 'rm -rf "$home" "$other"; kill $(jobs -p) 2>/dev/null || true' EXIT
export ZAVO_BACKEND=headless

wait_for() {  # file, text
    for _ in $(seq 1 200); do
        grep -q "$2" "$1" 2>/dev/null && return 0
        sleep 0.05
    done
    echo "no '$2' in $1:"; cat "$1"; return 1
}

ZAVO_HOME=$home "$probe" instance > "$home/first.out" &
first=$!
wait_for "$home/first.out" ready
# Another program folder does not see it.
ZAVO_HOME=$other "$probe" hold > "$other/hold.out" &
elsewhere=$!
wait_for "$other/hold.out" ready
kill -9 $elsewhere; wait $elsewhere 2>/dev/null || true
set +e
ZAVO_HOME=$home "$probe" instance
second=$?
set -e
[ $second -eq 3 ] || { echo "second run exited $second, expected 3"; exit 1; }
wait $first
wait_for "$home/first.out" activated

# A run killed with the lock held leaves nothing that blocks.
ZAVO_HOME=$home "$probe" hold > "$home/hold.out" &
held=$!
wait_for "$home/hold.out" ready
kill -9 $held; wait $held 2>/dev/null || true
ZAVO_HOME=$home "$probe" instance > "$home/again.out" &
again=$!
wait_for "$home/again.out" ready
kill $again; wait $again 2>/dev/null || true
echo ok
