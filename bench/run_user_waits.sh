#!/usr/bin/env bash
# Runs the benchmarks of the waits a user sees, five repetitions each with its
# floor measured in the same run, and prints their table (min / median).
#   bench/run_user_waits.sh [build folder]    (default: build)
# The figures depend on the machine's load: the load average is printed with
# each one. Needs python3 for the table, and the sqlite3 shell for the store's
# floor (that row is skipped without it). ZD_BENCH_DROP_CACHES=1, run as
# root, drops every cache of the system before each cold start step (else
# only the database file's pages go).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

run() { # program filter name
  echo "== $3  ($(uptime | sed 's/.*load/load/'))" >&2
  # a case that failed exits 1: its row says why, the others still run
  "$build/bench/$1" --benchmark_filter="$2" --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/$3.json" --benchmark_out_format=json >&2 || echo "== $3 failed" >&2
}

run bench_library 'BM_DataButtonToPainted/10000/0/' data_10k
run bench_library 'BM_DataButtonToPainted/10000/1/' data_10k_serial
run bench_library 'BM_DataButtonToPainted/100000/0/' data_100k
run bench_library 'BM_DataButtonToPainted/100000/1/' data_100k_serial
run bench_library 'BM_SerialBoxToPainted/10000/' serial_box_10k
run bench_library 'BM_SerialBoxToPainted/100000/' serial_box_100k
run bench_library 'BM_ClickFolderToPainted/10240/' list_10k
run bench_library 'BM_ClickFolderToPainted/100000/' list_100k
run bench_library 'BM_FirstClickFolderToPainted/100000/' first_click_100k
run bench_library 'BM_FirstDataClickToPainted/100000/' first_data_click_100k
run bench_library 'BM_StartStep/0/0/' start_warm
run bench_library 'BM_StartStep/1/0/' start_cold
run bench_library 'BM_StartStep/0/1/' start_changed_warm
run bench_library 'BM_StartStep/1/1/' start_changed_cold
run bench_log_browse 'BM_FirstDetailToPaintedTable' first_54k
run bench_log_browse 'BM_DetailToPaintedTable' table_54k
for n in 120000 900000 4170000; do
  run bench_log_browse "BM_ViewData/$n/0/" "view_${n}_table"
  run bench_log_browse "BM_ViewData/$n/1/" "view_${n}_graph"
done
run bench_log_browse 'BM_EventsLogFirstOpen/0/' events_open_table
run bench_log_browse 'BM_EventsLogFirstOpen/1/' events_open_graph
run bench_decode 'BM_StoreAgainstShell' store
run bench_decode 'BM_StoreAndAgain/0/0/' store_road
run bench_decode 'BM_StoreAndAgain/1/0/' store_runs
run bench_decode 'BM_StoreAndAgain/2/0/' store_events
run bench_decode 'BM_StoreAndAgain/3/0/' store_kind_alarm_trends
run bench_decode 'BM_StoreAndAgain/4/0/' store_kind_snapshots
run bench_decode 'BM_StoreAndAgain/5/0/' store_kind_event_logs
run bench_decode 'BM_StoreAndAgain/6/0/' store_kind_power_events
run bench_decode 'BM_StoreAndAgain/7/0/' store_kind_histories
run bench_decode 'BM_StoreAndAgain/8/0/' store_kind_interval_trends
run bench_decode 'BM_StoreAndAgain/0/1/' store_full_folder
run bench_decode 'BM_StoreAndAgain/0/2/' store_full_folder_files
run bench_library 'BM_LongSessionPeak/' long_session
run bench_transfer 'BM_CompleteReadAgainstClient' read

python3 - "$out" <<'EOF'
import json, os, sys

rows = [
    ("data_10k", "Data button, 10,000 logs (click -> tree painted)", "<= 30 ms"),
    ("data_10k_serial", "Data button, 10,000 logs, by serial (10,000 nodes)", "<= 30 ms, <= 2 x query"),
    ("data_100k", "Data button, 100,000 logs, one serial each", "<= 200 ms, <= 2 x query"),
    ("data_100k_serial", "Data button, 100,000 logs, by serial (100,000 nodes)", "<= 200 ms, <= 2 x query"),
    ("serial_box_10k", "Serial No. box ticked, 10,000 serials (-> list painted)", "<= 30 ms, <= 2 x query"),
    ("serial_box_100k", "Serial No. box ticked, 100,000 serials (-> list painted)", "<= 200 ms, <= 2 x query"),
    ("list_10k", "Data panel list, 10,240 logs (click -> painted)", "<= 30 ms"),
    ("list_100k", "Data panel list, 100,000 logs (click -> painted)", "<= 200 ms"),
    ("first_click_100k", "first click in a session, 100,000 logs (floor: warm click)", "<= 2 x warm click"),
    ("first_data_click_100k", "first Data click in a session, 100,000 logs (floor: later click)",
     "<= 2 x later click"),
    ("start_warm", "start step, 100,000 logs and trend files, after a clean end (floor: quick check)", "<= 200 ms"),
    ("start_cold", "the same, file out of the cache (floor: quick check, cold)", "<= 500 ms"),
    ("start_changed_warm", "start step, file changed by another program (full check)", "checked in full"),
    ("start_changed_cold", "the same, file out of the cache", "checked in full"),
    ("first_54k", "first open in a session, 54,000 samples (Detail -> painted)", "<= 120 ms"),
    ("table_54k", "Log Browse table, 54,000 samples (Detail -> painted)", "<= 120 ms"),
    ("view_120000_table", "View Data, 120,000 samples, Table (Detail -> painted)", "<= 500 ms, < 100 MiB"),
    ("view_120000_graph", "View Data, 120,000 samples, Graph", "<= 500 ms, < 100 MiB"),
    ("view_900000_table", "View Data, 900,000 samples, Table", "<= 500 ms, < 100 MiB"),
    ("view_900000_graph", "View Data, 900,000 samples, Graph", "<= 500 ms, < 100 MiB"),
    ("view_4170000_table", "View Data, 4.17 M samples, Table", "<= 500 ms, < 100 MiB"),
    ("view_4170000_graph", "View Data, 4.17 M samples, Graph", "<= 500 ms, < 100 MiB"),
    ("events_open_table", "first open, 1,000 samples and 14,000 events, Table (floor: 4.12 M samples)",
     "<= 2 x floor"),
    ("events_open_graph", "the same, Graph (floor: the long log's Graph)", "<= 2 x floor"),
    ("store", "decode + store of the road image, empty database", "<= 120 ms (floor: shell)"),
    ("store_road", "road image stored (floor: durable replay, same syncs)", "<= 2 x floor, wire share <= 0.006"),
    ("store_runs", "one log of 4.1 M samples stored (same floor)", "<= 2 x floor"),
    ("store_events", "one log of 15,000 events stored (same floor)", "<= 2 x floor"),
    ("store_kind_alarm_trends", "the road's alarm trends alone (same floor)", "<= 2 x floor"),
    ("store_kind_snapshots", "the road's snapshots and leak checks alone (same floor)", "<= 2 x floor"),
    ("store_kind_event_logs", "the road's alarm and trouble events alone (same floor)", "<= 2 x floor"),
    ("store_kind_power_events", "the road's power events alone (same floor)", "<= 2 x floor"),
    ("store_kind_histories", "the road's calibration and bump histories alone (same floor)", "<= 2 x floor"),
    ("store_kind_interval_trends", "the road's sixteen interval trends alone (same floor)", "<= 2 x floor"),
    ("store_full_folder", "road image, month folder of 100,000 logs (same floor)", "<= 2 x floor"),
    ("store_full_folder_files", "the same, with their 100,000 trend files (same floor)", "<= 2 x floor"),
    ("long_session", "long session (100,000 logs, 120,000-sample log), seconds", "peak < 100 MiB"),
    ("read", "complete read (1,024 blocks) vs minimal client", "<= 1.02 x client"),
]
extras = {"store": [("replay_ms", "min", "in-process replay ms"), ("replay_ms", "median", "in-process replay ms"),
                    ("ratio_to_replay", "min", "store / in-process replay (<= 1.5)"),
                    ("ratio_to_replay", "median", "store / in-process replay (<= 1.5)"),
                    ("replay_qt_ms", "min", "replay through Qt's SQL layer ms"),
                    ("replay_qt_ms", "median", "replay through Qt's SQL layer ms"),
                    ("ratio_to_replay_qt", "min", "store / replay through Qt's SQL layer"),
                    ("ratio_to_replay_qt", "median", "store / replay through Qt's SQL layer"),
                    ("replay_files_ms", "min", "replay + trend files ms"),
                    ("replay_files_ms", "median", "replay + trend files ms"),
                    ("ratio_to_replay_files", "min", "store / (replay + trend files)"),
                    ("ratio_to_replay_files", "median", "store / (replay + trend files)"),
                    ("trend_files", "median", "trend files"),
                    ("peak_rss_mib", "max", "peak MiB (< 100)"), ("rows", "median", "rows")],
          "store_road": [("again_to_first", "min", "same memory again / first (<= 0.5)"),
                         ("again_to_first", "median", "same memory again / first (<= 0.5)"),
                         ("wire_share", "min", "share of the wire time (<= 0.01)"),
                         ("wire_share", "median", "share of the wire time (<= 0.01)")],
          "store_runs": [("again_to_first", "min", "same memory again / first (<= 0.5)"),
                         ("again_to_first", "median", "same memory again / first (<= 0.5)"),
                         ("trend_mb", "median", "trend data MB"), ("dcount", "median", "samples stored")],
          "store_events": [("again_to_first", "min", "same memory again / first (<= 0.5)"),
                           ("again_to_first", "median", "same memory again / first (<= 0.5)"),
                           ("dcount", "median", "samples and events stored")],
          "store_full_folder": [("again_to_first", "min", "same memory again / first (<= 0.5)"),
                                ("again_to_first", "median", "same memory again / first (<= 0.5)")],
          "store_full_folder_files": [("again_to_first", "min", "same memory again / first (<= 0.5)"),
                                      ("again_to_first", "median", "same memory again / first (<= 0.5)")],
          "long_session": [("peak_rss_mib", "max", "peak MiB (< 100)"), ("table_rows", "median", "table rows"),
                           ("graph_points", "median", "graph points")],
          "read": [("cpu_ms_per_block", "min", "program CPU ms/block"),
                   ("cpu_ms_per_block", "median", "program CPU ms/block"),
                   ("floor_cpu_ms_per_block", "min", "client CPU ms/block"),
                   ("floor_cpu_ms_per_block", "median", "client CPU ms/block"),
                   ("cpu_ratio_to_client", "min", "CPU program / client (<= 1.5)"),
                   ("cpu_ratio_to_client", "median", "CPU program / client (<= 1.5)")],
          "data_10k": [("top_nodes", "median", "nodes under the root")], "data_100k": [("top_nodes", "median", "nodes under the root")],
          "data_10k_serial": [("top_nodes", "median", "nodes under the root")],
          "data_100k_serial": [("top_nodes", "median", "nodes under the root")],
          "list_10k": [("logs", "median", "logs")], "list_100k": [("logs", "median", "logs")],
          "first_click_100k": [("logs", "median", "logs")],
          "first_data_click_100k": [("logs", "median", "logs")],
          "serial_box_10k": [("items", "median", "list items")],
          "serial_box_100k": [("items", "median", "list items")],
          "first_54k": [("rows", "median", "rows")],
          "table_54k": [("rows", "median", "rows")]}
peak = ("peak_rss_mib", "max", "peak MiB (< 100)")
for key in ("store_kind_alarm_trends", "store_kind_snapshots", "store_kind_event_logs", "store_kind_power_events",
            "store_kind_histories", "store_kind_interval_trends"):
    extras[key] = []
for key in ("store_road", "store_runs", "store_events", "store_full_folder", "store_full_folder_files",
            "store_kind_alarm_trends", "store_kind_snapshots", "store_kind_event_logs", "store_kind_power_events",
            "store_kind_histories", "store_kind_interval_trends"):
    extras[key] += [peak, ("again_peak_rss_mib", "max", "same memory again: peak MiB (< 100)")]
for n in ("120000", "900000", "4170000"):
    for view in ("table", "graph"):
        extras["view_%s_%s" % (n, view)] = [("peak_rss_mib", "max", "peak MiB (< 100)"),
                                            ("stall_ms", "max", "longest the window went without its events, ms")]
for key in ("data_10k", "data_10k_serial", "data_100k", "data_100k_serial", "serial_box_10k", "serial_box_100k",
            "list_10k", "list_100k",
            "first_click_100k", "first_data_click_100k", "first_54k", "table_54k"):
    extras[key].append(peak)
for key in ("events_open_table", "events_open_graph"):
    extras[key] = [peak]

def agg(data, name):
    return {b["aggregate_name"]: b for b in data["benchmarks"]
            if b.get("run_type") == "aggregate"}.get(name, {})

fmt = "{:<56} {:>17} {:>17} {:>13} {:>6}  {}"
print(fmt.format("what", "ms min / median", "floor min / med", "ratio min/med", "load", "goal"))
notes = []
for key, what, goal in rows:
    path = os.path.join(sys.argv[1], key + ".json")
    try:
        data = json.load(open(path))
    except (OSError, ValueError):
        print(fmt.format(what, "-", "-", "-", "-", goal + "  (no result)"))
        continue
    lo, med = agg(data, "min"), agg(data, "median")
    if not med:
        errs = [b.get("error_message", "") for b in data["benchmarks"] if b.get("error_occurred")]
        print(fmt.format(what, "-", "-", "-", "-", goal + "  (skipped: " + "; ".join(set(errs)) + ")"))
        continue
    pair = lambda c, d=1: "{:.{d}f} / {:.{d}f}".format(lo.get(c, 0), med.get(c, 0), d=d)
    print(fmt.format(what, pair("ms"), pair("floor_ms"), pair("ratio_to_floor", 2),
                     "{:.1f}".format(med.get("load1", 0)), goal))
    for counter, stat, label in extras.get(key, []):
        value = agg(data, stat).get(counter)
        if value is not None:
            notes.append("  {}: {} ({}) = {:.3f}".format(key, label, stat, value))
print("\n".join(notes))
EOF
