#!/bin/bash
# Installs Debian's lcdproc package for its client programs (lcdproc, lcdexec,
# lcdvc), which the server's tests use as real clients. The package also holds
# a display server of its own, which must never run here: services are kept
# from starting while it installs, and the server is never started.
#   ensure-lcdproc-clients.sh
set -eu
[ "$(dpkg-query -W -f='${Status}' lcdproc 2>/dev/null)" = "install ok installed" ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
policy=/usr/sbin/policy-rc.d
made_policy=0
if [ ! -e $policy ]; then
  # "101: action forbidden": the package's server is not started on install.
  printf '#!/bin/sh\nexit 101\n' | $sudo tee $policy >/dev/null
  $sudo chmod 755 $policy
  made_policy=1
fi
echo "installing what this machine lacks: lcdproc (for its client programs)"
status=0
{ $sudo apt-get update -qq && $sudo apt-get install -y -qq --no-install-recommends lcdproc >/dev/null; } || status=$?
[ $made_policy = 0 ] || $sudo rm -f $policy
# Where a service manager started the server all the same, it is stopped and
# kept from starting at boot.
if command -v systemctl >/dev/null 2>&1 && [ -d /run/systemd/system ]; then
  $sudo systemctl disable --now LCDd >/dev/null 2>&1 || true
fi
[ $status = 0 ] && echo "installed: lcdproc"
exit $status
