# Sourced by the display server's measurements: the server's CPU time, and a
# serial line whose bytes collect in a file.

# The server's CPU time from the scheduler's own count (nanoseconds on the
# CPU), exact where the tick-sampled figures of /proc/PID/stat are not.
cpu_ns() { awk '{print $1}' "/proc/$1/schedstat"; }

# open_line LINK WIRE: a pty at LINK whose bytes are appended to WIRE, as a
# display's line; sets line_pid, and pty to the name lumora takes (pts/N).
open_line() {
  socat -u pty,raw,echo=0,link="$1" "OPEN:$2,creat,append" &
  line_pid=$!
  for _ in $(seq 100); do [ -e "$1" ] && break; sleep 0.05; done
  pty=$(readlink "$1")
  pty=${pty#/dev/}
}
