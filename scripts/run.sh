#!/usr/bin/env bash
# Builds the tool and starts it linked to a virtual heater. The tool gets a private settings
# folder, so the remembered port of your own account stays untouched. Closing the window
# ends the virtual heater too.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

config=$(mktemp -d)
heater_pid=
cleanup() {
  [ -n "$heater_pid" ] && kill "$heater_pid" 2>/dev/null && wait "$heater_pid" 2>/dev/null
  rm -rf "$config"
}
# Outside a desktop session Qt wants a private runtime folder; give it one quietly.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$config/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
fi
trap cleanup EXIT

# The virtual heater registers itself as COM1 in the private settings file and prints its
# device on its first line.
coproc HEATER { exec build/bin/virtual-heater --register COM1 --settings "$config/Calvento.conf"; }
heater_pid=$HEATER_PID
read -r device <&"${HEATER[0]}"
echo "Virtual heater on $device, registered as COM1 in $config/Calvento.conf"

if [ ! -x build/bin/calvento ]; then
  echo "The tool's window is not built yet; the virtual heater runs until Ctrl-C."
  wait "$heater_pid"
  exit 0
fi
XDG_CONFIG_HOME="$config" build/bin/calvento "$@"
