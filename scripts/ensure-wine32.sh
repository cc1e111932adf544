#!/bin/bash
# Makes 32-bit Windows programs runnable under Wine: the i386 architecture
# for dpkg and Debian's wine32:i386 beside wine64. A machine where that cannot
# be done is told so here and goes on; the x86 tests then say why they skip.
#   ensure-wine32.sh
set -u
[ "$(dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null)" = "install ok installed" ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "adding the i386 architecture, for wine32"
  $sudo dpkg --add-architecture i386 || { echo "could not add the i386 architecture: no 32-bit Wine"; exit 0; }
fi
echo "installing what this machine lacks: wine32:i386"
if $sudo apt-get update -qq && $sudo apt-get install -y -qq wine32:i386 >/dev/null; then
  echo "installed: wine32:i386"
else
  echo "could not install wine32:i386: no 32-bit Wine"
fi
exit 0
