#!/bin/bash
# What lumora serve sends its display for the screens file's "System" screen
# alone (the machine's name, a clock with seconds, CPU and memory with bars,
# load and uptime), on a heron LK204 on a pty for SECONDS (default 60), with
# no client and no socket: the bytes on the line a second and the server's
# CPU time, from the scheduler's count.
#   screens-bytes.sh BIN-DIR [SECONDS]
set -u
bin=$(cd "$1" && pwd)
seconds=${2:-60}
. "$(dirname "$0")/serve-lib.sh"
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
cat >"$work/screens.toml" <<'TOML'
[[screen]]
name = "System"
rows = [
  "{host:11} {time %H:%M:%S}",
  "CPU {cpu:3}% {bar cpu}",
  "Mem {mem:3}% {bar mem}",
  "Load {load} Up {uptime}",
]
TOML
wire=$work/wire
: >"$wire"
open_line "$work/tty" "$wire"
"$bin/lumora" --driver heron --model LK204 --port "$pty" serve --listen off --screens "$work/screens.toml" \
  >"$work/out" 2>&1 &
server=$!
for _ in $(seq 200); do grep -q '^lumora: serving' "$work/out" && break; sleep 0.05; done
sleep 2  # the first frame, written whole, is not counted
bytes_before=$(wc -c <"$wire")
cpu_before=$(cpu_ns "$server")
sleep "$seconds"
bytes=$(($(wc -c <"$wire") - bytes_before))
cpu=$(($(cpu_ns "$server") - cpu_before))
kill -TERM "$server"
wait "$server" 2>/dev/null
awk -v b="$bytes" -v c="$cpu" -v s="$seconds" 'BEGIN {
  printf "screens file, System screen, heron LK204: %.1f bytes/s on the line, server CPU %.3f%% of a core (%.2f ms a second)\n",
    b / s, c / (s * 1e7), c / (s * 1e6) }'
