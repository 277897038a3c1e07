#!/usr/bin/env bash
# Keyboard only, in a real window: PIN set-up, import of the development
# account, a send of 1 NUVT, a stake of 1 NUVT in the AI Predictions
# workspace through its review dialog, and the unlock screen after a restart,
# typed with xdotool into nuv-wallet under Xvfb against the local test node. The wallet and the node run in a network
# namespace of their own, so the wallet's built-in endpoint (127.0.0.1:9944)
# is this test's node and no other; a throwaway profile and keyring session
# keep every real one untouched.
#
#   tests/e2e/keyboard_e2e.sh BUILD_DIR [SHOTS_DIR]
#
# Passes when the node holds the transfer and the stake (the development
# account's nonce is 2) and the restarted wallet unlocks with the PIN typed
# at once. SHOTS_DIR keeps a screenshot per step.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: keyboard_e2e.sh BUILD_DIR [SHOTS_DIR]}" && pwd)
shots=${2:-}

if [ -z "${NUV_KEYBOARD_E2E_INNER:-}" ]; then
  for tool in xdotool xmessage Xvfb dbus-run-session gnome-keyring-daemon unshare; do
    command -v "$tool" >/dev/null || { echo "keyboard e2e: $tool is missing (scripts/setup)" >&2; exit 1; }
  done
  # A network namespace of our own: as root directly, else as a user namespace.
  if [ "$(id -u)" -eq 0 ]; then ns=(unshare -n); else ns=(unshare -rn); fi
  export NUV_KEYBOARD_E2E_INNER=1
  if "${ns[@]}" true 2>/dev/null; then
    exec "${ns[@]}" "$0" "$@"
  fi
  # No namespaces on this machine (a restricted container): run in the shared
  # network only when nothing else holds the wallet's port.
  if (exec 3<>/dev/tcp/127.0.0.1/9944) 2>/dev/null; then
    echo "keyboard e2e: no network namespace here and port 9944 is taken" >&2
    exit 1
  fi
  export NUV_KEYBOARD_E2E_SHARED_NET=1
  exec "$0" "$@"
fi

[ -n "${NUV_KEYBOARD_E2E_SHARED_NET:-}" ] || ip link set lo up
tmp=$(mktemp -d)
log="$tmp/wallet.log"   # the running wallet's
pids=()
session=""       # dbus-run-session, and the command it runs
session_child=""
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  # The session's own end stops its bus and keyring (killing
  # dbus-run-session itself would leave them running).
  if [ -n "$session_child" ]; then kill "$session_child" 2>/dev/null || true; fi
  if [ -n "$session" ]; then wait "$session" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
  echo "keyboard e2e: FAILED: $*" >&2
  [ -f "$log" ] && { echo "--- wallet log (last 40 lines)" >&2; tail -40 "$log" >&2; }
  shot failed || true
  exit 1
}

# The build trusts exactly <build>/devnode-certs/ca.pem; make it when missing.
certs="$build/devnode-certs"
if [ ! -s "$certs/server.pem" ] || [ ! -s "$certs/server.key" ] || [ ! -s "$certs/ca.pem" ]; then
  "$root/tools/devnode/make-certs.sh" "$certs" >/dev/null
fi
node "$root/tools/devnode/devnode.mjs" --port 9944 --tls-cert "$certs/server.pem" --tls-key "$certs/server.key" \
  >"$tmp/node.log" 2>&1 &
pids+=($!)

rpc() {
  curl -s --max-time 20 --cacert "$certs/ca.pem" -H 'content-type: application/json' \
    -d "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"$1\",\"params\":$2}" https://127.0.0.1:9944/
}

wait_for() {  # wait_for SECONDS FILE PATTERN
  local deadline=$(( $(date +%s) + $1 ))
  until grep -q -- "$3" "$2" 2>/dev/null; do
    [ "$(date +%s)" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}
wait_for 60 "$tmp/node.log" '^devnode listening' || fail "the test node did not start: $(cat "$tmp/node.log")"

# A display of our own.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
pids+=($!)
wait_for 30 "$tmp/display" '[0-9]' || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$tmp/display")"

shot() {
  echo "keyboard e2e: $1 (${SECONDS} s)"
  [ -n "$shots" ] || return 0
  mkdir -p "$shots"
  import -window root "$shots/$1.png" 2>/dev/null || true
}

# Throwaway profile and keyring session.
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache" \
  XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# The steps below follow the wallet's debug log, off unless switched on.
export QT_LOGGING_RULES="nuv.diagnostics=true"
# One keyring session for both starts of the wallet, as one login would be.
dbus-run-session -- bash -c '
  eval "$(printf pw | env -u DISPLAY gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
  echo $$ >"$1/session-pid"
  echo "$DBUS_SESSION_BUS_ADDRESS" >"$1/bus"
  exec sleep 900' bash "$tmp" >"$tmp/session.log" 2>&1 &
session=$!
wait_for 30 "$tmp/bus" 'unix' || fail "no keyring session"
session_child=$(cat "$tmp/session-pid")
export DBUS_SESSION_BUS_ADDRESS=$(cat "$tmp/bus")

# The focus to a window, waiting for it a bounded time (a window that cannot
# take it yet would make --sync wait for ever).
focus_window() {
  timeout 10 xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1" 2>/dev/null || true
}

wallet_pid=""
start_wallet() {  # start_wallet LOG
  log=$1
  "$build/src/app/nuv-wallet" --quit-after 600000 >"$log" 2>&1 &
  wallet_pid=$!
  pids+=($wallet_pid)
  # The window, with the keyboard focus (there is no window manager).
  window=""
  for _ in $(seq 1 300); do
    window=$(xdotool search --name '^Nuv Wallet$' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.2
  done
  [ -n "$window" ] || fail "no wallet window"
  sleep 1
  focus_window "$window"
}
start_wallet "$tmp/wallet.log"

key() { xdotool key --delay 120 "$@"; sleep 0.4; }
type_text() { xdotool type --delay 60 "$1"; sleep 0.4; }

# First run: the splash (3 s), then the PIN set-up with the PIN field focused.
sleep 5
shot 01-pin-setup
type_text 123456
key Return            # to the confirmation
type_text 123456
key Return            # Create PIN
sleep 3
shot 02-add-account
# Create Account: the name field has the focus; Tab to the import switch.
type_text Dev
key Tab space         # Import existing mnemonic: on
key Tab
type_text "bottom drive obey lake curtain smoke basket hold race lonely fit walk"
key Return            # Create Account
wait_for 60 "$log" 'Nuv WS endpoint at runtime' || fail "the home screen did not start"
sleep 3
shot 03-accounts-after-import
key Escape            # the accounts screen (the phrase shown once) back to home
sleep 2
shot 04-home
# Home: Tab to the app bar's actions menu (refresh, then the menu), open it.
key Tab Tab
shot 04-home-menu-focused
key space
sleep 1
key Down Down Return  # Accounts, Send Funds
sleep 2
shot 05-send
# Send: the recipient field has the focus; Enter goes on to the amount, then sends.
type_text 5Cd88VtrvDL3992zocvnDxPmG4hztMt5k1hqzRKmyQsHVvfW
key Return
type_text 1
key Return
wait_for 60 "$log" 'SEND: authenticating' || fail "the send did not reach authentication"
sleep 2
shot 06-pin-prompt
type_text 123456
key Return            # OK
wait_for 60 "$log" 'SEND: Transaction submitted' || fail "the transfer was not submitted"
sleep 2
shot 07-home-after-send

nonce=""
for _ in $(seq 1 100); do
  nonce=$(rpc system_accountNextIndex '["5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV"]' | python3 -c 'import json,sys; print(json.load(sys.stdin).get("result"))' || true)
  [ "$nonce" = "1" ] && break
  sleep 0.3
done
[ "$nonce" = "1" ] || fail "the node holds no transfer (dev nonce: $nonce)"

# A restart: the unlock screen, its PIN field focused, so the PIN typed at
# once unlocks.
kill "$wallet_pid"
for _ in $(seq 1 100); do
  kill -0 "$wallet_pid" 2>/dev/null || break
  sleep 0.1
done
kill -9 "$wallet_pid" 2>/dev/null || true
wait "$wallet_pid" 2>/dev/null || true
start_wallet "$tmp/wallet-2.log"
sleep 3
# A window manager hands the focus around while a window appears: another
# window has it for a moment, then the wallet again.
xmessage -geometry +0+0 "another window" &
other_pid=$!
pids+=($other_pid)
other=""
for _ in $(seq 1 100); do
  other=$(xdotool search --name '^xmessage$' 2>/dev/null | head -1 || true)
  [ -n "$other" ] && break
  sleep 0.1
done
[ -n "$other" ] || fail "no second window"
focus_window "$other"
sleep 1
focus_window "$window"
kill "$other_pid" 2>/dev/null || true
sleep 1
shot 08-unlock
type_text 123456
key Return
wait_for 60 "$log" 'Nuv WS endpoint at runtime' || fail "the PIN typed at once did not unlock"
sleep 3
shot 09-home-after-unlock
# The AI Predictions workspace, from the actions menu (its fifth item): Tab,
# Tab from the page's start reach the menu button.
key Tab Tab
key space
sleep 1
key Down Down Down Down Return
sleep 8
shot 10-workspace
# The Markets tab: Tab past the app bar (back, refresh) and three tabs, Space.
key Tab Tab Tab Tab Tab Tab space
sleep 1
shot 11-markets
# Past the other tabs to the first market's card; Enter opens it, Tab to
# Stake YES, Enter: the amount dialog with its field focused.
key Tab Tab Tab Tab Return
sleep 1
shot 12-market-open
key Tab Return
sleep 1
shot 13-amount
key ctrl+a
type_text 1
key Return            # Review: the first authentication
sleep 2
shot 14-first-pin
type_text 123456
key Return
sleep 6
shot 15-review
# The review's first focus is its tick box: Space ticks it, Tab reaches
# "Authenticate and submit once" (Cancel comes after it).
key space
shot 16-review-ticked
key Tab Return
sleep 2
shot 17-second-pin
type_text 123456
key Return
for _ in $(seq 1 200); do
  nonce=$(rpc system_accountNextIndex '["5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV"]' | python3 -c 'import json,sys; print(json.load(sys.stdin).get("result"))' || true)
  [ "$nonce" = "2" ] && break
  sleep 0.3
done
[ "$nonce" = "2" ] || fail "the node holds no stake (dev nonce: $nonce)"
sleep 6
shot 18-receipt
key Escape            # the receipt, back to the workspace
sleep 2
shot 19-workspace-after-receipt

echo "keyboard e2e: PIN set-up, import, a send of 1 NUVT, a stake through the review and the unlock after a restart, by keyboard only: passed"
