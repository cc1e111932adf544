#!/bin/bash
# The demo, drawn in the terminal on emulated displays; it needs no hardware
# and ends by itself:
# 1. lumora's main job: the default screens (the machine's name and the clock,
#    CPU and memory, network ...) live on an emulated 20 x 4 HD44780 LCD,
#    taking turns, for DEMO_SECONDS (default 10) seconds, then Ctrl+C's stop;
# 2. the Futaba driver writing rows and scrolling a marquee.
#   demo.sh BIN-DIR
set -eu
bin=$1
seconds=${DEMO_SECONDS:-10}
# The drivers' settings go to a folder of the demo's own, not the person's.
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT

echo "lumora serve --screens default: the default screens, live, for $seconds s"
# --foreground keeps the program in the terminal's foreground, where the keys
# typed reach the emulated keypad; the program ends in order on SIGINT.
status=0
timeout --foreground -s INT -k 5 "$seconds" \
  "$bin/lumora" --driver wren --size 20x4 --port sim serve --listen off --screens default || status=$?
# 124: ended by the timeout's SIGINT, as planned.
[ $status = 0 ] || [ $status = 124 ] || exit $status

echo "lumora writing to a Futaba VFD, with a marquee"
"$bin/lumora" --driver plover --port sim \
  write 0 0 "lumora" \
  write 1 0 "Futaba VFD, 20x4" \
  write 2 0 "driver: plover" \
  wait 1500 \
  marquee 3 1 120 "The host scrolls this marquee through the bottom row..." \
  wait 5000 \
  unmarquee \
  clear \
  write 1 6 "Goodbye!" \
  wait 1500
