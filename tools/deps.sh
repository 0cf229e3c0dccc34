#!/bin/sh
# Installs the Debian packages Quorbil needs and that this machine lacks.
#   tools/deps.sh play      what building and playing the game needs
#   tools/deps.sh package   that, plus what packing it into a .deb needs
#   tools/deps.sh test      all that, plus what the tests and benchmarks need
set -e
play="build-essential cmake pkg-config liballegro4-dev libasound2-dev libx11-dev"
package="$play dpkg-dev file"
test="$package libgtest-dev libbenchmark-dev xvfb xdotool x11-utils openbox wmctrl libxtst6 imagemagick python3 clang libclang-rt-14-dev libfreetype-dev lintian appstream desktop-file-utils strace"
# The sound-server tests: a PipeWire session on a bus of its own (dbus-run-session),
# its ALSA plugin, the pulse plugin and pipewire-pulse, pactl, and the
# PipeWire library for the tests' own recorder of the sink.
test="$test pipewire pipewire-bin wireplumber pipewire-pulse pipewire-alsa libasound2-plugins pulseaudio-utils dbus-daemon libpipewire-0.3-dev"
case "${1:-play}" in
  play) want=$play ;;
  package) want=$package ;;
  test) want=$test ;;
  *) echo "usage: tools/deps.sh play|package|test" >&2; exit 2 ;;
esac
missing=""
for p in $want; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
# env carries the setting through sudo, which would otherwise drop it.
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
