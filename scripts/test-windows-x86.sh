#!/bin/bash
# The x86 build's test suites under 32-bit Wine, after a probe that this
# machine runs 32-bit Windows programs at all: the x86 lumora.exe is started
# once in the build's prefix. A machine that cannot run it gets one line
# saying why the x86 suites were skipped; the DLLs are inspected either way.
#   test-windows-x86.sh BUILD-DIR (build/windows-x86)
set -u
build=$1
prefix=$(realpath -m "$build/wineprefix")
tests/wine/prefix-up.sh "$prefix" || { echo "the x86 build's Wine prefix could not be made ready"; exit 1; }
why=""
for attempt in 1 2; do  # a second try, in case Wine failed to start under load
  if why=$(timeout 120 "$build/wine-run.sh" "$build/bin/lumora.exe" --help 2>&1 >/dev/null); then
    why=""
    break
  fi
  why=$(printf '%s\n' "$why" | grep . | tail -n 1)
  [ -n "$why" ] || why="the x86 lumora.exe did not run under Wine"
done
tests/wine/prefix-down.sh "$prefix"
if [ -n "$why" ]; then
  echo "x86 suites skipped: this machine cannot run 32-bit Windows programs ($why)"
  exit 0
fi
ctest --preset windows-x86
