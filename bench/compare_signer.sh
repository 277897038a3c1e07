#!/usr/bin/env bash
# Times bench_signer beside polkadot.js signing the same stake, the sides
# alternating over several rounds (NUV_COMPARE_ROUNDS, default 5;
# NUV_COMPARE_SECONDS per operation and round, default 1), and prints min and
# median of each side and of the speed-up. Usage: bench/compare_signer.sh [build-dir]
# polkadot.js is taken from tools/devnode/node_modules, or from the folder in
# NUV_POLKADOT_NODE_MODULES.
set -euo pipefail
. "$(dirname "$0")/compare_common.sh"
compare_setup bench_signer @polkadot/types "${1:-}"
node "$root/bench/compare_signer.mjs" "$modules" "$bench" "$root/tools/devnode"
