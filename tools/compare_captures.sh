#!/usr/bin/env bash
# Compares two folders of pictures taken by tools/capture_windows.sh: one line
# per picture with the number of pixels that differ (compare -metric AE), and
# a last line with how many are identical. With a third argument, a picture of
# each difference (the changed pixels in red) is written to that folder.
#
#   tools/compare_captures.sh DIR_A DIR_B [DIFF_DIR]
#
# Exits 0 when every picture is in both folders and identical, else 1.
set -euo pipefail

[ $# -ge 2 ] || { echo "usage: $0 DIR_A DIR_B [DIFF_DIR]" >&2; exit 2; }
a="$1" b="$2" diffs="${3:-}"
command -v compare >/dev/null || { echo "compare_captures: compare is missing (apt-get install imagemagick)" >&2; exit 2; }
[ -z "$diffs" ] || mkdir -p "$diffs"

total=0 same=0
while IFS= read -r name; do
    total=$((total + 1))
    if [ ! -f "$a/$name" ] || [ ! -f "$b/$name" ]; then
        printf '%-40s only in %s\n' "$name" "$([ -f "$a/$name" ] && echo "$a" || echo "$b")"
        continue
    fi
    # compare exits 1 when the pictures differ: the count is on stderr either way
    target="null:"
    [ -z "$diffs" ] || target="$diffs/$name"
    pixels="$(compare -metric AE "$a/$name" "$b/$name" "$target" 2>&1 || true)"
    printf '%-40s %s\n' "$name" "$pixels"
    [ "$pixels" = "0" ] && same=$((same + 1))
done < <( (cd "$a" && ls -1 -- *.png 2>/dev/null; cd "$b" && ls -1 -- *.png 2>/dev/null) | sort -u)

echo "$same of $total identical"
[ "$same" -eq "$total" ] && [ "$total" -gt 0 ]
