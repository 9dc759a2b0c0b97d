#!/usr/bin/env bash
# desktop-entry-exec.sh GENERATOR TEMPLATE
# The desktop file that ./dev writes starts the console with the sign-in callback as its one
# argument, whatever the checkout path holds: GLib's gio reads and runs it as the desktop does.
set -euo pipefail
generator=$1
template=$2
command -v gio >/dev/null || { echo "SKIP: gio (libglib2.0-bin) is not installed"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
callback='yarvo-mac://auth?ticket=t%20k&state=1'
failures=0

check_path() {
    local folder=$1
    local dir="$work/$folder"
    mkdir -p "$dir"
    # Stands in for the console: writes how it was called.
    cat > "$dir/yarvo-console" <<'PROGRAM'
#!/bin/sh
{ printf '%s\n' "$0"; for argument in "$@"; do printf '[%s]\n' "$argument"; done; } > "$RECORD"
PROGRAM
    chmod +x "$dir/yarvo-console"
    "$generator" "$template" "$dir/yarvo-console" > "$work/yarvo-console.desktop"
    rm -f "$work/record"
    RECORD="$work/record" gio launch "$work/yarvo-console.desktop" "$callback" 2>/dev/null || true
    for _ in $(seq 100); do [ -s "$work/record" ] && break; sleep 0.1; done
    local expected actual
    expected=$(printf '%s\n[%s]' "$dir/yarvo-console" "$callback")
    actual=$(cat "$work/record" 2>/dev/null || echo "(the program did not start)")
    if [ "$actual" != "$expected" ]; then
        echo "FAIL: folder <$folder>"
        echo "  Exec line: $(grep '^Exec=' "$work/yarvo-console.desktop")"
        echo "  expected: $expected"
        echo "  actual:   $actual"
        failures=$((failures + 1))
    else
        echo "PASS: folder <$folder>"
    fi
}

check_path 'plain'
check_path 'checkout with spaces'
check_path 'quote"dollar$backtick`backslash\'
check_path "ampersand&pipe|semicolon;apostrophe'hash#star*question?"
check_path $'tab\tin the name'

# A literal percent sign is written "%%", as freedesktop.org's desktop entry format says. GLib
# refuses to load any entry whose program path holds one (it looks for the program before it
# expands "%%"), so this case is checked on the written line.
exec_line=$("$generator" "$template" '/opt/100% yarvo/yarvo-console' | grep '^Exec=')
if [ "$exec_line" = 'Exec="/opt/100%% yarvo/yarvo-console" %u' ]; then
    echo "PASS: percent sign doubled"
else
    echo "FAIL: percent sign: $exec_line"
    failures=$((failures + 1))
fi
exit $((failures > 0))
