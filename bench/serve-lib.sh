# Sourced by the display server's measurements: the server's CPU time, and a
# serial line whose bytes collect in a file.

# The server's CPU time from the scheduler's own count (nanoseconds on the
# CPU), exact where the tick-sampled figures of /proc/PID/stat are not: the
# sum over its threads (the display's, the sockets', the commands' readers)
# that run now.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ sum += $1 } END { print sum + 0 }'; }

# open_line LINK WIRE: a pty at LINK whose bytes are appended to WIRE, as a
# display's line; sets line_pid, and pty to the name lumora takes (pts/N).
open_line() {
  socat -u pty,raw,echo=0,link="$1" "OPEN:$2,creat,append" &
  line_pid=$!
  for _ in $(seq 100); do [ -e "$1" ] && break; sleep 0.05; done
  pty=$(readlink "$1")
  pty=${pty#/dev/}
}

# start_server OUT ENV... -- LUMORA-ARGS...: lumora serving on a free port of
# this machine, its output in OUT, with the environment given; sets server to
# its PID and address to where it serves, once it says so.
start_server() {
  local out=$1
  shift
  local env=()
  while [ "$1" != -- ]; do env+=("$1"); shift; done
  shift
  env "${env[@]}" "$bin/lumora" "$@" serve --listen 127.0.0.1:0 >"$out" 2>&1 &
  server=$!
  address=""
  for _ in $(seq 200); do
    address=$(sed -n 's/^lumora: serving LCDproc clients on //p' "$out")
    [ -n "$address" ] && break
    sleep 0.05
  done
}

# serve_display NAME WIRE OUT ENV... -- LUMORA-ARGS...: the server on driver
# NAME's display, whose bytes collect in WIRE: a pty at $work/tty for the
# serial drivers, DlPortIO's trace for wren. Sets server, address and
# line_pid (empty for wren). stop_display ends both.
serve_display() {
  local name=$1 wire=$2 out=$3
  shift 3
  local env=()
  while [ "$1" != -- ]; do env+=("$1"); shift; done
  shift
  local args=("$@")
  : >"$wire"
  line_pid=""
  if [ "$name" != wren ]; then
    open_line "$work/tty" "$wire"
    args+=(--port "$pty")
  fi
  start_server "$out" "${env[@]}" DLPORTIO_TRACE="$wire" -- "${args[@]}"
}

stop_display() {
  kill -TERM "$server"
  wait "$server" 2>/dev/null
  [ -n "$line_pid" ] && kill "$line_pid" 2>/dev/null
  rm -f "$work/tty"
}
