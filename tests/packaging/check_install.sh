#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what an installation holds, then builds the
# Debian package and checks its metadata and contents.
# Usage: check_install.sh <build dir>
set -euo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/chronar-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "check_install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
p=$work/prefix
for f in bin/chronar share/applications/cz.chronar.app.desktop share/metainfo/cz.chronar.app.metainfo.xml \
         share/icons/hicolor/scalable/apps/cz.chronar.app.svg; do
  [ -e "$p/$f" ] || fail "missing $f"
done
for n in 16 24 32 48 64 128 256 512; do
  f=$p/share/icons/hicolor/${n}x${n}/apps/cz.chronar.app.png
  [ -e "$f" ] || fail "missing the ${n}px icon"
  file "$f" | grep -q "$n x $n" || fail "the ${n}px icon is $(file -b "$f")"
done
desktop-file-validate "$p/share/applications/cz.chronar.app.desktop" || fail "the desktop entry does not validate"
grep -qx 'Exec=chronar %u' "$p/share/applications/cz.chronar.app.desktop" || fail "Exec is not 'chronar %u'"
grep -qx 'MimeType=x-scheme-handler/chronar;' "$p/share/applications/cz.chronar.app.desktop" || fail "no scheme handler"
appstreamcli validate --no-net --pedantic "$p/share/metainfo/cz.chronar.app.metainfo.xml" >/dev/null ||
  appstreamcli validate --no-net "$p/share/metainfo/cz.chronar.app.metainfo.xml" || fail "the metainfo does not validate"
version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$p/bin/chronar" --version)
[ "$version" = "Chronar 2.2.0" ] || fail "the installed program says '$version'"

# The Debian package, with its dependencies computed from the program's libraries.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
deb=$(ls "$work"/package/chronar_*.deb)
info=$(dpkg-deb --info "$deb")
grep -q '^ Package: chronar$' <<<"$info" || fail "package name: $info"
grep -q '^ Version: 2.2.0$' <<<"$info" || fail "package version: $info"
grep -q '^ Depends: .*libqt6widgets6' <<<"$info" || fail "no computed dependency on Qt Widgets: $info"
contents=$(dpkg-deb --contents "$deb")
for f in ./usr/bin/chronar ./usr/share/applications/cz.chronar.app.desktop \
         ./usr/share/icons/hicolor/256x256/apps/cz.chronar.app.png ./usr/share/metainfo/cz.chronar.app.metainfo.xml; do
  grep -q " $f\$" <<<"$contents" || fail "the package lacks $f"
done
echo "check_install: installation and package are complete"
