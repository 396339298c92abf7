#!/usr/bin/env bash
# The Windows syntax check: reads every source of the Windows build with the MinGW
# cross-compiler (-fsyntax-only) against Qt's headers, with our warnings as errors, and checks
# that every .cpp under src/ is either in the Windows build or left out of it by
# CMake. CMake writes the lists into the build tree (cmake/windows_check.cmake).
#
# Usage: scripts/windows-check.sh BUILD/windows-check [FILE...]
#   With FILEs, checks only those (with the window's include folders) and skips the cache.
#   A file that passed is not read again until it or a header it includes changes, or the
#   flags do; CALVENTO_WINDOWS_CHECK_FULL=1 reads every file again. CALVENTO_CHECK_JOBS sets
#   how many compilers run at once (2).
set -euo pipefail

if [ $# -ge 3 ] && [ "$1" = --one ]; then
  mode=one
  shift
else
  mode=all
fi
check_dir=$(cd "${1:?usage: $0 BUILD/windows-check [FILE...]}" && pwd)
shift
# shellcheck source=/dev/null
. "$check_dir/config.sh"

if ! command -v "$compiler" > /dev/null; then
  echo "windows-check: $compiler is missing; scripts/setup.sh --test installs it" \
       "(g++-mingw-w64-x86-64-posix)" >&2
  exit 1
fi

# The compiler's arguments for one target: folders of this project and of the build are ours
# (warnings are errors there), the rest are Qt's and read as system headers. Qt's platform
# folder is taken in its Windows MinGW form.
flags_for() {
  local target=$1 folder
  local -a flags=(-std=c++20 -fsyntax-only $warning_flags
                  -DUNICODE -D_UNICODE -DWIN32 -DWIN64 -DMINGW_HAS_SECURE_API=1)
  while IFS= read -r folder; do
    [ -n "$folder" ] || continue
    case "$folder" in
      # The host's own headers (glibc) are not Windows headers; MinGW brings its own.
      /usr/include | /usr/local/include) continue ;;
      */mkspecs/*) folder="${folder%/*}/win32-g++" ;;
    esac
    case "$folder" in
      "$source_dir"/* | "$binary_dir"/*) flags+=(-I "$folder") ;;
      *) flags+=(-isystem "$folder") ;;
    esac
  done < "$check_dir/$target.includes"
  printf '%s\n' "${flags[@]}"
}

# Checks one file; passes silently when the last pass still holds.
check_one() {
  local target=$1 path=$2 cache=${3:-yes}
  local -a flags
  mapfile -t flags < <(flags_for "$target")
  local key stamp deps signature
  key=$(printf '%s' "$target:$path" | sha1sum | cut -c1-16)
  stamp="$check_dir/stamps/$key.ok"
  deps="$check_dir/stamps/$key.d"
  signature=$(printf '%s\n' "$compiler" "$path" "${flags[@]}" | sha1sum | cut -c1-40)
  if [ "$cache" = yes ] && [ -z "${CALVENTO_WINDOWS_CHECK_FULL:-}" ] && [ -f "$stamp" ] &&
     [ -f "$deps" ] && [ "$(cat "$stamp")" = "$signature" ]; then
    local -a inputs
    mapfile -t inputs < <(sed -e 's/^[^:]*://' -e 's/\\$//' "$deps" | tr -s ' ' '\n' | sed '/^$/d')
    # find fails on a missing input, and prints one that is newer than the stamp.
    if newer=$(find "${inputs[@]}" -newer "$stamp" -print -quit 2> /dev/null) &&
       [ -z "$newer" ]; then
      echo "unchanged $path"
      return 0
    fi
  fi
  mkdir -p "$check_dir/stamps"
  rm -f "$stamp"
  if LC_ALL=C "$compiler" "${flags[@]}" -MD -MF "$deps" "$path"; then
    echo "$signature" > "$stamp"
    echo "checked $path"
    return 0
  fi
  echo "FAILED $path" >&2
  return 1
}

if [ "$mode" = one ]; then
  check_one "$@"
  exit
fi

if [ $# -gt 0 ]; then
  failed=0
  for file in "$@"; do
    check_one heater_window "$(realpath "$file")" no || failed=1
  done
  exit $failed
fi

# Every .cpp under the checked folders is in the Windows build or left out on purpose.
listed=$( (cut -f2 "$check_dir/sources.txt"; cut -f1 "$check_dir/left-out.txt") | sort -u)
unlisted=$(cd "$source_dir" && find $checked_folders -name '*.cpp' -printf "$source_dir/%p\n" |
           sort | comm -23 - <(echo "$listed"))
if [ -n "$unlisted" ]; then
  echo "windows-check: neither in the Windows build nor left out of it by CMake:" >&2
  echo "$unlisted" >&2
  exit 1
fi

count=$(wc -l < "$check_dir/sources.txt")
log="$check_dir/last-run.log"
status=0
tr '\t' '\n' < "$check_dir/sources.txt" |
  xargs -d '\n' -n 2 -P "${CALVENTO_CHECK_JOBS:-2}" "$0" --one "$check_dir" > "$log" || status=$?
unchanged=$(grep -c '^unchanged ' "$log" || true)
if [ $status -ne 0 ]; then
  echo "windows-check: the Windows syntax check failed (the compiler's words are above)" >&2
  exit 1
fi
echo "windows-check: $count Windows sources pass ($unchanged unchanged since their last pass);" \
     "$(wc -l < "$check_dir/left-out.txt") left out:"
cut -f2 "$check_dir/left-out.txt" | sort | uniq -c
