#!/bin/bash
# The Debian package on this machine, used as a person would: lintian finds
# no error in it; it holds what it should and nothing else; it installs with
# dpkg; /usr/bin/lumora runs and finds its drivers; the manual page names the
# program's options; `serve --screens default` shows the default screens
# (/etc/lumora/screens.toml, a conffile) on a pty; systemd-analyze accepts
# lumora.service, which is off, passes SCREENS as --screens,
# and rates its exposure at 1.6 or less; the unit, under systemd with all of
# its restrictions, serves a client on a serial port and still reaches what
# the screens need, showing the default screens (tests/package/unit-check.sh);
# an upgrade from an older version keeps the edits of /etc/default/lumora and
# /etc/lumora/screens.toml and the service's state; purging leaves no file behind. The machine is left as
# it was: the package is purged again, whatever happens.
#   deb.sh PACKAGE-DIR (build/packages)
# It runs as root (dpkg), as CI does; elsewhere through sudo.
set -u
cd "$(dirname "$0")/../.."
[ "$(id -u)" = 0 ] || exec sudo "$0" "$@"
packages=$1
version=$(sed -n 's/^project(lumora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=$packages/lumora_$version-1_amd64.deb
libdir=/usr/lib/x86_64-linux-gnu/lumora
[ -f "$deb" ] || { echo "FAIL: there is no $deb (make package)"; exit 1; }

failed=0
fail() { echo "FAIL: $*"; failed=1; }
status() { dpkg-query -W -f='${Status} ${Version}' lumora 2>/dev/null || true; }

if [ -n "$(status)" ] && [ "$(status)" != "unknown ok not-installed " ]; then
  echo "FAIL: lumora is installed on this machine ($(status)); this test installs and purges it:" \
    "remove it first (dpkg --purge lumora)"
  exit 1
fi

leftover=$(ls -d /etc/systemd/system/*/lumora.service /var/lib/lumora /var/lib/private/lumora 2>/dev/null)
if [ -n "$leftover" ]; then
  echo "FAIL: this machine has what an earlier lumora package left:" $leftover "(remove it first)"
  exit 1
fi

work=$(mktemp -d)
chmod 711 "$work"  # the service command runs as nobody inside it
made_private=0
cleanup() {
  dpkg --purge lumora >/dev/null 2>&1 || true
  [ $made_private = 0 ] || rmdir /var/lib/private 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# ---- The package file ----------------------------------------------------------
lintian_out=$(lintian --fail-on error "$deb" 2>&1)
lintian_status=$?
printf '%s\n' "$lintian_out" | grep -E '^[EW]: ' || true
[ $lintian_status = 0 ] || fail "lintian finds errors in $deb"

expected_files="etc/default/lumora
etc/lumora/screens.toml
lib/systemd/system/lumora.service
usr/bin/lumora
${libdir#/}/finch.so
${libdir#/}/heron.so
${libdir#/}/kestrel.so
${libdir#/}/libDlPortIO.so
${libdir#/}/liblcdriver.so
${libdir#/}/liblumora.so
${libdir#/}/plover.so
${libdir#/}/wren.so
usr/share/doc/lumora/README.md.gz
usr/share/doc/lumora/changelog.Debian.gz
usr/share/doc/lumora/copyright
usr/share/man/man1/lumora.1.gz"
files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's,^\./,,' | LC_ALL=C sort)
[ "$files" = "$(LC_ALL=C sort <<<"$expected_files")" ] ||
  fail "the package's files differ from what ships (< expected, > in the package):
$(diff <(LC_ALL=C sort <<<"$expected_files") <(printf '%s\n' "$files") | grep '^[<>]')"
[ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] || fail "the package's version is $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6; do
  [[ ", $depends" == *", $library "* ]] || fail "the package does not depend on $library: $depends"
done
[ "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles)" = $'/etc/default/lumora\n/etc/lumora/screens.toml' ] ||
  fail "the package's conffiles are not /etc/default/lumora and /etc/lumora/screens.toml:" \
    "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles)"
# The service shows the default screens: /etc/default/lumora names them, and
# the unit passes SCREENS to serve.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./etc/default/lumora | grep -qx 'SCREENS=/etc/lumora/screens.toml' ||
  fail "/etc/default/lumora does not set SCREENS=/etc/lumora/screens.toml"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./lib/systemd/system/lumora.service | grep '^ExecStart=' |
  grep -q -- ' serve .*--screens=${SCREENS}' || fail "lumora.service's ExecStart does not pass --screens=\${SCREENS} to serve"

# What the package may leave behind: every path it ships, with the folders
# above them, what the service makes, and all of /etc.
package_paths=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's,^\.,,; s,/$,,' | grep . | LC_ALL=C sort -u)
snapshot() {
  find /etc 2>/dev/null | LC_ALL=C sort
  while read -r path; do [ -e "$path" ] || [ -L "$path" ] && echo "$path"; done <<<"$package_paths"
  ls -d /var/lib/lumora /var/lib/private/lumora 2>/dev/null
}
before=$(snapshot)
check_nothing_left() {  # check_nothing_left WHEN
  local after
  after=$(snapshot)
  [ "$after" = "$before" ] ||
    fail "$1, the machine's files differ from before the installation (< before, > after):
$(diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") | grep '^[<>]')"
  [ "$(status)" = "unknown ok not-installed " ] || [ -z "$(status)" ] || fail "$1, dpkg says: $(status)"
}

# ---- Installed -----------------------------------------------------------------
# The program as a person runs it: from the PATH, in a folder of their own,
# with settings of their own.
run() { (cd "$work" && HOME=$work XDG_CONFIG_HOME=$work/config PATH=/usr/bin:/bin lumora "$@" 2>&1); }

# `lumora ... serve --screens default` as a person runs it, on a heron whose
# line is a pty: it shows /etc/lumora/screens.toml, whose first screen is the
# machine's name and the date.
check_default_screens() {  # check_default_screens WHEN
  local out socat
  socat -u pty,raw,echo=0,link="$work/display" OPEN:"$work/display.bytes",creat,trunc &
  socat=$!
  for _ in $(seq 50); do [ -e "$work/display" ] && break; sleep 0.1; done
  # Three seconds, then Ctrl+C.
  out=$(cd "$work" && HOME=$work XDG_CONFIG_HOME=$work/config PATH=/usr/bin:/bin timeout -s INT 3 \
    lumora --driver heron --model LK204 --port "$(readlink "$work/display")" serve --listen off --screens default 2>&1)
  kill $socat 2>/dev/null
  wait $socat 2>/dev/null
  grep -qxF "lumora: showing the screens of /etc/lumora/screens.toml" <<<"$out" ||
    fail "$1, serve --screens default does not show /etc/lumora/screens.toml: $out"
  local host
  host=$(hostname | cut -c1-20)
  grep -qaF "$host" "$work/display.bytes" ||
    fail "$1, serve --screens default did not show the machine's name ($host) on the display:" \
      "$(tr -c '[:print:]' ' ' <"$work/display.bytes" | head -c 200)"
}

check_installed() {  # check_installed WHEN
  [ "$(status)" = "install ok installed $version-1" ] || fail "$1, dpkg says: $(status)"
  [ "$(command -v lumora)" = /usr/bin/lumora ] || fail "$1, lumora is not /usr/bin/lumora"
  local out
  out=$(run --version)
  [ "$out" = "lumora $version" ] || fail "$1, lumora --version says: $out"
  ! ldd /usr/bin/lumora | grep -q 'not found' || fail "$1, /usr/bin/lumora misses libraries: $(ldd /usr/bin/lumora)"
  # Every driver, from the installed folder, on its emulated display.
  local drivers=("heron --model LK204 --port sim" "plover --port sim" "kestrel --model 634SG --port sim"
    "wren --size 40x4 --port sim" "finch")
  local driver
  for driver in "${drivers[@]}"; do
    # shellcheck disable=SC2086  # the driver's words
    out=$(run --driver $driver info)
    [ $? = 0 ] && grep -q '^display: ' <<<"$out" || fail "$1, lumora --driver $driver info: $out"
  done
  check_default_screens "$1"
  out=$(run --driver nosuch info)
  [[ $out == *"there is no /usr/bin/nosuch.so or $libdir/nosuch.so"* ]] ||
    fail "$1, an unknown driver is not looked for beside the program and in $libdir: $out"
  tests/package/check-manual.sh /usr/bin/lumora /usr/share/man/man1/lumora.1.gz >/dev/null ||
    fail "$1, $(tests/package/check-manual.sh /usr/bin/lumora /usr/share/man/man1/lumora.1.gz)"
  out=$(systemd-analyze verify lumora.service 2>&1)
  [ $? = 0 ] && [ -z "$out" ] || fail "$1, systemd-analyze verify lumora.service: $out"
  # How much of the system the service is exposed to, as systemd rates its
  # restrictions: 0 (none) to 10 (all of it).
  out=$(systemd-analyze security --offline=yes lumora.service 2>&1)
  local score
  score=$(sed -nE 's/.*Overall exposure level for lumora\.service: ([0-9.]+).*/\1/p' <<<"$out")
  echo "$1, systemd-analyze security rates lumora.service's exposure ${score:-(none)}"
  [ -n "$score" ] && awk -v score="$score" 'BEGIN { exit !(score <= 1.6) }' ||
    fail "$1, lumora.service's exposure is above 1.6; what systemd-analyze security counts against it:
$(grep -E '^(✗|- )' <<<"$out")"
}

# lumora.service under systemd with all of its restrictions, the unit as
# installed. systemd is not PID 1 on every machine this runs on (CI's
# included), so the unit runs in a container that boots this machine's own
# systemd: systemd-nspawn --volatile=yes gives it a root in memory with this
# machine's /usr, and /etc through an overlay whose changes stay in $work.
# tests/package/unit-check.sh does the checking in there (a client, the
# service's user, groups and privileges, and a probe under the service's
# restrictions) and leaves its findings in $work/check/result. The container
# starts that check alone; LCDd (Debian's lcdproc) is masked all the same.
check_service_unit() {
  local root=$work/container check=$work/check line
  mkdir -p "$root/etc/systemd/system" "$check"
  chmod 755 "$check"  # the probe runs as the service's user
  install -m 755 tests/package/unit-check.sh "$check/"
  cat >"$root/etc/systemd/system/lumora-check.service" <<EOF
[Unit]
Description=lumora.service's checks
DefaultDependencies=no
SuccessAction=poweroff-force
FailureAction=poweroff-force

[Service]
Type=oneshot
ExecStart=/bin/bash /check/unit-check.sh
StandardOutput=append:/check/check.log
StandardError=append:/check/check.log
EOF
  ln -s /dev/null "$root/etc/systemd/system/lcdproc.service"
  # Where /run is no tmpfs, systemd-nspawn will not clean up its scratch
  # files there: it gets a tmpfs in a mount namespace of its own. The
  # container's systemd keeps to the unified control group hierarchy and may
  # call bpf(), so that DevicePolicy= is a device program it attaches (else
  # systemd-nspawn hands it no devices controller, and the policy would
  # silently not apply).
  # shellcheck disable=SC2016  # expanded by that bash
  SYSTEMD_NSPAWN_UNIFIED_HIERARCHY=1 timeout 300 unshare --mount --propagation private bash -c '
    [ "$(stat -f -c %T /run)" = tmpfs ] || mount -t tmpfs -o mode=755 tmpfs /run
    exec systemd-nspawn --quiet --directory=/ --volatile=yes --machine=lumora-check --register=no --keep-unit \
      --link-journal=no --system-call-filter=bpf --overlay="/etc:$1/etc:/etc" --bind="$2:/check" --boot systemd.unit=lumora-check.service
    ' container "$root" "$check" </dev/null >"$work/container.log" 2>&1
  if [ "$(tail -n 1 "$check/result" 2>/dev/null)" != "done" ]; then
    fail "lumora.service's checks in a container did not finish: $(tail -n 5 "$check/check.log" 2>&1)
$(sed 's/\x1b\[[0-9;]*m//g' "$work/container.log" | grep -v '^ *$' | tail -n 5)"
  fi
  while read -r line; do
    [[ $line == "FAIL: "* ]] && fail "${line#FAIL: }"
  done < <(cat "$check/result" 2>/dev/null)
}

dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || fail "dpkg -i $deb: $(tail -n 5 "$work/dpkg.log")"
check_installed "installed"
[ "$(systemctl is-enabled lumora.service 2>&1)" = disabled ] ||
  fail "lumora.service is not disabled once installed: $(systemctl is-enabled lumora.service 2>&1)"
check_service_unit
dpkg --purge lumora >"$work/dpkg.log" 2>&1 || fail "dpkg --purge lumora: $(tail -n 5 "$work/dpkg.log")"
check_nothing_left "purged"

# ---- Upgraded from an older version --------------------------------------------
# The same build as version 0.9.0. The person edits /etc/default/lumora,
# enables the service, and the service has kept settings (as systemd keeps
# them for DynamicUser=yes: /var/lib/private/lumora, /var/lib/lumora a link).
scripts/package-deb.sh "$work/old" 0.9.0 >"$work/old.log" 2>&1 || fail "the older package: $(tail -n 5 "$work/old.log")"
old=$work/old/lumora_0.9.0-1_amd64.deb
if [ -f "$old" ]; then
  dpkg -i "$old" >"$work/dpkg.log" 2>&1 || fail "dpkg -i $old: $(tail -n 5 "$work/dpkg.log")"
  sed -i 's/^MODEL=.*/MODEL=LK202/; s/^LISTEN=.*/LISTEN=0.0.0.0:13667/' /etc/default/lumora
  echo "# the display in the hall" >>/etc/default/lumora
  cp /etc/default/lumora "$work/edited"
  sed -i 's/name = "Host"/name = "The hall"/' /etc/lumora/screens.toml
  cp /etc/lumora/screens.toml "$work/edited-screens"
  systemctl enable lumora.service >/dev/null 2>&1 || fail "systemctl enable lumora.service"
  [ -d /var/lib/private ] || { mkdir -m 700 /var/lib/private && made_private=1; }
  mkdir -p /var/lib/private/lumora
  echo "DebounceTime = 100" >/var/lib/private/lumora/heron.conf
  ln -sfn private/lumora /var/lib/lumora

  dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || fail "dpkg -i $deb over 0.9.0: $(tail -n 5 "$work/dpkg.log")"
  check_installed "upgraded from 0.9.0"
  cmp -s /etc/default/lumora "$work/edited" ||
    fail "the upgrade changed the edited /etc/default/lumora: $(diff "$work/edited" /etc/default/lumora)"
  cmp -s /etc/lumora/screens.toml "$work/edited-screens" ||
    fail "the upgrade changed the edited /etc/lumora/screens.toml: $(diff "$work/edited-screens" /etc/lumora/screens.toml)"
  [ "$(systemctl is-enabled lumora.service 2>&1)" = enabled ] || fail "the upgrade disabled lumora.service"
  [ -f /var/lib/lumora/heron.conf ] || fail "the upgrade lost the service's settings in /var/lib/lumora"
  # Every file is the new version's, but the edited conffile.
  changed=$(dpkg --verify lumora | grep -v ' c /etc/default/lumora$' | grep -v ' c /etc/lumora/screens.toml$')
  [ -z "$changed" ] || fail "after the upgrade, files differ from the package's: $changed"

  dpkg --purge lumora >"$work/dpkg.log" 2>&1 || fail "dpkg --purge lumora: $(tail -n 5 "$work/dpkg.log")"
  check_nothing_left "purged after the upgrade and the service's use"
fi

[ $failed = 0 ] && echo "checked $deb: lintian, contents, installation, the program and its drivers, the" \
  "default screens, the service and its restrictions, an upgrade from 0.9.0 keeping the edits of /etc/default/lumora" \
  "and /etc/lumora/screens.toml, purge leaving nothing behind"
exit $failed
