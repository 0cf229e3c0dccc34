#!/bin/sh
# From a key press to its sound at a sound server's sink, on the real game
# (build/bench/keytosound, see bench/keytosound.cpp): both ALSA routes to a
# PipeWire session of its own (PipeWire's ALSA plugin, the pulse plugin
# through pipewire-pulse), the game's own output, the library's ALSA
# driver (`alsa_output = library`) and the floor program (keyfloor.cpp)
# one after the other, first with the
# machine as it is, then with every core kept busy by a spinning shell
# loop, then pinned to two cores (`taskset -c 0,1`), idle and with a loop
# spinning on each; the load average noted before each run.
#   bench/keytosound.sh [BUILD_DIR] [GAME_BINARY] [PRESSES] [MUSIC_SECONDS] [OUTPUTS] [LOADS] [OTHER_BINARY]
# GAME_BINARY is the game measured (by default BUILD_DIR/quorbil): another
# build of the game can be measured with the same fixtures. MUSIC_SECONDS
# (60 by default) is how long the title's music is listened to for its
# silences and its processor cost. OUTPUTS and LOADS choose among
# "own library floor other" and "idle busy two-cores two-cores-busy" (all
# but "other", by default); "other" is OTHER_BINARY, another build of the
# game (an earlier one, say) measured the same way in the same run. A run
# that fails is said and the next goes on.
set -eu
build=${1:-build}
binary=$(realpath "${2:-$build/quorbil}")  # the game starts in a scratch directory
presses=${3:-20}
music=${4:-60}
outputs=${5:-own library floor}
loads=${6:-idle busy two-cores two-cores-busy}
other=${7:-}
library=$(printf '[sound]\nalsa_output = library\n')
busy=""
stop_busy() { [ -z "$busy" ] || kill $busy 2>/dev/null || true; busy=""; }
trap stop_busy EXIT
trap 'stop_busy; exit 1' INT TERM
spin() {  # spin [CPU...]: a loop on each CPU named, or on every core
    if [ $# -eq 0 ]; then
        i=0
        while [ $i -lt "$(nproc)" ]; do
            sh -c 'while :; do :; done' &
            busy="$busy $!"
            i=$((i + 1))
        done
    else
        for cpu in "$@"; do
            taskset -c "$cpu" sh -c 'while :; do :; done' &
            busy="$busy $!"
        done
    fi
    sleep 5  # for the load average to show it
}
for load in $loads; do
    pin=""
    case $load in
        busy) spin ;;
        two-cores) pin="taskset -c 0,1" ;;
        two-cores-busy) pin="taskset -c 0,1"; spin 0 1 ;;
    esac
    for route in pipewire pulse; do
        for output in $outputs; do
            echo "$load, $output ($(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)):"
            run=$binary
            case $output in
                own) set -- ;;
                other) set --; run=$(realpath "$other") ;;
                library) set -- --allegrorc "$library" ;;
                floor) set -- --floor yes ;;
            esac
            $pin "$build/bench/keytosound" --binary "$run" --route $route --presses "$presses" --music "$music" "$@" ||
                echo "(that run failed)"
        done
    done
    stop_busy
done
