#!/bin/sh
# Runs a command on a private D-Bus session bus with an unlocked gnome-keyring serving the Secret
# Service, then stops the keyring daemon and removes its files. Works headless and as root.
# Usage: keyring_session.sh <command> [arguments...]
set -u

if [ -z "${CHRONAR_KEYRING_SESSION:-}" ]; then
    CHRONAR_KEYRING_SESSION=1 exec dbus-run-session -- "$0" "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/chronar-keyring.XXXXXX") || exit 1
mkdir -p "$work/runtime" "$work/data" "$work/home"
chmod 700 "$work" "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/data" HOME="$work/home"

printf 'chronar-test' | gnome-keyring-daemon --foreground --unlock --components=secrets >"$work/keyring.log" 2>&1 &
daemon=$!

# The command must not start before the Secret Service is on the bus.
tries=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ]; then
        echo "keyring_session: the Secret Service did not start" >&2
        cat "$work/keyring.log" >&2
        break
    fi
    sleep 0.05
done

"$@"
status=$?

kill "$daemon" 2>/dev/null
wait "$daemon" 2>/dev/null
rm -rf "$work"
exit "$status"
