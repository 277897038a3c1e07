# Sourced by the compare_*.sh scripts, after `set -euo pipefail`:
#   compare_setup <benchmark program> <polkadot.js package> [build-dir]
# sets root (the source tree), build (default <root>/build), bench (the
# benchmark program in it) and modules (NUV_POLKADOT_NODE_MODULES, or
# tools/devnode/node_modules), and checks that the program, the package it is
# compared with and Node.js are all there.
compare_setup() {
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  build=${3:-$root/build}
  bench="$build/bench/$1"
  modules=${NUV_POLKADOT_NODE_MODULES:-$root/tools/devnode/node_modules}
  local package=$2
  if [ ! -x "$bench" ]; then
    echo "$1 not found at $bench: build the tree first (scripts/build)." >&2
    exit 1
  fi
  if [ ! -d "$modules/$package" ]; then
    echo "$package is missing from $modules: install tools/devnode's packages first (npm ci there)." >&2
    exit 1
  fi
  if ! command -v node >/dev/null; then
    echo "node is not installed." >&2
    exit 1
  fi
}
