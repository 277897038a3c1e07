#!/usr/bin/env bash
# Times bench_scale beside the same decoding and encoding with @polkadot/types
# over the local test node's metadata, the sides alternating over several
# rounds (NUV_COMPARE_ROUNDS, default 5; NUV_COMPARE_SECONDS per operation and
# round, default 1), and prints min and median of each side and of the
# speed-ups (target: 30x). Usage: bench/compare_scale.sh [build-dir]
# @polkadot/types comes from tools/devnode/node_modules (npm ci there).
set -euo pipefail
. "$(dirname "$0")/compare_common.sh"
compare_setup bench_scale @polkadot/types "${1:-}"
node "$root/bench/compare_scale.mjs" "$bench"
