#!/usr/bin/env bash
# Runs bench_metadata and the same work with @polkadot/types (decoding the
# pinned runtime metadata and writing the AI-predictions pallet's 72 call and
# storage texts), and prints the ratio (target: 10x).
# Usage: bench/compare_metadata.sh [build-dir]
# @polkadot/types comes from tools/devnode/node_modules (npm ci there).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bench="$build/bench/bench_metadata"

if [ ! -x "$bench" ]; then
  echo "bench_metadata not found at $bench: build the tree first (scripts/build)." >&2
  exit 1
fi
if [ ! -d "$root/tools/devnode/node_modules/@polkadot/types" ]; then
  echo "@polkadot/types is missing from tools/devnode/node_modules: run npm ci there first." >&2
  exit 1
fi
if ! command -v node >/dev/null; then
  echo "node is not installed." >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
NUV_BENCH_METADATA_DUMP="$work" "$bench" --benchmark_out="$work/bench.json" --benchmark_out_format=json
echo
node "$root/bench/compare_metadata.mjs" "$work" "$work/bench.json"
