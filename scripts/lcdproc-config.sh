#!/bin/bash
# A configuration for Debian's lcdproc client in which only the named screens
# are active (the client turns several on unless told otherwise), on stdout.
#   lcdproc-config.sh SCREEN...    e.g. CPU Memory Uptime
set -eu
for screen in CPU Iface Memory Load TimeDate About SMP-CPU OldTime BigClock Uptime Battery CPUGraph ProcSize \
              Disk MiniClock; do
  active=false
  for wanted in "$@"; do [ "$wanted" = "$screen" ] && active=true; done
  printf '[%s]\nActive=%s\n' "$screen" "$active"
done
