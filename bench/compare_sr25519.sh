#!/usr/bin/env bash
# Runs bench_crypto and the same sr25519 work with polkadot.js, and prints the
# ratios. Usage: bench/compare_sr25519.sh [build-dir]
# polkadot.js is taken from tools/devnode/node_modules, or from the folder in
# NUV_POLKADOT_NODE_MODULES.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
modules=${NUV_POLKADOT_NODE_MODULES:-$root/tools/devnode/node_modules}
bench="$build/bench/bench_crypto"

. "$root/bench/compare_common.sh"
compare_require "$bench" "$modules" @polkadot/util-crypto

json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$bench" --benchmark_out="$json" --benchmark_out_format=json
echo
node "$root/bench/compare_sr25519.mjs" "$modules" "$json"
