#!/usr/bin/env bash
# The include graph between the program's folders: one line per arrow
# "from -> to (count)". Exits 1, naming the file, when an arrow points the
# wrong way. The layers, bottom up: core; link (the instrument's frames and
# its memory image); logs (the decoders, which read the image); ui. No layer
# includes one above it, and no folder but ui/main and ui/app includes
# ui/main (the window shell, which creates the panels). A panel's folder
# includes another panel's only by an arrow of the short list below; the
# shared pieces (ui/common, ui/graph, ui/print, ui/dialogs and the instrument
# session in ui/session) include no panel.
#
#   tools/include_graph.sh [-q]     (-q: only the wrong arrows)
set -euo pipefail
cd "$(dirname "$0")/.."
quiet=${1:-}
folders=(core link logs ui/common ui/graph ui/print ui/dialogs ui/viewer ui/session ui/download ui/instrument ui/library
         ui/browse ui/history ui/main ui/app)

# Where each header lives (headers are included by bare name).
declare -A home
for d in "${folders[@]}"; do
    for h in "$d"/*.h; do
        [ -e "$h" ] && home[${h##*/}]=$d
    done
done

# The panels' folders, and the arrows allowed between them: the Log Browse
# panel opens the alarm-trend viewer, handing it the view to start from.
panels=" ui/download ui/instrument ui/library ui/browse ui/history ui/viewer "
panel_arrows=" ui/browse->ui/viewer "

allowed() { # from to
    local from=$1 to=$2
    [ "$from" = "$to" ] && return 0
    case "$from" in
    core) return 1 ;;
    link) [ "$to" = core ] ;;
    logs) [ "$to" = core ] || [ "$to" = link ] ;;
    ui/main | ui/app) return 0 ;;
    ui/*)
        [ "$to" != ui/main ] && [ "$to" != ui/app ] || return 1
        case "$panels" in *" $to "*) ;; *) return 0 ;; esac
        case "$panel_arrows" in *" $from->$to "*) return 0 ;; esac
        return 1
        ;;
    esac
}

declare -A count
bad=0
files=()
for d in "${folders[@]}"; do
    for f in "$d"/*.cpp "$d"/*.h; do
        [ -e "$f" ] && files+=("$f")
    done
done
# One pass over every file ("file<TAB>included name" a line): a process per
# file costs more than the whole check.
while IFS=$'\t' read -r f name; do
    d=${f%/*}
    name=${name##*/}
    to=${home[$name]:-}
    [ -n "$to" ] || continue
    [ "$to" = "$d" ] && continue
    count["$d -> $to"]=$((${count["$d -> $to"]:-0} + 1))
    if ! allowed "$d" "$to"; then
        echo "wrong way: $f includes $name ($to)"
        bad=1
    fi
done < <(awk '/^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"/ {
    s = $0
    sub(/^[[:space:]]*#[[:space:]]*include[[:space:]]*"/, "", s)
    sub(/".*/, "", s)
    print FILENAME "\t" s
}' "${files[@]}")
if [ -z "$quiet" ]; then
    for arrow in "${!count[@]}"; do echo "$arrow (${count[$arrow]})"; done | sort
fi
exit $bad
