#!/usr/bin/env bash
# The test suite under the sanitizers: the whole suite with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the link and exchange tests (the reader thread and the reply
# latch) with ThreadSanitizer. Usage: scripts/sanitize.sh [address|thread|all]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test
mode=${1:-all}

run_address() {
  # The suite is what runs here; the benchmarks and the soak have runs of their own.
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCALVENTO_SANITIZE=address \
        -DCALVENTO_BENCH_AND_SOAK=OFF
  cmake --build build-asan -j"$(nproc)"
  # The Windows syntax checks run the MinGW compiler over the sources and nothing of ours: they
  # prove nothing more here than in the plain suite, and they are its slowest tests.
  ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir build-asan --output-on-failure -j"$(nproc)" -E '^windows_syntax'
}

run_thread() {
  cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCALVENTO_SANITIZE=thread
  cmake --build build-tsan -j"$(nproc)" --target tst_frames tst_port_unit tst_command_exchange tst_virtual_heater
  # Qt and glib are not instrumented: accesses made inside them are not checked (their locks
  # are invisible to TSan), ours all are. No suppressions are needed.
  TSAN_OPTIONS="ignore_noninstrumented_modules=1:halt_on_error=1:second_deadlock_stack=1" \
    ctest --test-dir build-tsan --output-on-failure -j"$(nproc)" \
      -R '^(tst_frames|tst_port_unit|tst_command_exchange|tst_virtual_heater)$'
}

case "$mode" in
  address) run_address ;;
  thread) run_thread ;;
  all) run_address; run_thread ;;
  *) echo "usage: $0 [address|thread|all]" >&2; exit 2 ;;
esac
