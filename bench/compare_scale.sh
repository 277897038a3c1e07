#!/usr/bin/env bash
# Runs bench_scale and the same decoding and encoding with @polkadot/types over
# the local test node's metadata, and prints the ratios (target: 30x).
# Usage: bench/compare_scale.sh [build-dir]
# @polkadot/types comes from tools/devnode/node_modules (npm ci there).
set -euo pipefail
. "$(dirname "$0")/compare_common.sh"
compare_setup bench_scale @polkadot/types "${1:-}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
NUV_BENCH_SCALE_DUMP="$work" "$bench" --benchmark_out="$work/bench.json" --benchmark_out_format=json
echo
node "$root/bench/compare_scale.mjs" "$work" "$work/bench.json"
