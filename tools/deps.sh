#!/bin/sh
# Installs the Debian packages Quorbil needs and that this machine lacks.
#   tools/deps.sh play      what building and playing the game needs
#   tools/deps.sh package   that, plus what packing it into a .deb needs
#   tools/deps.sh source    what building the source package in debian/
#                           needs (debhelper and every build dependency
#                           debian/control names), and checking it (lintian,
#                           autopkgtest)
#   tools/deps.sh test      all that, plus what the tests and benchmarks need
set -e
play="build-essential cmake pkg-config liballegro4-dev libasound2-dev libx11-dev"
package="$play dpkg-dev file"
source="$package debhelper lintian autopkgtest"
test="$source libgtest-dev libbenchmark-dev xvfb xdotool x11-utils openbox wmctrl libxtst6 imagemagick python3 clang libclang-rt-14-dev libfreetype-dev appstream desktop-file-utils strace"
# The score file's access-control list kept across its write-back: setfacl.
test="$test acl"
# The sound-server tests: a PipeWire session on a bus of its own (dbus-run-session),
# its ALSA plugin, the pulse plugin and pipewire-pulse, pactl, and the
# PipeWire library for the tests' own recorder of the sink.
test="$test pipewire pipewire-bin wireplumber pipewire-pulse pipewire-alsa libasound2-plugins pulseaudio-utils dbus-daemon libpipewire-0.3-dev"
# The source package's build dependencies are the ones debian/control names,
# read from there (apt-get build-dep of the tree) for the source and test modes.
builddeps=no
case "${1:-play}" in
  play) want=$play ;;
  package) want=$package ;;
  source) want=$source builddeps=yes ;;
  test) want=$test builddeps=yes ;;
  *) echo "usage: tools/deps.sh play|package|source|test" >&2; exit 2 ;;
esac
tree=$(cd "$(dirname "$0")/.." && pwd)
missing=""
for p in $want; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
unmet=no
if [ "$builddeps" = yes ]; then
  # dpkg-checkbuilddeps comes with dpkg-dev, which may be missing yet.
  (cd "$tree" && dpkg-checkbuilddeps >/dev/null 2>&1) || unmet=yes
fi
[ -z "$missing" ] && [ "$unmet" = no ] && exit 0
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
# env carries the setting through sudo, which would otherwise drop it.
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
[ -z "$missing" ] || $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
# A directory given as ./path is read as a source tree, from its debian/control.
[ "$unmet" = no ] || (cd "$tree" && $SUDO env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq ./)
