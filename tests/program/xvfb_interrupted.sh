#!/usr/bin/env bash
# The real window ended from outside in the middle of a trace, while its
# picture is being written to RAYS: by SIGTERM, and by the X server going
# away. Either way the program ends with exit code 0, as on a window close,
# and leaves no temporary file in RAYS.
#   xvfb_interrupted.sh PATH/TO/facetlight PATH/TO/ROUND.XYZ
# Exit 77 (skipped) when Xvfb or xdotool is missing.
set -u

. "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"
needs_tools Xvfb xdotool
bin=$(readlink -f "${1:?usage: xvfb_interrupted.sh FACETLIGHT STONE}")
stone=$(readlink -f "${2:?usage: xvfb_interrupted.sh FACETLIGHT STONE}")

scratch_folder KILL
fail() {
  echo "FAIL: $*"
  [ -s "$work/err" ] && { echo "--- facetlight stderr:"; grep -v '^ALSA' "$work/err"; }
  exit 1
}

# Starts the program, chooses the stone and starts R at an oblique view
# (a diamond there drops hundreds of beams at the depth limit, each with a
# 10 ms beep, so the trace takes seconds); returns once the picture's
# temporary file is in RAYS.
start_trace() {
  rm -rf "$work/run" && mkdir -p "$work/run/XYZ" "$work/run/RAYS"
  cp "$stone" "$work/run/XYZ/ROUND.XYZ"
  (cd "$work/run" && exec "$bin") >"$work/out" 2>"$work/err" &
  app_pid=$!
  local window
  window=$(timeout 20 xdotool search --sync --name '^Facetlight$' | head -n1)
  [ -n "$window" ] || fail "no window titled Facetlight appeared"
  xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
  sleep 0.5
  xdotool key Return
  sleep 0.3
  xdotool type --delay 50 "C 45 5"
  xdotool key Return
  sleep 0.3
  xdotool type --delay 50 "R2.42"
  xdotool key Return
  for _ in $(seq 200); do
    ls -A "$work/run/RAYS" | grep -q '\.part$' && return 0
    kill -0 "$app_pid" 2>/dev/null || fail "facetlight ended before its trace"
    sleep 0.05
  done
  fail "no picture was being written to RAYS"
}

# Expects the program to end by itself with exit code 0 and RAYS to hold
# no temporary.
expect_clean_end() {
  wait_for_end "$1: facetlight did not end"
  [ "$app_code" = 0 ] || fail "$1: facetlight ended with exit code $app_code"
  local left
  left=$(ls -A "$work/run/RAYS")
  [ -z "$left" ] || fail "$1: RAYS still holds: $left"
}

start_xvfb 1280x1024x24
start_trace
kill -TERM "$app_pid"
expect_clean_end "SIGTERM during a trace"

start_trace
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null
xvfb_pid=""
expect_clean_end "the X server gone during a trace"
grep -q 'XIO' "$work/err" && fail "Xlib's fatal error was printed"
echo "PASS: SIGTERM and a lost display both ended a trace with exit code 0 and no file left"
