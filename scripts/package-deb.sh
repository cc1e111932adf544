#!/bin/bash
# Builds the Debian package of lumora for amd64 into OUT-DIR:
# lumora_VERSION-1_amd64.deb. The binaries come from the build preset
# linux-package (Release, installed under /usr, Debian's hardening flags), the
# rest from packaging/: the manual page, the copyright file, lumora.service,
# /etc/default/lumora and the default screens /etc/lumora/screens.toml (both
# conffiles) and the maintainer scripts. The version is
# the project's (CMakeLists.txt); the package's dependencies are computed from
# the binaries by dpkg-shlibdeps.
#   package-deb.sh OUT-DIR [VERSION]
# VERSION gives the same build another package version (the tests make an
# older package from it, to upgrade from).
set -euo pipefail
cd "$(dirname "$0")/.."
out=$1
build=build/linux-package
revision=1

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake --preset linux-package \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_SHARED_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_MODULE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build --preset linux-package -j2 --target lumora_shipped

version=${2:-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' $build/CMakeCache.txt)}
[ -n "$version" ] || { echo "package-deb.sh: no project version in $build/CMakeCache.txt"; exit 1; }
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' $build/CMakeCache.txt)
maintainer=$(sed -n 's/^Maintainer: //p' packaging/debian/control)
# The date of the last commit, so that the same tree gives the same package.
epoch=$(git log -1 --format=%ct 2>/dev/null || date +%s)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pkg=$work/debian/lumora
DESTDIR=$pkg cmake --install $build >/dev/null
# Stripped as Debian's own packages are (dh_strip): no symbol table, no
# compiler notes, shared objects without the symbols they do not export.
strip --remove-section=.comment --remove-section=.note $pkg/usr/bin/lumora
find $pkg/usr -name '*.so' -exec strip --remove-section=.comment --remove-section=.note --strip-unneeded {} +
[ -x $pkg/usr/bin/lumora ] && [ -f "$pkg/usr/$libdir/lumora/liblumora.so" ] ||
  { echo "package-deb.sh: the installation lacks /usr/bin/lumora or /usr/$libdir/lumora/liblumora.so"; exit 1; }

# Documentation: the manual page, the README, the copyright file and the
# changelog, compressed as Debian's policy asks.
install -d $pkg/usr/share/man/man1 $pkg/usr/share/doc/lumora
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$(LC_ALL=C date -u -d @"$epoch" '+%B %Y')/" packaging/lumora.1 |
  gzip -9n >$pkg/usr/share/man/man1/lumora.1.gz
gzip -9n <README.md >$pkg/usr/share/doc/lumora/README.md.gz
install -m 644 packaging/debian/copyright $pkg/usr/share/doc/lumora/copyright
cat >$work/debian/changelog <<EOF
lumora ($version-$revision) unstable; urgency=medium

  * lumora $version: the program, its host library, its drivers and
    lumora.service.

 -- $maintainer  $(LC_ALL=C date -u -R -d @"$epoch")
EOF
gzip -9n <$work/debian/changelog >$pkg/usr/share/doc/lumora/changelog.Debian.gz

# The display server's unit and its settings.
install -D -m 644 packaging/debian/lumora.service $pkg/lib/systemd/system/lumora.service
install -D -m 644 packaging/debian/default $pkg/etc/default/lumora

install -d -m 755 $pkg/DEBIAN
for script in postinst prerm postrm; do
  install -m 755 packaging/debian/$script $pkg/DEBIAN/$script
done
# The default screens (/etc/lumora/screens.toml) come with the installation.
[ -f $pkg/etc/lumora/screens.toml ] || { echo "package-deb.sh: the installation lacks /etc/lumora/screens.toml"; exit 1; }
printf '%s\n' /etc/default/lumora /etc/lumora/screens.toml >$pkg/DEBIAN/conffiles
cp packaging/debian/control $work/debian/control

# Libraries and drivers are not programs: no execute bits.
find $pkg -type d -exec chmod 755 {} +
find $pkg/usr/$libdir -type f -exec chmod 644 {} +

(
  cd $work
  # Our private libraries have no version in their names, which dpkg-shlibdeps
  # notes; they are in this package, so nothing depends on them from outside.
  dpkg-shlibdeps -Tdebian/lumora.substvars debian/lumora/usr/bin/lumora debian/lumora/usr/"$libdir"/lumora/*.so 2>&1 |
    { grep -v "can't extract name and version from library name '\(liblumora\|libDlPortIO\|liblcdriver\)\.so'" || true; } >&2
  echo "misc:Depends=" >>debian/lumora.substvars
  dpkg-gencontrol -plumora -Pdebian/lumora -Tdebian/lumora.substvars -fdebian/files
  cd debian/lumora
  find . -type f ! -path './DEBIAN/*' -printf '%P\0' | LC_ALL=C sort -z | xargs -0 md5sum >DEBIAN/md5sums
  chmod 644 DEBIAN/md5sums DEBIAN/conffiles DEBIAN/control
)
mkdir -p "$out"
deb=$out/lumora_$version-${revision}_amd64.deb
SOURCE_DATE_EPOCH=$epoch dpkg-deb --root-owner-group -Zxz --build $pkg "$deb" >/dev/null
echo "built $deb ($(du -k "$deb" | cut -f1) KB)"
