#!/usr/bin/env bash
# Times bench_metadata beside the same work with @polkadot/types (decoding the
# pinned runtime metadata and writing the AI-predictions pallet's 72 call and
# storage texts), the sides alternating over several rounds
# (NUV_COMPARE_ROUNDS, default 5; NUV_COMPARE_SECONDS per operation and round,
# default 1), and prints min and median of each side and of the speed-ups
# (target: 10x). Usage: bench/compare_metadata.sh [build-dir]
# @polkadot/types comes from tools/devnode/node_modules (npm ci there).
set -euo pipefail
. "$(dirname "$0")/compare_common.sh"
compare_setup bench_metadata @polkadot/types "${1:-}"
node "$root/bench/compare_metadata.mjs" "$bench"
