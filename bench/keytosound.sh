#!/bin/sh
# From a key press to its sound at a sound server's sink, on the real game
# (build/bench/keytosound, see bench/keytosound.cpp): both ALSA routes to a
# PipeWire session of its own (PipeWire's ALSA plugin, the pulse plugin
# through pipewire-pulse), first with the machine as it is, then with every
# core kept busy by a spinning shell loop, the load average noted before
# each run.
#   bench/keytosound.sh [BUILD_DIR] [GAME_BINARY] [PRESSES]
# GAME_BINARY is the game measured (by default BUILD_DIR/quorbil): another
# build of the game can be measured with the same fixtures.
set -eu
build=${1:-build}
binary=$(realpath "${2:-$build/quorbil}")  # the game starts in a scratch directory
presses=${3:-20}
busy=""
stop_busy() { [ -z "$busy" ] || kill $busy 2>/dev/null || true; busy=""; }
trap stop_busy EXIT INT TERM
for load in idle busy; do
    if [ $load = busy ]; then
        i=0
        while [ $i -lt "$(nproc)" ]; do
            sh -c 'while :; do :; done' &
            busy="$busy $!"
            i=$((i + 1))
        done
        sleep 5  # for the load average to show it
    fi
    for route in pipewire pulse; do
        echo "$load ($(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)):"
        "$build/bench/keytosound" --binary "$binary" --route $route --presses "$presses"
    done
    stop_busy
done
