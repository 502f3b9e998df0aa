#!/usr/bin/env bash
# Installs the .deb into a fresh Debian 12 (debootstrap, minimal) with apt, as a user would on
# a clean machine, then starts the installed program on the X display in $DISPLAY (from the
# outside, where a tray host runs) and drives it: its tray icon docks, Alt+Space shows the
# window, a typed command runs and is recorded. Needs root (chroot) and the Debian mirror that
# this machine's apt uses (or $ZELVAN_DEBIAN_MIRROR); exits 77 (skipped) without root.
# Usage: clean_install_check.sh BUILD_DIR (its .deb is built with cpack) | clean_install_check.sh DEB
set -euo pipefail
[[ $(id -u) -eq 0 ]] || { echo "needs root for chroot: skipped"; exit 77; }
source "$(dirname "$0")/apt_mirror.sh"
mirror=${ZELVAN_DEBIAN_MIRROR:-$(apt_mirror bookworm)} ||
  { echo "FAILED: no Debian mirror for bookworm in the apt sources"; exit 1; }
root=$(mktemp -d /var/tmp/zelvan-clean-XXXXXX)
program=
cleanup() {
  if [[ -n "$program" ]]; then { kill "$program" && wait "$program"; } 2>/dev/null || true; fi
  rm -rf "$root" "$root.out"
}
trap cleanup EXIT

step() { echo "== $*"; }
fail() { echo "FAILED: $*"; exit 1; }
wait_for() {  # wait_for SECONDS COMMAND...
  local deadline=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

if [[ -d "$1" ]]; then
  (cd "$1" && cpack -G DEB -B "$root.out" >/dev/null) || fail "cpack"
  deb=$(ls "$root".out/*.deb)
else
  deb=$(realpath "$1")
fi

step "debootstrap bookworm (minbase) from $mirror"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
  { tail -20 "$root.debootstrap.log"; fail "debootstrap"; }
rm -f "$root.debootstrap.log"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/zelvan.deb"

step "apt-get install ./$(basename "$deb")"
chroot "$root" /bin/sh -c 'export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq /tmp/zelvan.deb' >"$root/tmp/apt.log" 2>&1 ||
  { tail -20 "$root/tmp/apt.log"; fail "installing the package"; }
chroot "$root" dpkg -s fonts-liberation >/dev/null || fail "the window's font was not installed"
chroot "$root" zelvan --version

step "start the installed program on $DISPLAY"
# The X server's abstract socket is reachable from the chroot: it shares the network namespace.
chroot "$root" /bin/sh -c 'mkdir -p /home/user /run/user && chmod 700 /home/user /run/user'
chroot "$root" /usr/bin/env -i DISPLAY="$DISPLAY" HOME=/home/user XDG_RUNTIME_DIR=/run/user \
  PATH=/usr/bin:/bin /bin/sh -c 'cd /home/user && exec zelvan' >"$root/tmp/zelvan.log" 2>&1 &
program=$!  # every step execs the next: this is the program's own process
docked() {  # the icon's window is viewable: the tray host has embedded and mapped it
  local icon
  icon=$(xwininfo -root -tree | grep '"Zelvan": ("zelvan"' | grep ' 22x22+' | awk '{print $1}')
  [[ -n "$icon" ]] && xwininfo -id "$icon" | grep -q IsViewable
}
focused() {  # the launcher window is shown and has the keyboard
  local window
  window=$(xdotool search --onlyvisible --name '^Zelvan$') &&
    [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$window" ]]
}
shown_by_hot_key() { xdotool key alt+space && wait_for 2 focused; }
wait_for 20 docked || { cat "$root/tmp/zelvan.log"; fail "no tray icon"; }
wait_for 15 shown_by_hot_key || { cat "$root/tmp/zelvan.log"; fail "Alt+Space did not show the window"; }
xdotool type --delay 20 'touch /home/user/started'
xdotool key Return
wait_for 10 test -e "$root/home/user/started" || fail "the typed command did not run"
history="$root/home/user/.local/share/zelvan/history"
wait_for 10 grep -q 'touch /home/user/started' "$history" || fail "the command was not recorded"
[[ "$(cat "$history")" == $'touch /home/user/started\r' ]] || fail "history: $(cat -A "$history")"
echo "clean install ok: installed, started, docked, shown, ran and recorded"
