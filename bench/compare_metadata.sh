#!/usr/bin/env bash
# Runs bench_metadata and the same work with @polkadot/types (decoding the
# pinned runtime metadata and writing the AI-predictions pallet's 72 call and
# storage texts), and prints the ratio (target: 10x).
# Usage: bench/compare_metadata.sh [build-dir]
# @polkadot/types comes from tools/devnode/node_modules (npm ci there).
set -euo pipefail
. "$(dirname "$0")/compare_common.sh"
compare_setup bench_metadata @polkadot/types "${1:-}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
NUV_BENCH_METADATA_DUMP="$work" "$bench" --benchmark_out="$work/bench.json" --benchmark_out_format=json
echo
node "$root/bench/compare_metadata.mjs" "$work" "$work/bench.json"
