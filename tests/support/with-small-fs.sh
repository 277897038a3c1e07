#!/usr/bin/env bash
# Runs a command with NUV_TEST_SMALL_FS naming the root of a tiny file system
# of its own (a 256 KiB tmpfs in a private user and mount namespace), so a
# test can fill it up without touching any real disk. Where the system allows
# no such namespace, the command runs without the variable (and skips).
set -euo pipefail
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if unshare --user --map-root-user --mount true 2>/dev/null; then
  unshare --user --map-root-user --mount sh -c '
    mount -t tmpfs -o size=256k tmpfs "$0" && NUV_TEST_SMALL_FS="$0" exec "$@"' "$tmp" "$@"
else
  echo "with-small-fs: no private mount namespace here; the test skips" >&2
  "$@"
fi
