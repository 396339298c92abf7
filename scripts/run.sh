#!/usr/bin/env bash
# Builds the tool and the virtual heater, nothing else (no tests, benchmarks or soak), and
# starts the tool linked to the virtual heater. The tool gets a private settings folder, so the
# remembered port of your own account stays untouched. Closing the window ends the virtual
# heater too. Arguments go to the tool: scripts/run.sh --help
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target calvento virtual-heater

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

XDG_CONFIG_HOME="$config" build/bin/calvento "$@"
