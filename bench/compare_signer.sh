#!/usr/bin/env bash
# Runs bench_signer and the same stake signing with polkadot.js, and prints
# the ratio. Usage: bench/compare_signer.sh [build-dir]
# polkadot.js is taken from tools/devnode/node_modules, or from the folder in
# NUV_POLKADOT_NODE_MODULES.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
modules=${NUV_POLKADOT_NODE_MODULES:-$root/tools/devnode/node_modules}
bench="$build/bench/bench_signer"

. "$root/bench/compare_common.sh"
compare_require "$bench" "$modules" @polkadot/types

json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$bench" --benchmark_out="$json" --benchmark_out_format=json --benchmark_min_time=2
echo
node "$root/bench/compare_signer.mjs" "$modules" "$json" "$root/tools/devnode"
