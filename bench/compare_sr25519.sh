#!/usr/bin/env bash
# Times bench_crypto's sr25519 figures beside polkadot.js doing the same work,
# with the pure-JavaScript signer (@polkadot/util-crypto) and the WebAssembly
# one (@polkadot/wasm-crypto), the sides alternating over several rounds
# (NUV_COMPARE_ROUNDS, default 5; NUV_COMPARE_SECONDS per operation and round,
# default 1), and prints min and median of each side and of the speed-ups.
# Usage: bench/compare_sr25519.sh [build-dir]
# polkadot.js is taken from tools/devnode/node_modules, or from the folder in
# NUV_POLKADOT_NODE_MODULES.
set -euo pipefail
. "$(dirname "$0")/compare_common.sh"
compare_setup bench_crypto @polkadot/util-crypto "${1:-}"
if [ ! -d "$modules/@polkadot/wasm-crypto" ]; then
  echo "@polkadot/wasm-crypto is missing from $modules: install tools/devnode's packages first (npm ci there)." >&2
  exit 1
fi
node "$root/bench/compare_sr25519.mjs" "$modules" "$bench"
