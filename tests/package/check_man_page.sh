#!/usr/bin/env bash
# A manual page renders without a warning, names the version its program prints, and tells of
# every option the program's --help lists. Usage: check_man_page.sh <page> <program>
set -euo pipefail
page=$1
program=$2

warnings=$(groff -k -man -Tutf8 -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
  echo "groff warns about $page:"
  echo "$warnings"
  exit 1
fi

rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>&1)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES; do
  if ! grep -q "^$section\$" <<<"$rendered"; then
    echo "man -l $page shows no section $section"
    exit 1
  fi
done

version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --version)
if ! grep -q "^\.TH .*\"Calvento ${version##* }\"" "$page"; then
  echo "the title line of $page does not name $version:"
  grep '^\.TH' "$page"
  exit 1
fi

help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --help)
options=$(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u)
if [ -z "$options" ]; then
  echo "$program --help lists no options"
  exit 1
fi
missing=0
for option in $options; do
  if ! grep -qF -- "$option" <<<"$rendered"; then
    echo "the manual page does not mention $option"
    missing=1
  fi
done
exit "$missing"
