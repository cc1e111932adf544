#!/bin/bash
# The Windows program outlives its display: a heron LK204 on a Wine COM port
# serves a client's screen (text, a bar ending in a custom character, an
# output switched on); the COM port goes away, as an unplugged USB adapter's
# does, and comes back. The server says each once, answers the client
# meanwhile, and gives the display that is back the whole frame; Ctrl+C then
# ends it with status 0 and the closing sequence.
#   serve-replug.sh WINE-WRAPPER BIN-DIR WINEPREFIX COM-NUMBER
set -u
wrapper=$1 bin=$2 prefix=$3 number=$4
. "$(dirname "$0")/com-line.sh"
open_com_line "$prefix" "$number"

serve_heron "$wrapper" "$bin" "$number"
ask "hello"
# A bar of 52 pixels: 10 whole cells and a custom character of 2 columns.
# Each command is answered in turn; the screen's "listen s" comes with the
# next frame, among the answers or after them.
commands=("screen_add s" "widget_add s w string" "widget_set s w 1 1 {Before}" "widget_add s b hbar"
          "widget_set s b 1 2 52" "output 1")
printf '%s\n' "${commands[@]}" >&4
answers=0 listening=""
while [ $answers -lt ${#commands[@]} ] || [ -z "$listening" ]; do
  IFS= read -r -t 20 reply <&4 || fail "no answer after $answers of ${#commands[@]} commands"
  reply=${reply%$'\r'}
  case "$reply" in
    success) answers=$((answers + 1)) ;;
    "listen s") listening=yes ;;
    *) fail "${commands[$answers]}: '$reply'" ;;
  esac
done
# shows HEX SECONDS: waits until the wire holds HEX.
shows() { for _ in $(seq $(($2 * 10))); do wire_hex | grep -q "$1" && return 0; sleep 0.1; done; return 1; }
# The client's screen: its text, and the bar (custom character 0 filled for
# its whole cells, 1 for its end).
shows "42 65 66 6f 72 65 20" 20 && shows "00 00 00 00 00 00 00 00 00 00 01" 5 ||
  fail "the client's screen never reached the display: $(wire_hex | tail -c 600)"

unplug_com_line "$prefix" "$number"
said() { tr -d '\r' <"$dir/err" | grep -c "$1"; }
for _ in $(seq 100); do [ "$(said "lost the display")" = 1 ] && break; sleep 0.1; done
tr -d '\r' <"$dir/err" | grep -q "^lumora: lost the display (port COM$number: .*); trying again every 2 s$" ||
  fail "the loss was not said as expected"
# The client is answered while the display is away, and its change is kept.
ask "widget_set s w 1 1 {After}"
[ "$reply" = "success" ] || fail "while away: '$reply'"
sleep 4.5  # two openings that fail, in silence

open_com_line "$prefix" "$number"
for _ in $(seq 100); do [ "$(said "the display is back")" = 1 ] && break; sleep 0.1; done
[ "$(said "the display is back")" = 1 ] || fail "the display was not said to be back"
# The whole frame: the text, both custom characters of the bar defined again
# (FE 4E, the slot, its 8 rows) and the bar drawn with them, the output on
# (FE 57 01).
shows "41 66 74 65 72 20" 20 || fail "the text was not sent again: $(wire_hex)"
shows "fe 4e 00 1f 1f 1f 1f 1f 1f 1f 1f" 5 && shows "fe 4e 01 18 18 18 18 18 18 18 18" 5 ||
  fail "the bar's custom characters were not defined again: $(wire_hex)"
shows "00 00 00 00 00 00 00 00 00 00 01" 5 || fail "the bar was not drawn again: $(wire_hex)"
shows "fe 57 01" 5 || fail "the output was not switched on again: $(wire_hex)"
[ "$(said "lost the display")" = 1 ] || fail "the loss was said more than once"
ask "noop"
[ "$reply" = "success" ] || fail "after: '$reply'"
exec 4>&-

stop_with_ctrl_c "$program" "$number"
echo "lumora.exe lost COM$number, found it again and showed the whole frame"
