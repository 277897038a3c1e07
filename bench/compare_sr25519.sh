#!/usr/bin/env bash
# Runs bench_crypto and the same sr25519 work with polkadot.js, and prints the
# ratios. Usage: bench/compare_sr25519.sh [build-dir]
# polkadot.js is taken from tools/devnode/node_modules, or from the folder in
# NUV_POLKADOT_NODE_MODULES.
set -euo pipefail
. "$(dirname "$0")/compare_common.sh"
compare_setup bench_crypto @polkadot/util-crypto "${1:-}"

json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$bench" --benchmark_out="$json" --benchmark_out_format=json
echo
node "$root/bench/compare_sr25519.mjs" "$modules" "$json"
