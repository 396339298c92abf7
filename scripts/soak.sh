#!/usr/bin/env bash
# Runs the soak: the tool, offscreen, against a virtual heater that misbehaves at random for the
# given number of seconds (default 60), then checks that nothing crashed, that no frame outside
# the command set went out, that the link came back and that memory stayed flat.
# Usage: scripts/soak.sh [seconds]        an hour: scripts/soak.sh 3600
# BUILD_DIR chooses the build folder (default build); SOAK_SEED repeats a run's faults;
# CALVENTO_SANITIZE=address or thread builds the soak with that sanitizer (use its own
# BUILD_DIR). Exits with the soak's status: 0 when every check passed.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [seconds]" >&2
  exit 2
fi
build=${BUILD_DIR:-build}

scripts/setup.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      ${CALVENTO_SANITIZE:+-DCALVENTO_SANITIZE="$CALVENTO_SANITIZE"} >/dev/null
cmake --build "$build" -j"$(nproc)" --target soak

args=(--seconds "$seconds")
if [ -n "${SOAK_SEED:-}" ]; then
  args+=(--seed "$SOAK_SEED")
fi
# A hang inside the tool is caught by the soak's own watchdog; this is the last resort.
limit=$((seconds + 300))
status=0
QT_QPA_PLATFORM=offscreen timeout --kill-after=10 "$limit" "$build"/bin/soak "${args[@]}" || status=$?
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "soak: still running after ${limit} s; stopped" >&2
fi
exit "$status"
