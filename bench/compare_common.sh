# Sourced by the compare_*.sh scripts: checks that the benchmark program, the
# polkadot.js package it is compared with and Node.js are all there.
#   compare_require <benchmark program> <node_modules folder> <package>
compare_require() {
  local bench=$1 modules=$2 package=$3
  if [ ! -x "$bench" ]; then
    echo "$(basename "$bench") not found at $bench: build the tree first (scripts/build)." >&2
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
