#!/usr/bin/env bash
# Captures every panel and window of ZD-4400 Manager as PNG pictures, to show
# that a change moved code without changing what the user sees.
#
#   tools/capture_windows.sh [DISPLAY_NUMBER [OUTPUT_FOLDER]]
#
# Starts its own X server (Xvfb, 1366x768) with openbox on the display given
# (default 99, or $CAPTURE_DISPLAY), and per language (EN and JP, or
# $CAPTURE_LANGS) the demonstration instrument (build/zd4400-emu --demo) on a
# link of its own and the program (build/zd4400, or $ZD4400_BIN) in a fresh
# working folder and XDG_RUNTIME_DIR. It runs a Complete Download and then
# grabs the whole screen with `import -window root` at the first-start window
# size (813x651) and maximised, into OUTPUT_FOLDER (default
# /tmp/zd4400-captures-$USER, or $CAPTURE_OUT) as LANG_SIZE_NN-window.png:
#   01-download        Download panel after the Complete Download
#   02-instrument      Instrument Information
#   03-data            Data, the second day's interval trend chosen
#   04-browse-table    Log Browse of that trend: table,
#   05-browse-graph    graph (Event and Cursor ticked, cursor placed),
#   06-viewer          the alarm-trend viewer opened from the ALARM mark,
#   07-browse-summary  summary,
#   08-printer         the printer choice window of Print,
#   09-calibration     Last Calibration,
#   10-password        the password dialog (Delete of a calibration row),
#   11-set             Set,
#   12-detail          the detail-settings dialog.
# Dialogs are grabbed over the main window at both its sizes; the viewer is
# maximised itself.
#
# The clock of both programs starts at 2026-12-10 10:00:00 UTC (libfaketime,
# $CAPTURE_TIME), so the demonstration memory and every date shown are the
# same on any day; only what counts seconds since the start (the Set panel's
# clocks, the time of the last download) can differ between two runs.
# Everything is found by window title; clicks are at coordinates relative to
# the window at its first-start size, and the detail settings are reached with
# the keyboard. Pictures of one build can be compared with
# tools/compare_captures.sh.
set -euo pipefail

src="$(cd "$(dirname "$0")/.." && pwd)"
display="${1:-${CAPTURE_DISPLAY:-99}}"
out="${2:-${CAPTURE_OUT:-/tmp/zd4400-captures-$(id -un)}}"
app="${ZD4400_BIN:-$src/build/zd4400}"
emu="${ZD4400_EMU:-$src/build/zd4400-emu}"
langs="${CAPTURE_LANGS:-EN JP}"
start_time="${CAPTURE_TIME:-@2026-12-10 10:00:00}"

for tool in Xvfb openbox xdotool xwininfo import compare; do
    command -v "$tool" >/dev/null || {
        echo "capture_windows: $tool is missing (apt-get install xvfb openbox xdotool x11-utils imagemagick)" >&2
        exit 1
    }
done
faketime_lib="$(ls /usr/lib/*/faketime/libfaketimeMT.so.1 2>/dev/null | head -n 1 || true)"
[ -n "$faketime_lib" ] || { echo "capture_windows: libfaketime is missing (tools/deps.sh installs it)" >&2; exit 1; }
if [ ! -x "$app" ] || [ ! -x "$emu" ]; then
    echo "capture_windows: build $app and $emu first" >&2
    exit 1
fi
if [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; then
    echo "capture_windows: display :$display is in use" >&2
    exit 1
fi

mkdir -p "$out"
work="$(mktemp -d)"
# a window's title in the language being captured, from the program's texts
title_of() { # language, text id
    local table="$src/resources/strings_en.txt"
    [ "$1" = JP ] && table="$src/resources/strings_jp.txt"
    awk -F '\t' -v id="$2" '$1 == id { print $2; exit }' "$table"
}
pids=()
stop_pid() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }
cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop_pid "${pids[$i]}"; done
    rm -rf "$work"
}
trap cleanup EXIT

export DISPLAY=":$display"
Xvfb "$DISPLAY" -screen 0 1366x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

# The screen, grabbed until three grabs in a row are the same (at most $1 s).
settle() {
    local limit="${1:-20}" same=0 n=0
    import -window root "$work/prev.png"
    while [ "$same" -lt 2 ] && [ "$n" -lt $((limit * 3)) ]; do
        sleep 0.3
        import -window root "$work/now.png"
        if [ "$(compare -metric AE "$work/prev.png" "$work/now.png" null: 2>&1 || true)" = "0" ]; then
            same=$((same + 1))
        else
            same=0
        fi
        mv "$work/now.png" "$work/prev.png"
        n=$((n + 1))
    done
}

find_window() { # a visible window whose title matches $1, waited for
    local w=""
    for _ in $(seq 100); do
        w="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)"
        [ -n "$w" ] && break
        sleep 0.1
    done
    [ -n "$w" ] || { echo "capture_windows: no window '$1'" >&2; return 1; }
    echo "$w"
}

click() { # window, x, y relative to it, button
    xdotool mousemove --window "$1" "$2" "$3" click "${4:-1}"
}

title_bar() { # the screen point on the window's title bar
    local x y
    x="$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print $4}')"
    y="$(xwininfo -id "$1" | awk '/Absolute upper-left Y/ {print $4}')"
    echo "$((x + 150)) $((y - 8))"
}

close_dialog() { # window, title: Escape, or openbox's close key where the dialog has no Escape
    local key
    for key in Escape alt+F4; do
        # activated first: a busy window manager may not have given it the focus yet
        xdotool windowactivate --sync "$1" 2>/dev/null || true
        xdotool key "$key"
        for _ in $(seq 30); do
            xdotool search --onlyvisible --name "$2" >/dev/null 2>&1 || return 0
            sleep 0.1
        done
    done
    echo "capture_windows: window '$2' did not close" >&2
    return 1
}

toggle_maximised() { # openbox maximises or restores on a double click on the title bar
    local at
    at="$(title_bar "$1")"
    # shellcheck disable=SC2086
    xdotool mousemove $at click --repeat 2 --delay 80 1
    xdotool mousemove 0 767
}

# Grabs the screen at the first-start size, then with window $2 maximised.
shot() {
    local name="$1" win="$2"
    xdotool mousemove 0 767
    settle
    cp "$work/prev.png" "$out/${lang}_first_$name.png"
    toggle_maximised "$win"
    settle
    cp "$work/prev.png" "$out/${lang}_max_$name.png"
    toggle_maximised "$win"
    settle
}

for lang in $langs; do
    home="$work/home-$lang"
    runtime="$work/runtime-$lang"
    mkdir -p "$home" "$runtime"
    chmod 700 "$runtime"
    port="$work/port-$lang"
    fake=(env LD_PRELOAD="$faketime_lib" FAKETIME="$start_time" DONT_FAKE_MONOTONIC=1 TZ=UTC LANG=C.UTF-8 LC_ALL=C.UTF-8)
    "${fake[@]}" "$emu" --demo --link "$port" >"$work/emu-$lang.log" 2>&1 &
    emu_pid=$!
    pids+=("$emu_pid")
    for _ in $(seq 100); do [ -e "$port" ] && break; sleep 0.1; done
    (cd "$home" && exec "${fake[@]}" XDG_RUNTIME_DIR="$runtime" ZD4400_LANG="$lang" ZD4400_PORT="$port" "$app") \
        >"$work/app-$lang.log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")

    main="$(find_window '\[P\.No\.')"
    settle 30
    # Download: Complete Download, waited for until the screen stands still.
    click "$main" 563 125
    sleep 2
    settle 180
    shot 01-download "$main"
    # the command strip: Download, Instrument Information, Data, Last Calibration, Set
    click "$main" 754 169
    shot 02-instrument "$main"
    click "$main" 754 276
    settle
    click "$main" 72 69 # the month folder, opened
    xdotool click 1
    settle
    click "$main" 105 87 # Interval Trend
    settle
    click "$main" 362 69 # the second day's log
    shot 03-data "$main"
    click "$main" 470 607 # View Data
    shot 04-browse-table "$main"
    click "$main" 79 32 # Graph
    settle
    click "$main" 355 627 # Event
    settle
    click "$main" 530 627 # Cursor
    settle
    click "$main" 482 222 # the cursor in the afternoon
    shot 05-browse-graph "$main"
    click "$main" 330 508 # the ALARM mark
    viewer="$(find_window '^al[0-9]')"
    shot 06-viewer "$viewer"
    click "$viewer" 648 33 # Return
    settle
    click "$main" 550 32 # Summary
    shot 07-browse-summary "$main"
    click "$main" 386 32 # Print
    printer_title="^$(title_of "$lang" 22900)\$"
    printer="$(find_window "$printer_title")"
    shot 08-printer "$main"
    close_dialog "$printer" "$printer_title"
    settle
    click "$main" 754 384 # Last Calibration
    shot 09-calibration "$main"
    click "$main" 193 40 # Calibration Date
    settle
    click "$main" 100 87 3 # the first row's menu: Delete
    settle
    xdotool key Down Return
    password_title="^$(title_of "$lang" 7102)\$"
    password="$(find_window "$password_title")"
    xdotool key Tab # the caret would blink in the password box
    shot 10-password "$main"
    close_dialog "$password" "$password_title"
    settle
    click "$main" 754 491 # Set
    shot 11-set "$main"
    # Detail Settings, the fourth stop of the focus chain from the Set button
    click "$main" 754 491
    xdotool key Tab Tab Tab Tab space
    sleep 1
    shot 12-detail "$main"
    xdotool key alt+F4

    stop_pid "$app_pid"
    stop_pid "$emu_pid"
done
echo "capture_windows: $(ls "$out"/*.png | wc -l) pictures in $out"
