#!/bin/bash
# The Windows packages under Wine, used as a person would, in a fresh Wine
# prefix of their own (build/package-test/wineprefix). For each build:
# the installer and the zip hold what ships and nothing else, the installer
# asks for administrator rights and carries the version; the zip's program
# runs. Where this machine runs the build's programs (32-bit ones need
# wine32), the installer also runs silently (/S): the files land in
# %ProgramFiles%\Lumora, the default screens (screens.toml, watching C:\)
# among them, a Start menu entry opens a console there and another,
# "Lumora simulated display", runs lumora.exe --driver mirage serve --screens
# default, the uninstall entry is in the registry, the installed program and
# every driver run, and the silent uninstaller removes every file and the
# entry while a person's settings (HKCU\Software\Lumora) and own files stay.
# Nothing starts with Windows unless /STARTUP says so; then the current
# user's Run key holds that command, an upgrade keeps it and the uninstaller
# removes it. The x64 installer also upgrades an older version in place.
#   windows.sh PACKAGE-DIR (build/packages)
set -u
cd "$(dirname "$0")/../.."
packages=$(realpath "$1")
version=$(sed -n 's/^project(lumora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
old_version=0.9.0

failed=0
fail() { echo "FAIL: $*"; failed=1; }

export WINEPREFIX=$PWD/build/package-test/wineprefix WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe,winedbg.exe=d"
work=$(mktemp -d)
cleanup() {
  tests/wine/prefix-down.sh "$WINEPREFIX"
  rm -rf "$work"
  # The prefix (over a gigabyte) is kept only to look into a failure.
  [ $failed != 0 ] || rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
rm -rf "$WINEPREFIX"
tests/wine/prefix-up.sh "$WINEPREFIX" || { echo "FAIL: the Wine prefix $WINEPREFIX could not be made"; exit 1; }

shipped="DlPortIO.dll
README.txt
finch.dll
heron.dll
kestrel.dll
lcdriver.cpl
lumora.dll
lumora.exe
mirage.dll
plover.dll
screens.toml
wren.dll"
sorted() { LC_ALL=C sort; }
differs() {  # differs EXPECTED ACTUAL: the lines of each alone
  diff <(sorted <<<"$1") <(sorted <<<"$2") | grep '^[<>]'
}

# The value of a version resource string (FileVersion, ...) of a Windows file.
resource_string() {  # resource_string FILE NAME
  wrestool -x --raw --type=16 "$1" 2>/dev/null | iconv -f UTF-16LE -t UTF-8 -c | tr '\000' '\n' |
    grep -a -A2 "$2\$" | grep -av "$2\$" | grep -a . | head -n 1
}

# ---- Each build's packages, without running them ---------------------------
check_package_files() {  # check_package_files ARCH
  local arch=$1 setup=$packages/lumora-$version-$1-setup.exe zip=$packages/lumora-$version-$1.zip listed
  [ -f "$setup" ] && [ -f "$zip" ] || { fail "$arch: there is no $setup or $zip (make package)"; return 1; }
  # The installer's files (7-Zip reads NSIS installers), less NSIS's own plug-ins.
  listed=$(7z l -slt "$setup" | sed -n 's/^Path = //p' | grep -v '^\$PLUGINSDIR/' | tail -n +2)
  [ "$(sorted <<<"$listed")" = "$(sorted <<<"$shipped"$'\n'uninstall.exe)" ] ||
    fail "$arch: the installer's files differ from what ships (< expected):"$'\n'"$(differs "$shipped"$'\n'uninstall.exe "$listed")"
  listed=$(unzip -Z1 "$zip" | grep -v '/$' | sed "s,^lumora-$version-$arch/,,")
  [ "$(sorted <<<"$listed")" = "$(sorted <<<"$shipped")" ] ||
    fail "$arch: the zip's files differ from what ships (< expected):"$'\n'"$(differs "$shipped" "$listed")"
  wrestool -x --raw --type=24 "$setup" | grep -q '<requestedExecutionLevel level="requireAdministrator"' ||
    fail "$arch: the installer does not ask for administrator rights"
  [ "$(resource_string "$setup" FileVersion)" = "$version" ] ||
    fail "$arch: the installer's FileVersion is '$(resource_string "$setup" FileVersion)'"
  rm -rf "$work/zip-$arch"
  unzip -q "$zip" -d "$work/zip-$arch" || fail "$arch: $zip does not unpack"
  local file
  for file in lumora.exe lumora.dll heron.dll; do
    [ "$(resource_string "$work/zip-$arch/lumora-$version-$arch/$file" FileVersion)" = "$version" ] ||
      fail "$arch: $file's FileVersion is not $version"
  done
}

# Whether this machine runs the build's programs: the zip's lumora.exe
# --version. A 32-bit one needs wine32; without it the x86 installer is only
# inspected above, and the reason said.
runs_here() {  # runs_here ARCH
  local out
  out=$(timeout 120 wine "$work/zip-$1/lumora-$version-$1/lumora.exe" --version 2>&1 | tr -d '\r')
  if [ "$out" = "lumora $version" ]; then return 0; fi
  if [ "$1" = x86 ]; then
    echo "x86 installer not run: this machine cannot run 32-bit Windows programs ($(tail -n 1 <<<"$out"))"
  else
    fail "x64: the zip's lumora.exe --version says: $out"
  fi
  return 1
}

# ---- Installed and uninstalled under Wine -----------------------------------
arch=""
windows_dir=""  # C:\Program Files\Lumora, or C:\Program Files (x86)\Lumora
unix_dir=""
view=""         # the registry view of the build's uninstall entry: 64 or 32
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumora'
shortcut=""
display_shortcut=""
display_arguments="--driver mirage serve --screens default"
use_build() {  # use_build ARCH
  arch=$1
  if [ "$arch" = x64 ]; then
    windows_dir='C:\Program Files\Lumora' unix_dir="$WINEPREFIX/drive_c/Program Files/Lumora" view=64
  else
    windows_dir='C:\Program Files (x86)\Lumora' unix_dir="$WINEPREFIX/drive_c/Program Files (x86)/Lumora" view=32
  fi
  shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Lumora/Lumora console ($arch).lnk"
  display_shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Lumora/Lumora simulated display ($arch).lnk"
}
entry() {  # entry [VIEW]: the uninstall entry's values, "NAME=VALUE" a line
  wine reg query "$key" /reg:"${1:-$view}" 2>/dev/null | tr -d '\r' |
    sed -n 's/^    \([A-Za-z]*\)    REG_[A-Z_]*    \(.*\)$/\1=\2/p'
}
settings() { wine reg query 'HKCU\Software\Lumora' /s /reg:64 2>/dev/null | tr -d '\r'; }
# The current user's logon command for lumora, or nothing.
startup() {
  wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Lumora 2>/dev/null | tr -d '\r' |
    sed -n 's/^    Lumora    REG_SZ    //p'
}
installed_files() { (cd "$unix_dir" 2>/dev/null && find . -mindepth 1 | sed 's,^\./,,'); }

install() {  # install INSTALLER [OPTION]...: silently
  timeout 300 wine "$@" /S
  local code=$?
  [ $code = 0 ] || fail "$arch: $(basename "$1") /S ended with status $code"
}

# The uninstaller copies itself to a temporary folder and runs from there: it
# is done when no process of it is left.
uninstall() {
  timeout 120 wine "$windows_dir\\uninstall.exe" /S
  local code=$?
  [ $code = 0 ] || fail "$arch: uninstall.exe /S ended with status $code"
  for _ in $(seq 600); do
    # (The list is taken whole first: a grep in the same pipeline could find its own arguments.)
    processes=$(ps -eo args)
    grep -qF "_?=$windows_dir" <<<"$processes" || return 0
    sleep 0.1
  done
  fail "$arch: the uninstaller is still running after a minute"
}

check_installation() {  # check_installation WHEN VERSION
  local when=$1 expected_version=$2 values out
  [ "$(installed_files | sorted)" = "$(sorted <<<"$shipped"$'\n'uninstall.exe)" ] ||
    fail "$arch, $when: the files in $windows_dir differ (< expected):"$'\n'"$(differs "$shipped"$'\n'uninstall.exe "$(installed_files)")"
  [ -f "$shortcut" ] || fail "$arch, $when: no Start menu entry ($shortcut)"
  # The shortcut opens cmd.exe in the program's folder.
  strings -a "$shortcut" | grep -qix 'C:\\windows\\system32\\cmd.exe' ||
    fail "$arch, $when: the Start menu entry does not open cmd.exe"
  strings -a -el "$shortcut" | grep -qxF "$windows_dir" ||
    fail "$arch, $when: the Start menu entry does not start in $windows_dir"
  # The simulated display's entry runs the installed lumora.exe on the
  # default screens, which are the Windows copy (C:\, not /).
  [ -f "$display_shortcut" ] || fail "$arch, $when: no Start menu entry \"Lumora simulated display\""
  strings -a "$display_shortcut" | grep -qixF "$windows_dir\\lumora.exe" ||
    fail "$arch, $when: the simulated display's entry does not run $windows_dir\\lumora.exe"
  # (The arguments' length, a character before them, reads as text too.)
  strings -a -el "$display_shortcut" | grep -qxE -- ".?$display_arguments" ||
    fail "$arch, $when: the simulated display's entry does not pass: $display_arguments"
  grep -qF '{disk C:\\:3}' "$unix_dir/screens.toml" && ! grep -q '{disk /' "$unix_dir/screens.toml" ||
    fail "$arch, $when: the installed screens.toml does not watch C:\\"
  # The command of that entry shows the default screens: the window opens
  # (on Wine's null screen) and the program says which file it shows.
  # shellcheck disable=SC2086  # the entry's words
  (cd "$work" && exec wine "$windows_dir\\lumora.exe" $display_arguments) >"$work/display.out" 2>&1 &
  local program=$! shown="lumora: showing the screens of $windows_dir\\screens.toml" windows_pid
  for _ in $(seq 600); do
    tr -d '\r' <"$work/display.out" | grep -qxF "$shown" && break
    kill -0 $program 2>/dev/null || break
    sleep 0.1
  done
  tr -d '\r' <"$work/display.out" | grep -qxF "$shown" ||
    fail "$arch, $when: lumora.exe $display_arguments: $(tr -d '\r' <"$work/display.out" | tail -n 3)"
  # Ctrl+C ends it in order.
  windows_pid=$(pgrep -af "lumora.exe $display_arguments" | grep -v -e 'start.exe' | awk '{print $1; exit}')
  [ -n "$windows_pid" ] && kill -INT "$windows_pid"
  timeout 30 tail --pid=$program -f /dev/null || kill $program 2>/dev/null
  wait $program || fail "$arch, $when: lumora.exe $display_arguments ended with status $? on Ctrl+C"
  values=$(entry)
  local expected
  for expected in "DisplayName=Lumora $expected_version ($arch)" "DisplayVersion=$expected_version" \
    "Publisher=lumora" "UninstallString=\"$windows_dir\\uninstall.exe\"" \
    "QuietUninstallString=\"$windows_dir\\uninstall.exe\" /S" "DisplayIcon=$windows_dir\\lumora.exe,0" \
    "InstallLocation=$windows_dir"; do
    grep -qxF "$expected" <<<"$values" || fail "$arch, $when: the uninstall entry lacks $expected: $values"
  done
  # The x86 build's entry is a 32-bit program's, under WOW6432Node.
  [ "$arch" = x64 ] || [ -z "$(entry 64)" ] || fail "$arch, $when: the uninstall entry is in the 64-bit registry"
  out=$(wine "$windows_dir\\lumora.exe" --version 2>&1 | tr -d '\r')
  [ "$out" = "lumora $version" ] || fail "$arch, $when: the installed lumora.exe --version says: $out"
  # Every driver from the installed folder: the window with no screen, the
  # serial and parallel ones on their emulated displays, LCDriver's own.
  local drivers=("mirage" "heron --model LK204 --port sim" "plover --port sim" "kestrel --model 634SG --port sim"
    "wren --size 40x4 --port sim" "finch") driver
  for driver in "${drivers[@]}"; do
    # shellcheck disable=SC2086  # the driver's words
    out=$(cd "$work" && timeout 60 wine "$windows_dir\\lumora.exe" --driver $driver info 2>&1 | tr -d '\r')
    grep -q '^display: ' <<<"$out" || fail "$arch, $when: lumora.exe --driver $driver info: $(tail -n 3 <<<"$out")"
  done
}

check_uninstalled() {  # check_uninstalled WHEN SETTINGS-BEFORE
  local left
  left=$(installed_files)
  [ "$left" = calls.txt ] || fail "$arch, $1: the uninstaller left in $windows_dir: $(tr '\n' ' ' <<<"$left")" \
    "(of those, only calls.txt, a file of the person's own, should stay)"
  [ -e "$shortcut" ] && fail "$arch, $1: the Start menu entry is still there"
  [ -e "$display_shortcut" ] && fail "$arch, $1: the simulated display's Start menu entry is still there"
  [ -z "$(startup)" ] || fail "$arch, $1: the logon command is still there: $(startup)"
  [ -z "$(entry)" ] || fail "$arch, $1: the uninstall entry is still there"
  [ "$(settings)" = "$2" ] || fail "$arch, $1: the person's settings in HKCU\\Software\\Lumora changed"
  rm -rf "$unix_dir"
}

install_and_uninstall() {  # install_and_uninstall ARCH
  use_build "$1"
  install "$packages/lumora-$version-$arch-setup.exe"
  check_installation "installed" "$version"
  [ -z "$(startup)" ] || fail "$arch: without /STARTUP the installer added a logon command: $(startup)"
  local kept
  kept=$(settings)
  grep -q 'Software\\Lumora\\mirage' <<<"$kept" || fail "$arch: the program kept no settings in HKCU\\Software\\Lumora"
  echo "a trace of the person's own" >"$unix_dir/calls.txt"
  uninstall
  check_uninstalled "uninstalled" "$kept"
}

# An older version installed, then this one over it: one entry, this
# version's files, the person's settings and files kept. This version with
# /STARTUP adds the logon command, and an upgrade over it keeps it.
upgrade() {  # upgrade ARCH
  use_build "$1"
  scripts/package-windows.sh "$arch" "$work/old" $old_version >"$work/old.log" 2>&1 ||
    { fail "$arch: the older installer: $(tail -n 3 "$work/old.log")"; return; }
  install "$work/old/lumora-$old_version-$arch-setup.exe"
  entry | grep -qxF "DisplayVersion=$old_version" || fail "$arch: the older version did not install: $(entry)"
  wine "$windows_dir\\lumora.exe" --driver mirage --setting MirageXPos=40 info >/dev/null 2>&1
  local kept
  kept=$(settings)
  echo "a trace of the person's own" >"$unix_dir/calls.txt"
  install "$packages/lumora-$version-$arch-setup.exe"
  [ "$(installed_files | sorted)" = "$(sorted <<<"$shipped"$'\n'uninstall.exe$'\n'calls.txt)" ] ||
    fail "$arch, upgraded: the files in $windows_dir: $(installed_files | tr '\n' ' ')"
  [ "$(settings)" = "$kept" ] || fail "$arch, upgraded: the person's settings in HKCU\\Software\\Lumora changed"
  rm -f "$unix_dir/calls.txt"
  check_installation "upgraded from $old_version" "$version"
  install "$packages/lumora-$version-$arch-setup.exe" /STARTUP
  [ "$(startup)" = "\"$windows_dir\\lumora.exe\" $display_arguments" ] ||
    fail "$arch: /STARTUP did not add the logon command: '$(startup)'"
  install "$packages/lumora-$version-$arch-setup.exe"
  [ "$(startup)" = "\"$windows_dir\\lumora.exe\" $display_arguments" ] ||
    fail "$arch: installing again over an installation that starts with Windows dropped its logon command"
  kept=$(settings)
  echo "a trace of the person's own" >"$unix_dir/calls.txt"
  uninstall
  check_uninstalled "uninstalled after the upgrade" "$kept"
}

ran=""
for build in x64 x86; do
  check_package_files $build || continue
  runs_here $build || continue
  install_and_uninstall $build
  ran+=" $build"
done
[[ $ran == *x64* ]] && upgrade x64

[ $failed = 0 ] && echo "checked the Windows installers and zips of lumora $version; installed, run and" \
  "uninstalled under Wine:${ran:- none}; the x64 one also over $old_version and with /STARTUP"
exit $failed
