#!/usr/bin/env bash
# Installs the Debian packages that building and running the tool need; with --test also what
# the tests, the package checks, fuzzing and the sanitizers need. Does nothing when all are
# present. Usage: scripts/setup.sh [--test]
set -euo pipefail

packages=(cmake g++ pkg-config qt6-base-dev qt6-serialport-dev qt6-translations-l10n
          qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools fonts-liberation
          libmicrohttpd-dev qt6-websockets-dev libmosquitto-dev ccache)
case "${1:-}" in
  "") ;;
  --test)
    packages+=(xvfb xauth clang libclang-rt-14-dev clang-format
               dpkg-dev file desktop-file-utils appstream man-db fonts-dejavu-core
               mosquitto mosquitto-clients chromium systemd lintian g++-mingw-w64-x86-64-posix)
    ;;
  *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
else
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
