#!/bin/bash
# The Windows program serves a client from the Linux side of the machine: a
# heron LK204 on a Wine COM port mapped to a pty, lumora.exe serving on
# Winsock, a client over TCP (bash's /dev/tcp) that greets it, builds a
# screen and sees it shown; the client's text reaches the display's line, and
# Ctrl+C (SIGINT to the Windows process) ends the server with status 0 and
# the display's closing sequence.
#   serve.sh WINE-WRAPPER BIN-DIR WINEPREFIX COM-NUMBER
set -u
wrapper=$1 bin=$2 prefix=$3 number=$4
. "$(dirname "$0")/com-line.sh"
open_com_line "$prefix" "$number"

serve_heron "$wrapper" "$bin" "$number"
ask "hello"
[ "$reply" = "connect LCDproc 0.5.9 protocol 0.4 lcd wid 20 hgt 4 cellwid 5 cellhgt 8" ] || fail "hello: '$reply'"
for command in "client_set -name wine-test" "screen_add s" "widget_add s t title" "widget_set s t {Windows}" \
               "widget_add s w string" "widget_set s w 1 3 {From Linux}"; do
  ask "$command"
  [ "$reply" = "success" ] || fail "$command: '$reply'"
done
IFS= read -r -t 20 reply <&4 || fail "the screen was never shown"
[ "${reply%$'\r'}" = "listen s" ] || fail "expected 'listen s', got '$reply'"
# "From Linux" at row 3, column 1 of the LK204: set position 1 3, then the text.
shown=""
for _ in $(seq 100); do
  wire_hex | grep -q "fe 47 01 03 46 72 6f 6d 20 4c 69 6e 75 78" && { shown=yes; break; }
  sleep 0.1
done
[ -n "$shown" ] || fail "the client's text never reached the display: $(wire_hex | tail -c 300)"
exec 4>&-

stop_with_ctrl_c "$program" "$number"
echo "lumora.exe served $address on COM$number and closed the display"
