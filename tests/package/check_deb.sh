#!/usr/bin/env bash
# Makes the Debian package from this build with CPack and checks what dpkg-deb says of it: the
# version, the dependencies dpkg-shlibdeps found plus the fonts, and every file a desktop needs.
# The installed tree must pass AppStream's own check of metainfo, desktop entry and icons, and
# the metainfo's newest release must be this version. lintian must find no error and no
# warning.
# Usage: check_deb.sh <CPackConfig.cmake> <output folder> <version>
set -euo pipefail
config=$1
out=$2
version=$3

rm -rf "$out"
mkdir -p "$out"
cpack -G DEB --config "$config" -B "$out" >"$out/cpack.log" 2>&1 || {
  cat "$out/cpack.log"
  exit 1
}
deb=$(find "$out" -maxdepth 1 -name 'calvento_*.deb')
[ -n "$deb" ] || { echo "cpack made no calvento_*.deb in $out"; exit 1; }

failed=0
fail() { echo "$deb: $*"; failed=1; }

info=$(dpkg-deb --info "$deb")
echo "$info"
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "version is not $version"
depends=$(dpkg-deb --field "$deb" Depends)
for package in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 libmicrohttpd12 \
               libmosquitto1 fonts-liberation; do
  grep -qE "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done

contents=$(dpkg-deb --contents "$deb" | awk '{ print $NF }')
expected=(./usr/bin/calvento
          ./usr/bin/calvento-cli
          ./usr/share/applications/org.calvento.Calvento.desktop
          ./usr/share/metainfo/org.calvento.Calvento.metainfo.xml
          ./usr/share/man/man1/calvento.1.gz
          ./usr/share/man/man1/calvento-cli.1.gz
          ./usr/lib/systemd/user/calvento-serve.service
          ./usr/share/doc/calvento/copyright
          ./usr/share/doc/calvento/changelog.gz
          ./usr/share/doc/calvento/window.md
          ./usr/share/doc/calvento/cli.md
          ./usr/share/doc/calvento/remote.md
          ./usr/share/bash-completion/completions/calvento-cli)
for size in 16 22 24 32 48 64 72 96 128 256 512; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/calvento.png")
done
for path in "${expected[@]}"; do
  grep -qxF -- "$path" <<<"$contents" || fail "does not install $path"
done

tree="$out/tree"
dpkg-deb --extract "$deb" "$tree"
appstreamcli validate-tree --no-net "$tree" || fail "the installed tree fails appstreamcli validate-tree"
newest=$(grep -o -m1 '<release version="[^"]*"' "$tree/usr/share/metainfo/org.calvento.Calvento.metainfo.xml")
[ "$newest" = "<release version=\"$version\"" ] || fail "the metainfo's newest release is not $version: $newest"

# Debian's own package checker: neither an error nor a warning. Without it the check would
# pass unseen, so its absence is a failure.
if ! command -v lintian >/dev/null; then
  fail "lintian is not installed (scripts/setup.sh --test installs it)"
fi
lintian_output=$(lintian --tag-display-limit 0 "$deb" 2>&1) || true
echo "$lintian_output"
if grep -qE '^[EW]: ' <<<"$lintian_output"; then
  fail "lintian reports errors or warnings"
fi
exit "$failed"
