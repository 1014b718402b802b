# Shared by the window tests; sourced, not run. Each test defines fail()
# and calls scratch_folder before the others.

# Exit 77 (skipped) when one of the tools is missing.
needs_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is not installed"
      exit 77
    fi
  done
}

# A virtual X server of the given screen size (WxHxDEPTH) on a free display,
# which Xvfb picks and tells; sets xvfb_pid and DISPLAY.
start_xvfb() {
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.err")"
    sleep 0.1
  done
  [ -s "$work/display" ] || fail "Xvfb gave no display: $(cat "$work/xvfb.err")"
  export DISPLAY=":$(head -n1 "$work/display")"
}

# A fresh folder in $work, removed on exit with the X server and the program
# under test, whose pid the test keeps in app_pid while it runs; the program
# gets the signal given (default TERM).
scratch_folder() {
  work=$(mktemp -d)
  xvfb_pid=""
  app_pid=""
  app_signal=${1:-TERM}
  trap cleanup EXIT
}
cleanup() {
  [ -n "$app_pid" ] && kill "-$app_signal" "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}

# Waits up to 10 seconds for the program to end by itself, failing with the
# message given if it does not; sets app_code to its exit status.
wait_for_end() {
  for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && fail "$1"
  wait "$app_pid"
  app_code=$?
  app_pid=""
}
