#!/usr/bin/env bash
# The per-user installation (scripts/install) of this build under a temporary home whose path holds
# a blank: installed, handler of chronar:// links, upgraded in place, removed with the data kept.
# Usage: check_user_install.sh <source dir> <build dir>
set -euo pipefail
source=$1
build=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/chronar-user.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "check_user_install: $*" >&2; exit 1; }

export HOME="$work/home of a user"
unset XDG_DATA_HOME XDG_CONFIG_HOME CHRONAR_INSTALL_HOME
mkdir -p "$HOME/.local/share/cz.chronar.app"
echo data > "$HOME/.local/share/cz.chronar.app/localstore.sqlite3"
local_=$HOME/.local

for round in first again; do
  CHRONAR_INSTALL_BUILD=$build "$source/scripts/install" >/dev/null || fail "install ($round) failed"
  [ "$(readlink "$local_/lib/chronar/current")" = 2.2.0 ] || fail "current is not 2.2.0 ($round)"
  [ -x "$local_/lib/chronar/2.2.0/bin/chronar" ] || fail "no program in the versioned folder ($round)"
  [ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$local_/bin/chronar" --version)" = "Chronar 2.2.0" ] || fail "bin/chronar ($round)"
  leftovers=$(find "$local_/lib/chronar" -mindepth 1 -maxdepth 1 ! -name 2.2.0 ! -name current)
  [ -z "$leftovers" ] || fail "left behind: $leftovers"
done

entry=$local_/share/applications/cz.chronar.app.desktop
desktop-file-validate "$entry" || fail "the installed entry does not validate"
grep -qF "Exec=\"$local_/bin/chronar\" %u" "$entry" || fail "Exec does not name the installed program: $(grep ^Exec= "$entry")"
[ -e "$local_/share/icons/hicolor/256x256/apps/cz.chronar.app.png" ] || fail "no icon"
# The desktop's choice of handler (xdg-mime's own query can't read it back under a home with a blank).
grep -qx 'x-scheme-handler/chronar=cz.chronar.app.desktop' "$HOME/.config/mimeapps.list" ||
  fail "Chronar is not the chronar:// handler: $(cat "$HOME/.config/mimeapps.list" 2>&1)"

"$source/scripts/install" --uninstall >/dev/null
[ ! -e "$local_/lib/chronar" ] || fail "the program stayed"
[ ! -e "$local_/bin/chronar" ] && [ ! -L "$local_/bin/chronar" ] || fail "the link stayed"
[ ! -e "$entry" ] || fail "the desktop entry stayed"
[ "$(cat "$HOME/.local/share/cz.chronar.app/localstore.sqlite3")" = data ] || fail "the user's data went"
echo "check_user_install: installed, upgraded and removed"
