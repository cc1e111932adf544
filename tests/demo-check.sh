#!/bin/bash
# make demo's script ends by itself, well within 30 s, and its frames show the
# default screens live: a clock, then (the screens having turned) the CPU's
# figure.
#   demo-check.sh DEMO-SCRIPT BIN-DIR
set -u
out=$(mktemp)
trap 'rm -f "$out"' EXIT
timeout -k 5 30 "$1" "$2" >"$out" 2>&1 </dev/null
status=$?
fail() { echo "FAIL: $*"; tail -n 20 "$out"; exit 1; }
[ $status != 124 ] && [ $status != 137 ] || fail "the demo did not end by itself within 30 s"
[ $status = 0 ] || fail "the demo ended with status $status"
# The rows of the frames drawn, without the display's sides.
rows=$(grep -a '^│.*│$' "$out" | sed 's/^│//; s/│$//')
grep -qE '(Mon|Tue|Wed|Thu|Fri|Sat|Sun) [0-9]{2} [A-Z][a-z]{2} [0-2][0-9]:[0-5][0-9]' <<<"$rows" ||
  fail "no frame shows the clock"
grep -qE '^CPU +[0-9]{1,3}% ' <<<"$rows" || fail "no frame shows the CPU's figure"
echo "the demo ended by itself and showed the clock and the CPU"
