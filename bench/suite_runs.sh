#!/bin/sh
# The normal test suite run again and again under three conditions, as a
# small and a large machine, busy or idle, would run it:
#   all      every processor, one job each;
#   two      pinned to processors 0 and 1 (taskset), two jobs, as a
#            two-core machine;
#   busy     every processor, one job each, with a busy loop at nice 0 on
#            every processor for the run's length.
# Prints a Markdown table row a run: commit, date it began, condition, jobs,
# tests passed of all, wall time, and the one-minute load average seen
# (lowest to highest, looked at every 5 s). Exits non-zero if a run failed;
# the failing runs' ctest output is kept in $QB_RUNS_LOG (default
# /tmp/quorbil-suite-runs).
#
#   bench/suite_runs.sh [build directory (build)] [runs of each (3)]
set -u
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
logs=${QB_RUNS_LOG:-/tmp/quorbil-suite-runs}
mkdir -p "$logs"
cores=$(nproc)
commit=$(git rev-parse --short HEAD)
failed=0

load() { cut -d' ' -f1 /proc/loadavg; }

# Samples the load average into $1 every 5 s until killed.
watch_load() {
    while :; do
        load >>"$1"
        sleep 5
    done
}

run() {  # condition jobs n [command prefix...]
    condition=$1 jobs=$2 n=$3
    shift 3
    samples=$(mktemp)
    load >"$samples"
    watch_load "$samples" &
    watcher=$!
    log="$logs/$condition-$n.log"
    when=$(date -u '+%Y-%m-%d %H:%M')
    start=$(date +%s)
    "$@" ctest --test-dir "$build" --no-tests=error --output-on-failure -j"$jobs" >"$log" 2>&1
    status=$?
    end=$(date +%s)
    kill "$watcher"
    wait "$watcher" 2>/dev/null
    load >>"$samples"
    seen=$(sort -n "$samples" | sed -n '1p;$p' | paste -sd' ' | sed 's/ / to /')
    rm -f "$samples"
    summary=$(grep -E '^[0-9]+% tests passed' "$log" | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+)/\1 \2/')
    fails=${summary% *}
    total=${summary#* }
    [ -n "$summary" ] || { fails=?; total=?; }
    if [ "$status" -eq 0 ]; then
        rm -f "$log"
        passed=$total
    else
        failed=1
        passed=$([ "$total" = "?" ] && echo "?" || echo $((total - fails)))
    fi
    printf '| %s | %s | %s | %s | %s/%s | %s s | %s |\n' "$commit" "$when" \
        "$condition" "$jobs" "$passed" "$total" $((end - start)) "$seen"
}

hogs=""
stop_hogs() {
    for pid in $hogs; do
        kill "$pid" 2>/dev/null
    done
    hogs=""
}
trap stop_hogs EXIT INT TERM

echo "| commit | date (UTC) | condition | jobs | passed/total | wall time | load average seen |"
echo "|---|---|---|---|---|---|---|"
for n in $(seq "$runs"); do
    run all "$cores" "$n"
done
for n in $(seq "$runs"); do
    run two 2 "$n" taskset -c 0,1
done
for n in $(seq "$runs"); do
    for c in $(seq "$cores"); do
        sh -c 'while :; do :; done' &
        hogs="$hogs $!"
    done
    run busy "$cores" "$n"
    stop_hogs
done
exit "$failed"
