#!/usr/bin/env bash
# The Debian package on a clean bookworm system: a fresh root made with mmdebstrap, where apt
# installs the package with the dependencies it names, the program answers --version, and the
# desktop entry it installed validates.
# Usage: check_deb_root.sh <build dir>
set -euo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/chronar-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "check_deb_root: $*" >&2; exit 1; }
command -v mmdebstrap >/dev/null || fail "mmdebstrap is missing (scripts/install-deps installs it)"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
deb=$(ls "$work"/package/chronar_*.deb)
name=$(basename "$deb")
mkdir "$work/out"
mmdebstrap --quiet --variant=apt --mode=root \
  --customize-hook="copy-in $deb /tmp" \
  --customize-hook="chroot \"\$1\" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q /tmp/$name >/dev/null" \
  --customize-hook="chroot \"\$1\" chronar --version > $work/out/version" \
  --customize-hook="copy-out /usr/share/applications/cz.chronar.app.desktop $work/out" \
  bookworm /dev/null 2>"$work/log" || fail "the package did not install on a clean root: $(tail -20 "$work/log")"
[ "$(cat "$work/out/version")" = "Chronar 2.2.0" ] || fail "the installed program says '$(cat "$work/out/version")'"
desktop-file-validate "$work/out/cz.chronar.app.desktop" || fail "the installed desktop entry does not validate"
echo "check_deb_root: installed on a clean bookworm root, $(cat "$work/out/version")"
