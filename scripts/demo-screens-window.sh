#!/bin/bash
# The default screens in the simulated display's window, as the Windows
# Start menu's "Lumora simulated display" shows them: the x64 program under
# Wine on a virtual X screen runs lumora.exe --driver mirage serve --screens
# default, and a screenshot of the window is saved as a PNG once the screens
# have turned to CPU and memory.
#   demo-screens-window.sh BIN-DIR OUTPUT.png
set -eu
. "$(dirname "$0")/wine-screen.sh"
open_wine_screen "$1"
out=$2
[ -f "$bin/screens.toml" ] || { echo "there is no $bin/screens.toml (build the program first)" >&2; exit 1; }

wine "$bin/lumora.exe" --driver mirage --model "lumora" --profile demo-screens-window \
  --setting MirageXPos=16 --setting MirageYPos=16 --setting MirageFontSize=16 \
  serve --listen off --screens default </dev/null >"$work/out" 2>&1 &

# The first screen (the machine's name and the clock) shows for 4 s; the
# second, CPU and memory with their bars, is the picture.
save_window "$out" 6
