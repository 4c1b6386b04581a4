#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when missing.
set -euo pipefail
pkgs=(cmake ninja-build g++ ccache lld pkg-config qt6-base-dev qt6-serialport-dev libqt6sql6-sqlite
      libgtest-dev libgmock-dev libbenchmark-dev fonts-ipafont-gothic fonts-liberation2
      poppler-utils sqlite3 libsqlite3-dev qt6-translations-l10n faketime)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
