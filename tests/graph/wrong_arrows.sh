#!/usr/bin/env bash
# The include check on a small tree of its own: each wrong arrow alone makes
# it fail and is named; the allowed arrows pass.
set -euo pipefail
script="$1"
fails=0
check() { # expected exit, from-file, header-folder/header
    local expect=$1 from=$2 header=$3 tree rc=0
    tree="$(mktemp -d)"
    mkdir -p "$tree/tools" "$tree/$(dirname "$from")" "$tree/$(dirname "$header")"
    cp "$script" "$tree/tools/include_graph.sh"
    : >"$tree/$header"
    printf '#include "%s"\n' "$(basename "$header")" >"$tree/$from"
    out="$(bash "$tree/tools/include_graph.sh" -q)" || rc=$?
    rm -rf "$tree"
    if [ "$rc" != "$expect" ]; then
        echo "FAIL: $from including $header exits $rc, not $expect ($out)"
        fails=1
    elif [ "$expect" = 1 ] && [[ "$out" != *"$from"* ]]; then
        echo "FAIL: $from including $header is not named ($out)"
        fails=1
    fi
}
while read -r expect from header; do
    check "$expect" "$from" "$header"
done <<'TABLE'
1 ui/library/A.cpp    ui/instrument/SetPanel.h
1 ui/instrument/A.cpp ui/download/DownloadPanel.h
1 ui/session/A.cpp    ui/download/DownloadPanel.h
1 ui/common/A.cpp     ui/browse/LogBrowse.h
1 ui/browse/A.cpp     ui/main/frmMain.h
1 link/A.cpp          logs/clsAlarms.h
0 ui/instrument/A.cpp ui/session/InstrumentSession.h
0 ui/browse/A.cpp     ui/viewer/frmIntermittence.h
0 ui/main/A.cpp       ui/library/LogLibrary.h
TABLE
exit $fails
