#!/usr/bin/env bash
# Builds the tool and its benchmarks, runs them and prints one table: figure | value | target.
# Benchmarks report figures; a missed target is marked in the table and the script still
# exits 0. It fails only when the build fails or a benchmark cannot run at all.
# Usage: scripts/bench.sh [seconds]   (default 60: the window's polling and serve's event stream;
# BUILD_DIR overrides build/)
set -euo pipefail
cd "$(dirname "$0")/.."
polling_seconds=${1:-60}
build=${BUILD_DIR:-build}

scripts/setup.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target calvento calvento-cli bench_link bench_window \
  bench_startup bench_cli bench_serve bench_serve_hostile

export QT_QPA_PLATFORM=offscreen
export LC_ALL=C.UTF-8
# Qt wants a private runtime folder; without one it warns into the middle of the table.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo
echo "Machine: $(nproc) cores${cpu:+, $cpu}; load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Date: $(date -u '+%Y-%m-%d %H:%M:%S UTC'); build: $build (RelWithDebInfo)"
echo
rule="|$(printf '%.0s-' {1..66})|$(printf '%.0s-' {1..18})|$(printf '%.0s-' {1..28})|"
printf '| %-64s | %-16s | %-26s |\n' figure value target
echo "$rule"

failed=()
run() {
  if ! "$build/bin/$1" "${@:2}"; then
    failed+=("$1")
  fi
}
run bench_link
run bench_window "$polling_seconds"
run bench_startup
run bench_cli
run bench_serve "$polling_seconds"
run bench_serve_hostile
echo "$rule"

if [ ${#failed[@]} -gt 0 ]; then
  echo "Did not run to the end: ${failed[*]}" >&2
  exit 1
fi
