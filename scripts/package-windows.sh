#!/bin/bash
# Builds the Windows packages of one build (x86 or x64) into OUT-DIR: the
# installer lumora-VERSION-ARCH-setup.exe (NSIS, packaging/windows/lumora.nsi)
# and the zip lumora-VERSION-ARCH.zip, both with what the build installs
# (lumora.exe, lumora.dll, the six drivers, DlPortIO.dll, lcdriver.cpl) and
# the README. The version is the project's (CMakeLists.txt).
#   package-windows.sh ARCH OUT-DIR [VERSION]
# VERSION gives the same build another version (the tests make an older
# installer from it, to upgrade from).
set -euo pipefail
cd "$(dirname "$0")/.."
arch=$1
out=$2
case $arch in x86 | x64) ;; *) echo "package-windows.sh: ARCH is x86 or x64, not '$arch'"; exit 2 ;; esac
build=build/windows-$arch

cmake --preset windows-$arch >/dev/null
cmake --build --preset windows-$arch -j2 --target lumora_shipped
version=${3:-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' $build/CMakeCache.txt)}
[ -n "$version" ] || { echo "package-windows.sh: no project version in $build/CMakeCache.txt"; exit 1; }
name=lumora-$version-$arch

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/$name
cmake --install $build --prefix "$stage" --strip >/dev/null
cp README.md "$stage/README.txt"

# The files, one macro to install them and one to remove them again: the
# uninstaller removes what this installer put there, and nothing else.
{
  echo '!macro InstallFiles'
  for file in "$stage"/*; do echo "  File \"$file\""; done
  echo '!macroend'
  echo '!macro UninstallFiles'
  for file in "$stage"/*; do echo "  Delete /REBOOTOK \"\$INSTDIR\\$(basename "$file")\""; done
  echo '!macroend'
} >"$work/files.nsh"
[ "$(find "$stage" -mindepth 1 -type d | wc -l)" = 0 ] ||
  { echo "package-windows.sh: the installation has folders, which the installer does not take"; exit 1; }

mkdir -p "$out"
out=$(realpath "$out")
makensis -V2 -DVERSION="$version" -DARCH="$arch" -DFILES="$work/files.nsh" \
  -DICON="$PWD/drivers/mirage/plug.ico" -DOUTFILE="$out/$name-setup.exe" packaging/windows/lumora.nsi
rm -f "$out/$name.zip"
(cd "$work" && cmake -E tar cf "$out/$name.zip" --format=zip "$name")
for file in "$out/$name-setup.exe" "$out/$name.zip"; do
  echo "built ${file#"$PWD"/} ($(du -k "$file" | cut -f1) KB)"
done
