#!/usr/bin/env bash
# Checks the serve unit with systemd's own verifier, the program it starts being the one just
# built. Usage: check_unit.sh SYSTEMD_ANALYZE UNIT CALVENTO_CLI
set -euo pipefail
analyze=$1 unit=$2 cli=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed "s#/usr/bin/calvento-cli#$cli#" "$unit" > "$work/$(basename "$unit")"
# --man=no: the Documentation= page exists only once the package is installed, and this test
# must pass on a machine that never installed it.
output=$("$analyze" verify --man=no "$work/$(basename "$unit")" 2>&1) || {
  echo "$output" >&2
  exit 1
}
# verify prints its doubts without failing; any line about the unit is a fault.
if grep -F "$(basename "$unit")" <<<"$output" >&2; then
  exit 1
fi
grep -q '^ExecStart=.* serve ' "$unit"
echo "ok: $(basename "$unit")"
