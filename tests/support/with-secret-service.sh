#!/usr/bin/env bash
# Runs one command (a keychain test) inside a private D-Bus session that has its own unlocked
# Secret Service: a gnome-keyring daemon whose keyrings live in a fresh temporary folder. The
# user's own session bus and keyrings are never touched. The daemon, its folder and the bus go
# away when the command ends, and the command's exit status is passed on.
#
# The keyring gets no screen for its password prompt: a test that locks it sees every prompt end
# unanswered at once, as one the user dismissed, never a window waiting on somebody's desktop.
set -euo pipefail
unset DISPLAY WAYLAND_DISPLAY

if [ "${1:-}" != "--inside-private-bus" ]; then
    exec dbus-run-session -- "$0" --inside-private-bus "$@"
fi
shift

keyring_home=$(mktemp -d)
daemon_pid=
stop_daemon() {
    if [ -n "$daemon_pid" ]; then
        kill "$daemon_pid" 2>/dev/null || true
        wait "$daemon_pid" 2>/dev/null || true
    fi
    rm -rf "$keyring_home"
}
trap stop_daemon EXIT

mkdir -m 700 "$keyring_home/data" "$keyring_home/runtime"
# --unlock reads the keyring password from standard input and creates the default "login"
# keyring unlocked, so no prompt ever appears.
keyring_password=yarvo-test-keyring
printf '%s' "$keyring_password" |
    XDG_DATA_HOME="$keyring_home/data" XDG_RUNTIME_DIR="$keyring_home/runtime" \
    gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
daemon_pid=$!

secret_service_is_up() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'
}
for _ in $(seq 100); do
    secret_service_is_up && break
    kill -0 "$daemon_pid" 2>/dev/null || break
    sleep 0.1
done
if ! secret_service_is_up; then
    echo "with-secret-service.sh: gnome-keyring-daemon did not provide a Secret Service" >&2
    exit 1
fi

status=0
# Tests that play a keyring which keeps its answers back stop and continue this daemon.
# Tests that unlock the keyring as the user would at its prompt give its password.
YARVO_TEST_KEYRING_PID=$daemon_pid YARVO_TEST_KEYRING_PASSWORD=$keyring_password "$@" || status=$?
exit "$status"
