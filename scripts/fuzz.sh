#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for the given number
# of seconds (default 60). Usage: scripts/fuzz.sh [seconds]
#
# Each target starts from a copy of its seed corpus in build-fuzz/corpus/<target>, which keeps
# what earlier runs found; the committed seeds in fuzz/corpus/ are only read. A failing input
# is saved as build-fuzz/artifacts/<target>/crash-*; replay it with
#   build-fuzz/bin/<target> build-fuzz/artifacts/<target>/crash-...
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [seconds]" >&2
  exit 2
fi

scripts/setup.sh --test
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DCALVENTO_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
targets=(fuzz_parse_reply fuzz_candidates)
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}"

failed=()
for target in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$target
  artifacts=build-fuzz/artifacts/$target
  log=build-fuzz/$target.log
  mkdir -p "$corpus" "$artifacts"
  cp -R fuzz/corpus/"$target"/. "$corpus"/

  echo "== $target: ${seconds} s"
  status=0
  build-fuzz/bin/"$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$artifacts"/ "$corpus" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  echo "   executions: ${runs:-unknown}, corpus: $(find "$corpus" -type f | wc -l) inputs, log: $log"
  if [ "$status" -ne 0 ]; then
    echo "   FAILED (exit $status):"
    grep -E 'check failed|ERROR: |runtime error|Test unit written' "$log" | head -5 | sed 's/^/   /'
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "Failed: ${failed[*]}"
  exit 1
fi
echo "All fuzz targets ran ${seconds} s without a failure."
