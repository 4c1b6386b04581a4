#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal build
# and once built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
jobs=$(nproc)
# Many tests wait on the link's timers and use little CPU: twice as many run
# at once as there are cores.
test_jobs=$((jobs * 2))
export QT_QPA_PLATFORM=offscreen

# Each step says how long it took.
step() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  echo "-- $name: $((SECONDS - start)) s" >&2
}

# Line tables (-g1) are all a failing test's trace needs; full debug
# information costs a third of the compile and most of the link.
step configure cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
step build cmake --build build -j"$jobs"
step tests ctest --test-dir build --output-on-failure -j"$test_jobs"

# Unoptimised: -O1 makes the heavy test files take about 1.7 times as long to
# compile and wins back less than that in the sanitized tests.
step configure-asan cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZD_SANITIZE=ON \
  -DZD_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS_DEBUG="-g1" >/dev/null
step build-asan cmake --build build-asan -j"$jobs"
# Same tests: unless it has times of its own, the sanitized run takes the
# normal run's, so ctest starts the longest first, not last in the queue.
mkdir -p build-asan/Testing/Temporary
cp -n build/Testing/Temporary/CTestCostData.txt build-asan/Testing/Temporary/ 2>/dev/null || true
# Qt keeps some allocations until exit on purpose: memory faults fail, leaks don't.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  step tests-asan ctest --test-dir build-asan --output-on-failure -j"$test_jobs"
