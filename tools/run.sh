#!/usr/bin/env bash
# Installs what is missing, builds and starts ZD-4400 Manager. The program keeps
# its settings, database and logs in its working folder: $ZD4400_HOME, or ~/ZD4400.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
"$src/tools/deps.sh"
cmake -S "$src" -B "$src/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$src/build" -j"$(nproc)" --target zd4400
home="${ZD4400_HOME:-$HOME/ZD4400}"
mkdir -p "$home"
cd "$home"
exec "$src/build/zd4400" "$@"
