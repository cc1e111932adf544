# Sourced by the window demos: the x64 program under Wine on a virtual X screen
# (Xvfb), in a prefix of the demos' own, and a way to save what it shows.
#   open_wine_screen BIN-DIR    sets bin and work; cleans up on exit
#   save_window OUTPUT.png       waits for the display window, saves it cropped

open_wine_screen() {
  bin=$(cd "$1" && pwd)
  local screen=:87  # a display number unlikely to be in use
  export WINEPREFIX=$(dirname "$bin")/demo-wineprefix WINEDEBUG=-all WINEARCH=win64
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe,winedbg.exe=d"
  export DISPLAY=$screen
  work=$(mktemp -d)

  # A black screen, so that the window is all that is left after cropping.
  Xvfb $screen -screen 0 800x600x24 -br -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1; kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
  for _ in $(seq 100); do xwd -root -silent >/dev/null 2>&1 && break; sleep 0.1; done

  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "making a Wine prefix for the demo in $WINEPREFIX (once)"
    wineboot -i </dev/null >/dev/null 2>&1
    # COM1-COM4 would reach this machine's own serial lines: point them at nothing.
    for n in 1 2 3 4; do
      wine reg add 'HKLM\Software\Wine\Ports' /v COM$n /d /dev/null /f </dev/null >/dev/null 2>&1
    done
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "Courier New" /d "Liberation Mono" /f \
      </dev/null >/dev/null 2>&1
    # Wine's own fonts draw the caption buttons as symbols, not letters.
    cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  fi
}

_shot() {
  xwd -root -silent | xwdtopnm 2>/dev/null | pnmdepth 255 2>/dev/null | pnmcrop -black 2>/dev/null \
    > "$work/shot.ppm" || true
}

# The window is up once its yellow background shows; then SETTLE more seconds.
#   save_window OUTPUT.png [SETTLE]
save_window() {
  local out=$1 settle=${2:-1}
  for _ in $(seq 120); do
    sleep 0.5
    _shot
    if ppmhist -noheader "$work/shot.ppm" 2>/dev/null | grep -qE '^ *240 +240 +40[[:space:]]'; then
      sleep "$settle"
      _shot
      mkdir -p "$(dirname "$out")"
      pnmtopng "$work/shot.ppm" > "$out"
      echo "saved a screenshot of the window as $out"
      return 0
    fi
  done
  echo "the window did not appear within a minute" >&2
  return 1
}
