# Sourced by the COM port tests: a serial line for a Wine COM port, made of two
# linked pseudo-terminals. COMn is mapped to one end; the test plays the
# display on the other, through file descriptor 3, and everything the program
# sends collects in $dir/wire.bin.
#   open_com_line WINEPREFIX COM-NUMBER    sets dir, line_pid and reader; cleans up on exit

open_com_line() {
  local prefix=$1 number=$2
  [ -n "${dir:-}" ] || dir=$(mktemp -d)
  rm -f "$dir/line" "$dir/display"
  socat pty,raw,echo=0,link="$dir/line" pty,raw,echo=0,link="$dir/display" &
  line_pid=$!
  for _ in $(seq 100); do [ -e "$dir/line" ] && [ -e "$dir/display" ] && break; sleep 0.05; done
  exec 3<>"$dir/display"
  cat <&3 > "$dir/wire.bin" &
  reader=$!
  ln -sfn "$dir/line" "$prefix/dosdevices/com$number"
  trap "kill \$reader \$line_pid 2>/dev/null; rm -f '$prefix/dosdevices/com$number'; rm -rf '$dir'" EXIT
}

# The display is unplugged: the line goes away, and COMn with it. Calling
# open_com_line again plugs it back in as a new line, whose bytes collect in
# $dir/wire.bin from the start.
#   unplug_com_line WINEPREFIX COM-NUMBER
unplug_com_line() {
  rm -f "$1/dosdevices/com$2"
  kill "$line_pid" "$reader" 2>/dev/null
  wait "$line_pid" "$reader" 2>/dev/null
  exec 3>&-
}

# Says what failed, and what the program said on its standard error (kept in
# $dir/err), and ends the test.
fail() { echo "FAIL: $*"; [ -f "$dir/err" ] && tr -d '\r' <"$dir/err"; exit 1; }

# Waits until at least COUNT bytes have reached the display, or SECONDS have passed.
#   wait_for_wire COUNT SECONDS
wait_for_wire() {
  for _ in $(seq $(($2 * 20))); do
    [ "$(stat -c %s "$dir/wire.bin")" -ge "$1" ] && return 0
    sleep 0.05
  done
}

# The bytes that reached the display, as hexadecimal pairs.
wire_hex() { od -An -tx1 -v "$dir/wire.bin" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

# Starts lumora.exe serving a heron LK204 on COMn on a port of its choosing,
# and connects to it on file descriptor 4 once it says where it serves; ask
# then sends a line and reads its answer into reply. Calls fail (the sourcing
# script's) when it cannot.
#   serve_heron WRAPPER BIN-DIR COM-NUMBER    sets program, address and port
serve_heron() {
  "$1" "$2/lumora.exe" --driver heron --model LK204 --port "COM$3" \
    serve --listen 127.0.0.1:0 >"$dir/out" 2>"$dir/err" &
  program=$!
  address=""
  for _ in $(seq 600); do
    address=$(tr -d '\r' <"$dir/out" | sed -n 's/^lumora: serving LCDproc clients on //p')
    [ -n "$address" ] && break
    kill -0 $program 2>/dev/null || fail "lumora.exe ended before it served"
    sleep 0.1
  done
  [ -n "$address" ] || fail "lumora.exe did not say where it serves"
  port=${address##*:}
  exec 4<>"/dev/tcp/127.0.0.1/$port" || fail "cannot connect to $address"
}
ask() { printf '%s\n' "$1" >&4; IFS= read -r -t 20 reply <&4 || fail "no answer to '$1'"; reply=${reply%$'\r'}; }

# Ctrl+C, as the console sends it: SIGINT to the Windows process lumora.exe
# on COMn; then the program (the wrapper's PID) must end with status 0 and the
# heron's closing sequence must be the last thing on the line. Calls fail
# (the sourcing script's) otherwise.
# (Wine names the process by its Windows path for x64 and by the path it was
# given for x86; the wrapper and start.exe are not it.)
#   stop_with_ctrl_c PROGRAM-PID COM-NUMBER
stop_with_ctrl_c() {
  local program=$1 number=$2 windows_pid status
  windows_pid=$(pgrep -af "lumora.exe .*--port COM$number " | grep -v -e 'start.exe' -e 'wine-run' | awk '{print $1; exit}')
  [ -n "$windows_pid" ] || fail "the Windows process is not to be found"
  kill -INT "$windows_pid"
  wait "$program"
  status=$?
  [ $status = 0 ] || fail "status $status after Ctrl+C"
  wait_for_wire 1 2
  wire_hex | grep -q "fe 58 fe 46$" || fail "no closing sequence at the end: $(wire_hex | tail -c 60)"
}
