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

# CPU seconds (user + system) of the processes this shell has waited for,
# read without a subshell (one would count only its own children).
cpu_ticks() {
  local f
  read -r -a f </proc/$$/stat
  ticks=$((f[15] + f[16]))
}
hz=$(getconf CLK_TCK)

# Each step says how long it took, in wall and CPU seconds, also when it
# failed (the script then stops with its status).
step() {
  local name=$1 start=$SECONDS ticks before status=0
  cpu_ticks
  before=$ticks
  shift
  "$@" || status=$?
  cpu_ticks
  echo "-- $name: $((SECONDS - start)) s, CPU $(((ticks - before) / hz)) s" >&2
  return $status
}

# Line tables (-g1) are all a failing test's trace needs; full debug
# information costs a third of the compile and most of the link.
step configure cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
step build cmake --build build -j"$jobs"
step tests ctest --test-dir build --output-on-failure -j"$test_jobs"

# The libraries and the emulator at -O1, the test files unoptimised (they
# take -O0 in tests/CMakeLists.txt): the sanitized tests spend most of their
# CPU in the libraries' code, which -O1 runs in about 70 % of the CPU time;
# that wins back more than the libraries' longer compile (about 1.8 times)
# costs.
# Each test program runs there in a few processes (gtest shards, ZD_TEST_SHARDS
# in tests/CMakeLists.txt), not one per test: a sanitized process spends about
# 0.35 s of CPU starting, more than most tests take.
step configure-asan cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZD_SANITIZE=ON \
  -DZD_BUILD_BENCH=OFF -DZD_TEST_SHARDS=ON -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" >/dev/null
step build-asan cmake --build build-asan -j"$jobs"
# Qt keeps some allocations until exit on purpose: memory faults fail, leaks don't.
# The suites of widgets alone (label `widgets`: no decoding, storing or link)
# ran in the normal tree.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  step tests-asan ctest --test-dir build-asan --output-on-failure -j"$test_jobs" -LE widgets
