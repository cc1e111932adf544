#!/bin/bash
# What lumora serve sends its display: Debian's lcdproc client with its CPU
# screen alone (it updates the screen eight times a second) against serve on
# a 20 x 4 display for SECONDS (default 30) each, on a pty for the serial
# drivers and through DlPortIO's trace for wren. Each driver is measured
# twice: as the server sends (changed cells only) and with every frame
# written whole, the measure it is compared with. Also the server's CPU time.
#   serve-bytes.sh BIN-DIR [SECONDS]
set -u
bin=$(cd "$1" && pwd)
seconds=${2:-30}
scripts=$(cd "$(dirname "$0")/../scripts" && pwd)
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config  # the profiles of these runs stay here
"$scripts/lcdproc-config.sh" CPU >"$work/lcdproc.conf"
. "$(dirname "$0")/serve-lib.sh"

# run NAME WHOLE LUMORA-ARGS...: serves for $seconds with the client, then
# prints "bytes cpu_ms" (bytes on the line, or port writes for wren, and the
# server's CPU time, both from the client's start).
run() {
  local name=$1 whole=$2
  shift 2
  local wire=$work/$name-$whole.wire out=$work/$name-$whole.out
  local server address line_pid
  serve_display "$name" "$wire" "$out" LUMORA_SERVE_WHOLE_FRAMES="$whole" -- "$@"
  local before cpu_before
  cpu_before=$(cpu_ns "$server")
  before=$(wc -c <"$wire")
  [ "$name" = wren ] && before=$(wc -l <"$wire")
  lcdproc -c "$work/lcdproc.conf" -s 127.0.0.1 -p "${address##*:}" -f >/dev/null 2>&1 &
  local client=$!
  sleep "$seconds"
  local after cpu
  after=$(wc -c <"$wire")
  [ "$name" = wren ] && after=$(wc -l <"$wire")
  cpu=$((($(cpu_ns "$server") - cpu_before) / 1000000))
  kill "$client"
  stop_display
  echo "$((after - before)) $cpu"
}

printf '%-22s %-11s %12s %14s %12s\n' "display" "unit" "changes/s" "whole frames/s" "server CPU"
measure() {  # measure LABEL UNIT NAME LUMORA-ARGS...
  local label=$1 unit=$2 name=$3
  shift 3
  read -r changed cpu < <(run "$name" 0 "$@")
  read -r whole _ < <(run "$name" 1 "$@")
  awk -v l="$label" -v u="$unit" -v c="$changed" -v w="$whole" -v s="$seconds" -v cpu="$cpu" 'BEGIN {
    printf "%-22s %-11s %12.1f %14.1f %11.2f%%\n", l, u, c / s, w / s, cpu / (s * 10) }'
}
measure "heron LK204" "bytes" heron --driver heron --model LK204
measure "kestrel 634SG" "bytes" kestrel --driver kestrel --model 634SG
measure "plover (Futaba)" "bytes" plover --driver plover
# wren with no waits, so that the count is not held back by them.
measure "wren 20x4" "port writes" wren --driver wren --size 20x4 --profile serve-bench-wren \
  --setting ParallelStrobeDelay=0 --setting ParallelCommandDelay=0
