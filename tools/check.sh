#!/bin/sh
# The whole test suite, as CI runs it:
#   1. the normal build and every test;
#   2. the unit and screen tests again under AddressSanitizer (with leak
#      detection) and UndefinedBehaviorSanitizer;
#   3. the fuzz targets (clang, libFuzzer) for a bounded time each, from the
#      committed corpus.
# QB_FUZZ_SECONDS sets the time per fuzz target (default 60; 0 skips them).
# QB_JOBS sets how many jobs each build and test stage runs at once (default:
# one a processor, as nproc counts them).
set -e
cd "$(dirname "$0")/.."
jobs=${QB_JOBS:-$(nproc 2>/dev/null || echo 2)}

echo "== build and test"
cmake -S . -B build
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure --no-tests=error -j"$jobs"

echo "== sanitizers"
# The screen tests preload a scripted random() into the game, which the
# sanitizer runtime would otherwise refuse to share the start with.
cmake -S . -B build-san -DQB_SANITIZE=ON -DQB_BENCH=OFF
cmake --build build-san -j"$jobs"
# Leaks are looked for, in the game's own code and in what it leaves to
# Allegro; tools/lsan.supp names the little that Allegro itself keeps. The
# full unwinder follows those allocations back into Allegro through the
# modules it loads (and unloads again before the check).
leaks="detect_leaks=1:fast_unwind_on_malloc=0"
# A copy anyone may read: some tests run the game as another user, and the
# tree may stand in a directory only its owner can enter (mktemp -d).
supp=$(mktemp "${TMPDIR:-/tmp}/quorbil-lsan.XXXXXX")
trap 'rm -f "$supp"' EXIT
cp tools/lsan.supp "$supp" && chmod 644 "$supp"
lsan="suppressions=$supp:print_suppressions=0"
ASAN_OPTIONS=$leaks:abort_on_error=1:verify_asan_link_order=0 LSAN_OPTIONS=$lsan \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-san --output-on-failure --no-tests=error -j"$jobs"

seconds=${QB_FUZZ_SECONDS:-60}
if [ -f fuzz/CMakeLists.txt ] && [ "$seconds" -gt 0 ]; then
    echo "== fuzzing, ${seconds}s a target"
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -DQB_FUZZ=ON -DBUILD_TESTING=OFF -DQB_BENCH=OFF
    cmake --build build-fuzz -j"$jobs"
    for target in build-fuzz/fuzz/fuzz_*; do
        [ -x "$target" ] || continue
        name=$(basename "$target" | sed 's/^fuzz_//')
        work=$(mktemp -d)
        [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$work/"
        echo "-- $name"
        log=$(mktemp)
        status=0
        ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=$lsan \
            "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
            -artifact_prefix="$PWD/build-fuzz/$name-" "$work" >"$log" 2>&1 || status=$?
        tail -n 12 "$log"
        rm -rf "$work" "$log"
        [ "$status" -eq 0 ] || { echo "fuzz target $name failed (input kept in build-fuzz/)"; exit 1; }
    done
fi
echo "== all passed"
