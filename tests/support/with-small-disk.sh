#!/usr/bin/env bash
# Runs one command (a test of the research library's writes) where a full disk and a folder that
# may not be written to are real conditions: in a user and mount namespace of its own, with a
# tmpfs of 64 KiB at $YARVO_SMALL_DISK, and without the power to write past file permissions
# (CAP_DAC_OVERRIDE) that root otherwise has. The machine's own mounts are never touched: the
# tmpfs exists in the namespace alone and goes with it. Where the system allows no such namespace,
# the command runs as it is and skips what needs one. The command's exit status is passed on.
set -euo pipefail

if [ "${1:-}" = "--inside-namespace" ]; then
    shift
    disk=$(mktemp -d)
    status=0
    if mount -t tmpfs -o size=64k,mode=0700 yarvo-small-disk "$disk"; then
        YARVO_SMALL_DISK=$disk setpriv --inh-caps=-dac_override,-dac_read_search \
            --bounding-set=-dac_override,-dac_read_search -- "$@" || status=$?
        umount "$disk"
    else
        "$@" || status=$?
    fi
    rmdir "$disk"
    exit "$status"
fi

if unshare --user --map-root-user --mount true 2>/dev/null; then
    exec unshare --user --map-root-user --mount -- "$0" --inside-namespace "$@"
fi
exec "$@"
