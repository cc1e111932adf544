#!/bin/bash
# lumora.service at work under systemd, inside the container deb.sh boots
# from this machine's /usr. As the container's root it gives the service a
# display on a pty owned by root:dialout with mode 0660 (as a USB serial
# adapter's device is), starts the unit as installed with a drop-in that only
# names that pty and a free port, talks to it as a client, stops it, and looks
# at what systemd made of the unit: its user, groups, privileges and state.
# Then it starts the unit once more with this script in the program's place
# ("probe"): as the service, under all of its restrictions, it tries what the
# screens need and what the restrictions must still forbid. Each fault is a
# line "FAIL: ..." in /check/result; the last line is "done".
#   unit-check.sh         (the container's root, from lumora-check.service)
#   unit-check.sh probe   (as the service)
set -u
check=/check

# ---- As the service ----------------------------------------------------------
# Each fault on stdout (the unit's, a file in /check).
probe() {
  local path line want got out status
  # The screens' values: the kernel's counters, other processes (for ps), and
  # what the container's root listed under /sys.
  for path in /proc/stat /proc/meminfo /proc/net/dev /proc/loadavg /proc/uptime /proc/1/stat; do
    { read -r line <"$path"; } 2>/dev/null && [ -n "$line" ] || echo "FAIL: the service cannot read $path"
  done
  while read -r path; do
    if [ -d "$path" ]; then ls "$path" >/dev/null 2>&1; else cat "$path" >/dev/null 2>&1; fi ||
      echo "FAIL: the service cannot read $path"
  done <"$check/sys-files"
  # statvfs of a disk gives that disk's figures, not those of a file system
  # laid over it.
  while read -r path want; do
    got=$(stat -f -c '%i %b' "$path" 2>&1)
    [ "$got" = "$want" ] || echo "FAIL: statvfs($path) as the service gives $got, not the disk's $want"
  done <"$check/disks"
  # A screen's command: /bin/sh and the programs it runs.
  out=$(/bin/sh -c 'uptime && date +%s' 2>&1)
  status=$?
  [ $status = 0 ] && [[ $out == *"load average"* ]] || echo "FAIL: a command through /bin/sh: status $status: $out"
  # The screens file is read; the state directory and /tmp are written,
  # files there are the service's alone; nothing else is written, whatever its
  # permissions say.
  { read -r line </etc/lumora/screens.conf; } 2>/dev/null || echo "FAIL: the service cannot read /etc/lumora/screens.conf"
  while read -r path want; do
    if (: >"$path") 2>/dev/null; then got=written; else got=refused; fi
    [ $got = "$want" ] || echo "FAIL: the service's write of $path is $got"
  done <<EOF
/var/lib/lumora/probe written
/tmp/probe written
/etc/lumora/probe refused
/var/lumora-check/probe refused
EOF
  got=$(stat -c %a /var/lib/lumora/probe 2>&1)
  [ "$got" = 600 ] || echo "FAIL: a file the service makes has mode $got, not 600"
  # Clients over IPv4 and IPv6, from this machine or from anywhere.
  local listen=(127.0.0.1:0 0.0.0.0:0) pid
  grep -qs . /proc/net/if_inet6 && listen+=("[::1]:0" "[::]:0")
  for want in "${listen[@]}"; do
    : >/tmp/serve.log  # before the start, not in it: no line of the last one is read
    /usr/bin/lumora --driver heron --port sim serve --listen "$want" >>/tmp/serve.log 2>&1 &
    pid=$!
    # (The line comes amid the emulated display's drawing.)
    for _ in $(seq 50); do grep -aq 'lumora: serving' /tmp/serve.log && break; sleep 0.1; done
    grep -aq 'lumora: serving' /tmp/serve.log ||
      echo "FAIL: the service cannot listen on $want: $(grep -ao 'lumora: .*' /tmp/serve.log | head -n 3)"
    kill -TERM $pid 2>/dev/null
    wait $pid 2>/dev/null
  done
  # Devices: what the container's root made, and how opening each must end.
  while read -r path want; do
    out=$( (exec 3<>"$path") 2>&1)
    case $out in
      "") got=opened ;;
      *"No such device"*) got=absent ;;  # let through, no hardware behind it
      *"Operation not permitted"*) got=denied ;;
      *) got="failed ($out)" ;;
    esac
    [ "$got" = "$want" ] || echo "FAIL: opening $path as the service: $got, not $want"
  done <"$check/devices"
  echo "probe: done"
}

if [ "${1:-}" = probe ]; then
  probe
  exit 0
fi

# ---- As the container's root -------------------------------------------------
result=$check/result
: >"$result"
fail() { echo "FAIL: $*" >>"$result"; }
dropin=/run/systemd/system/lumora.service.d

# serial_pty LINK FILE: a pty that stands for a serial port, owned by
# root:dialout with mode 0660; what is written to it goes to FILE.
serial_pty() {
  socat -u pty,raw,echo=0,link="$1" OPEN:"$2",creat &
  for _ in $(seq 50); do [ -e "$1" ] && break; sleep 0.1; done
  chgrp dialout "$(readlink "$1")" && chmod 660 "$(readlink "$1")"
}
# The service's display. (A port that lumora opened stays exclusive while the
# other end of the pty is open: the probe gets a port of its own.)
serial_pty /run/display $check/display.bytes
pty=$(readlink /run/display)
serial_pty /run/port /dev/null
mkdir -p /dev/serial/by-id
ln -s "../../$(readlink /run/port | sed 's,^/dev/,,')" /dev/serial/by-id/usb-lumora-check

# Devices for the probe: a port by its by-id name; for each class of serial
# ports that the unit lets through and this kernel has, a device of no port
# (minor 255), which opens as absent rather than denied; and a device of a
# class it does not let through.
{
  echo "/dev/serial/by-id/usb-lumora-check opened"
  for class in ttyUSB ttyACM ttyS; do
    major=$(awk -v class=$class '$2 == class { print $1 }' /proc/devices)
    [ -n "$major" ] || continue
    mknod -m 666 /dev/lumora-check-$class c "$major" 255 && echo "/dev/lumora-check-$class absent"
  done
  mknod -m 666 /dev/lumora-check-other c 240 0 && echo "/dev/lumora-check-other denied"
} >$check/devices

# Files for the probe: a screens file; /etc/lumora and a folder in /var
# that the permissions let anyone write; /home where the disks' figures are
# compared; the values under /sys that this machine has.
mkdir -p /etc/lumora /var/lumora-check /home /var/tmp /var/lib
chmod 1777 /etc/lumora /var/lumora-check
echo "# screens" >/etc/lumora/screens.conf
for path in / /usr /home /tmp /var/tmp /var/lib; do echo "$path $(stat -f -c '%i %b' $path)"; done >$check/disks
{
  ls -d /sys/class/thermal /sys/class/hwmon /sys/class/power_supply /sys/class/net/*/statistics/rx_bytes
  ls -d /sys/class/thermal/thermal_zone*/temp /sys/class/hwmon/hwmon*/temp*_input /sys/class/power_supply/*/capacity
} 2>/dev/null >$check/sys-files

# started <<DROP-IN: starts the unit as installed, with that drop-in (the
# only one) on top of it.
started() {
  rm -rf "$dropin" && mkdir -p "$dropin" && cat >"$dropin/check.conf"
  systemctl daemon-reload && systemctl start lumora.service
}

# ---- The unit's command, serving ----------------------------------------------
printf 'PORT=%s\nLISTEN=127.0.0.1:0\n' "${pty#/dev/}" >/run/lumora-check.env
started <<EOF || fail "systemctl start lumora.service: $(systemctl status lumora.service 2>&1 | tail -n 5)"
[Service]
EnvironmentFile=/run/lumora-check.env
StandardOutput=append:$check/serve.log
StandardError=append:$check/serve.log
EOF
address=
for _ in $(seq 100); do
  address=$(sed -n 's/^lumora: serving LCDproc clients on //p' $check/serve.log 2>/dev/null)
  [ -n "$address" ] && break
  sleep 0.1
done
if [ -z "$address" ]; then
  fail "lumora.service does not serve: $(tail -n 3 $check/serve.log 2>&1) $(systemctl status lumora.service 2>&1 | tail -n 5)"
else
  reply=$(exec 3<>"/dev/tcp/127.0.0.1/${address##*:}" && printf 'hello\n' >&3 && timeout 5 head -n 1 <&3)
  [[ $reply == "connect LCDproc "* ]] || fail "lumora.service answers hello with: $reply"
  # Who it runs as, and with what.
  pid=$(systemctl show -p MainPID --value lumora.service)
  status=$(cat /proc/"$pid"/status)
  dialout=$(getent group dialout | cut -d: -f3)
  field() { sed -n "s/^$1:[[:space:]]*//p" <<<"$status"; }
  uid=$(field Uid | cut -f1)
  [ -n "$uid" ] && [ "$uid" != 0 ] || fail "lumora.service runs as user $uid"
  [[ " $(field Groups) " == *" $dialout "* ]] || fail "lumora.service is not in the group dialout: $(field Groups)"
  while read -r name want; do
    [ "$(field "$name")" = "$want" ] || fail "lumora.service has $name $(field "$name"), not $want"
  done <<EOF
CapEff 0000000000000000
CapBnd 0000000000000000
NoNewPrivs 1
Seccomp 2
Umask 0077
EOF
  systemctl stop lumora.service
  got=$(systemctl show -p Result --value lumora.service)/$(systemctl show -p ExecMainStatus --value lumora.service)
  [ "$got" = success/0 ] || fail "lumora.service stopped with $got: $(tail -n 3 $check/serve.log)"
  [ -s $check/display.bytes ] || fail "lumora.service wrote nothing to its display on $pty"
  # With nothing but the installed settings it shows the default screens,
  # the first of them the machine's name.
  grep -qxF "lumora: showing the screens of /etc/lumora/screens.toml" $check/serve.log ||
    fail "lumora.service does not show /etc/lumora/screens.toml: $(head -n 3 $check/serve.log)"
  grep -qaF "$(hostname | cut -c1-20)" $check/display.bytes ||
    fail "lumora.service did not show the machine's name ($(hostname)) from the default screens on its display"
  got=$(stat -c '%u %a' /var/lib/private/lumora/heron.conf 2>&1)
  [ "$got" = "$uid 600" ] || fail "lumora.service kept no settings of its own in /var/lib/lumora: $got"
fi

# ---- The probe, as the service ---------------------------------------------------
started <<EOF || fail "systemctl start lumora.service with the probe: $(systemctl status lumora.service 2>&1 | tail -n 5)"
[Service]
ExecStart=
ExecStart=/bin/bash $check/unit-check.sh probe
Restart=no
StandardOutput=append:$check/probe.log
StandardError=append:$check/probe.log
EOF
for _ in $(seq 600); do
  case $(systemctl is-active lumora.service) in active | activating | deactivating) sleep 0.1 ;; *) break ;; esac
done
grep '^FAIL: ' $check/probe.log >>"$result" 2>/dev/null
grep -q '^probe: done$' $check/probe.log 2>/dev/null ||
  fail "the probe did not finish: $(tail -n 3 $check/probe.log 2>&1) $(systemctl status lumora.service 2>&1 | tail -n 5)"
echo "done" >>"$result"
