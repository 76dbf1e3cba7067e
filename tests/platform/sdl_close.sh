#!/usr/bin/env bash
# Closing the SDL window (SDL turns SIGTERM into the same quit event as the
# window's close button) sends WM_CLOSE to the program's window: it saves
# and the run ends with status 0.
set -euo pipefail
probe=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cat > "$folder/run.sh" <<SCRIPT
#!/usr/bin/env bash
ZAVO_BACKEND=sdl "$probe" close > "$folder/out" &
pid=\$!
for _ in \$(seq 1 200); do grep -q ready "$folder/out" && break; sleep 0.05; done
kill -TERM \$pid
wait \$pid
SCRIPT
chmod +x "$folder/run.sh"
xvfb-run -a "$folder/run.sh"
grep -q saved "$folder/out" || { echo "the program did not save:"; cat "$folder/out"; exit 1; }
echo ok
