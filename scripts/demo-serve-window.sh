#!/bin/bash
# lumora serve in the simulated display's window: the x64 program under Wine
# on a virtual X screen serves Debian's lcdproc client (its CPU screen alone)
# into the mirage window, and a screenshot of the window is saved as a PNG.
#   demo-serve-window.sh BIN-DIR OUTPUT.png
set -eu
. "$(dirname "$0")/wine-screen.sh"
open_wine_screen "$1"
out=$2

wine "$bin/lumora.exe" --driver mirage --model "lumora serve" --profile demo-serve-window \
  --setting MirageXPos=16 --setting MirageYPos=16 --setting MirageFontSize=16 \
  serve --listen 127.0.0.1:0 </dev/null >"$work/out" 2>&1 &
address=""
for _ in $(seq 600); do
  address=$(tr -d '\r' <"$work/out" | sed -n 's/^lumora: serving LCDproc clients on //p')
  [ -n "$address" ] && break
  sleep 0.1
done
[ -n "$address" ] || { echo "lumora.exe did not start serving" >&2; exit 1; }

# The client with its CPU screen alone; it updates the screen eight times a second.
"$(dirname "$0")/lcdproc-config.sh" CPU >"$work/lcdproc.conf"
lcdproc -c "$work/lcdproc.conf" -s 127.0.0.1 -p "${address##*:}" -f >/dev/null 2>&1 &
client=$!
trap 'kill $client 2>/dev/null; wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1; kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT

# A few seconds for the bar and the figures to move.
save_window "$out" 4
