#!/bin/bash
# The Windows program shows a screens file with the machine's values: a heron
# LK204 on a Wine COM port mapped to a pty, lumora.exe serving the file alone
# (--listen off). The machine's name (Windows' own, as GetComputerNameExW
# gives it), a clock, the memory's total and a command's output (cmd.exe, no
# console) reach the display's line; Ctrl+C ends it with the closing sequence.
#   serve-screens.sh WINE-WRAPPER BIN-DIR WINEPREFIX COM-NUMBER
set -u
wrapper=$1 bin=$2 prefix=$3 number=$4
. "$(dirname "$0")/com-line.sh"
open_com_line "$prefix" "$number"

cat >"$dir/screens.toml" <<'TOML'
[[screen]]
name = "Windows"
rows = [
  "{host:20}",
  "{time %H:%M:%S}",
  "Mem {mem.total}",
  "{exec \"echo from cmd\"}",
]
TOML
"$wrapper" "$bin/lumora.exe" --driver heron --model LK204 --port "COM$number" \
  serve --listen off --screens "$(winepath -w "$dir/screens.toml" 2>/dev/null || echo "Z:$dir/screens.toml")" \
  >"$dir/out" 2>"$dir/err" &
program=$!

# What reached the line, as text: the first frame writes each row whole,
# after a set position (FE 47 column row).
text() { tr -c '[:print:]' '\n' <"$dir/wire.bin"; }
host=$(hostname | cut -c1-20)
seen=""
for _ in $(seq 300); do
  kill -0 $program 2>/dev/null || fail "lumora.exe ended: $(tr -d '\r' <"$dir/err")"
  if text | grep -qi "$host" && text | grep -q "from cmd" && text | grep -qE "Mem [0-9.]+[kMGT]"; then
    seen=yes
    break
  fi
  sleep 0.1
done
[ -n "$seen" ] || fail "the values never reached the display: $(text | tail -n 20 | tr '\n' '|')"
# The clock moves: its seconds keep reaching the line, a few bytes each.
size=$(stat -c %s "$dir/wire.bin")
sleep 2.5
[ "$(stat -c %s "$dir/wire.bin")" -gt "$size" ] || fail "the clock did not move"

stop_with_ctrl_c "$program" "$number"
echo "lumora.exe showed the screens file on COM$number: $(text | grep -i "$host" | head -n 1)"
