#!/usr/bin/env bash
# Checks the serve unit with systemd's own verifier, the program it starts being the one just
# built and the manual page its Documentation= names being the one in the source tree (the
# verifier asks man for it). Usage: check_unit.sh SYSTEMD_ANALYZE UNIT CALVENTO_CLI MAN_PAGE
set -euo pipefail
analyze=$1 unit=$2 cli=$3 page=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed "s#/usr/bin/calvento-cli#$cli#" "$unit" > "$work/$(basename "$unit")"
mkdir -p "$work/man/man1"
cp "$page" "$work/man/man1/"
output=$(MANPATH="$work/man" "$analyze" verify "$work/$(basename "$unit")" 2>&1) || {
  echo "$output" >&2
  exit 1
}
# verify prints its doubts without failing; any line about the unit is a fault.
if grep -F "$(basename "$unit")" <<<"$output" >&2; then
  exit 1
fi
grep -q '^ExecStart=.* serve ' "$unit"
echo "ok: $(basename "$unit")"
