#!/usr/bin/env bash
# Fresh random instrument histories, run long: COUNT histories (default
# 20000) from seeds no run drew before, split over JOBS processes (default 2)
# at low priority, in the normal build tree (BUILD=build-asan for the
# sanitized one). The test command runs a fixed range of seeds only; this is
# the run that finds new faults. It prints each failing seed (every one
# becomes a found case in tests/logs/test_instrument_histories.cpp) and, by
# mix and kind of history, how many logs the memory holds whole were stored
# "(partial)" because the program could not tell them whole.
#
#   tools/histories.sh [COUNT] [JOBS]
#   ZD_HISTORIES_FROM=N   first seed (default: from the clock)
#   ZD_HISTORIES_MIX=M    realistic, stress or before (default: even seeds
#                         realistic, odd ones stress)
#   KEEP=DIR              keep each process's output in DIR
#   TEST_LOGS=FILE        run this test program as it is (no build)
set -euo pipefail
out=${KEEP:-$(mktemp -d)}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cd "$(dirname "$0")/.."
count=${1:-20000}
jobs=${2:-2}
build=${BUILD:-build}
program=${TEST_LOGS:-$build/tests/test_logs}
[[ -n ${TEST_LOGS:-} ]] || cmake --build "$build" --target test_logs >/dev/null
from=${ZD_HISTORIES_FROM:-$(($(date +%s) % 1000000 * 1000))}
per=$(((count + jobs - 1) / jobs))
start=$SECONDS
pids=()
for ((j = 0; j < jobs; j++)); do
  QT_QPA_PLATFORM=offscreen ZD4400_LANG=EN ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
    ZD_HISTORIES_FROM=$((from + j * per)) ZD_HISTORIES_COUNT=$per \
    nice -n 10 "$program" --gtest_filter=InstrumentHistories.Random >"$out/$j.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
grep -h '^seed \|crashed' "$out"/*.log || true
grep -h '^histories:' "$out"/*.log
awk -F'\t' '/^rate\t/ {
    key = $2 "\t" $3
    for (i = 4; i <= NF; i++) { split($i, w, " "); sum[key, i] += w[1] }
    keys[key] = 1
    for (i = 4; i <= NF; i++) { split($i, w, " "); tot[$2, i] += w[1] }
    mixes[$2] = 1
  }
  function line(name, h, cuth, cut, whole, named, part) {
    printf "%-44s %6d histories: %5d logs cut of %7d whole in memory (%.3f %%), in %4d histories (%.2f %%); %d named, %d stored in part\n",
      name, h, cut, whole, whole ? 100 * cut / whole : 0, cuth, h ? 100 * cuth / h : 0, named, part
  }
  END {
    print "cannot tell (logs the memory holds whole stored \"(partial)\"):"
    for (m in mixes) line(m ", every kind", tot[m, 4], tot[m, 6], tot[m, 7], tot[m, 8], tot[m, 9], tot[m, 10])
    for (k in keys) { split(k, p, "\t"); line(p[1] ", " p[2], sum[k, 4], sum[k, 6], sum[k, 7], sum[k, 8], sum[k, 9], sum[k, 10]) }
  }' "$out"/*.log | sort
echo "seeds $from to $((from + jobs * per - 1)), $((SECONDS - start)) s; output in $out"
exit $status
