#!/usr/bin/env bash
# Checks that every C++ file follows the committed .clang-format; with --fix, formats them.
# Usage: scripts/format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
case "${1:-}" in
  "")
    if ! clang-format --dry-run -Werror "${files[@]}"; then
      echo "Not formatted; scripts/format.sh --fix formats them." >&2
      exit 1
    fi
    echo "clang-format: ${#files[@]} files formatted."
    ;;
  --fix) clang-format -i "${files[@]}" ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac
