#!/bin/bash
# How long a client waits for the server's answer while the display is slow:
# a kestrel 634SG that opens again (1.5 s) each time another client switches
# the backlight, and a wren 20x4 with its default delays drawing a scroller
# that changes every cell of a row each frame. A client asks "noop" every
# 20 ms for SECONDS (default 20) each and times the answer.
#   serve-replies.sh BIN-DIR [SECONDS]
set -u
bin=$(cd "$1" && pwd)
seconds=${2:-20}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config  # the profiles of these runs stay here
. "$(dirname "$0")/serve-lib.sh"

# run NAME LOAD LUMORA-ARGS...: serves while a client sends LOAD's commands
# (one line a second) and another times its noops; prints every reply time
# in milliseconds.
run() {
  local name=$1 load=$2
  shift 2
  local wire=$work/$name.wire out=$work/$name.out
  local server address line_pid
  serve_display "$name" "$wire" "$out" -- "$@"
  local port=${address##*:}
  exec 5<>"/dev/tcp/127.0.0.1/$port"
  cat <&5 >/dev/null &
  "$load" >&5 &
  local loader=$!
  exec 4<>"/dev/tcp/127.0.0.1/$port"
  printf 'hello\n' >&4
  IFS= read -r -t 10 _ <&4
  local end=$((SECONDS + seconds)) reply start
  while [ $SECONDS -lt $end ]; do
    start=$EPOCHREALTIME
    printf 'noop\n' >&4
    IFS= read -r -t 10 reply <&4 || { echo "no answer" >&2; break; }
    awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f\n", (b - a) * 1000 }'
    sleep 0.02
  done
  exec 4>&- 5>&-
  kill "$loader" 2>/dev/null
  stop_display
}

# The backlight off and on every 6 s: the server opens the display again for
# each change, at most every 5 s.
backlight() {
  printf 'hello\nscreen_add s\nwidget_add s w string\nwidget_set s w 1 1 {Backlight}\n'
  while sleep 3; do printf 'backlight off\n'; sleep 3; printf 'backlight on\n'; done
}
# A scroller moving a whole row every frame.
scroller() {
  printf 'hello\nscreen_add s\nwidget_add s w scroller\n'
  printf 'widget_set s w 1 1 20 1 m 1 {The quick brown fox jumps over the lazy dog}\n'
  while sleep 1; do :; done
}

printf '%-40s %8s %8s %8s %8s\n' "while" "replies" "median" "p99" "longest"
measure() {  # measure LABEL NAME LOAD LUMORA-ARGS...
  local label=$1
  shift
  run "$@" | sort -n | awk -v l="$label" '{ t[NR] = $1 } END {
    printf "%-40s %8d %6.2fms %6.2fms %6.2fms\n", l, NR, t[int(NR / 2) + 1], t[int(NR * 0.99) + 1], t[NR] }'
}
measure "kestrel 634SG opening again (backlight)" kestrel backlight --driver kestrel --model 634SG
measure "wren 20x4, default delays, scroller" wren scroller --driver wren --size 20x4 --profile serve-replies-wren
