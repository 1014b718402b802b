# Shared by the studio's window tests; sourced after support/xvfb.sh, not
# run: a scratch folder, failure with the studio's state, and reading the
# layout file the studio keeps (--layout). The caller sets app_pid when it
# starts the studio.

scratch_folder

fail() {
  echo "FAIL: $*"
  [ -s "$work/layout" ] && { echo "--- state:"; grep -v '^widget' "$work/layout"; }
  [ -s "$work/studio.err" ] && { echo "--- studio stderr:"; tail -n 40 "$work/studio.err"; }
  exit 1
}

state() { grep -m1 "^state $1 " "$work/layout" 2>/dev/null | cut -d' ' -f3-; }
figure() { grep -m1 "^figure $1 " "$work/layout" 2>/dev/null | cut -d' ' -f3; }
widget() { grep -m1 "^widget $1 " "$work/layout" 2>/dev/null | cut -d' ' -f3-; }
alive() { kill -0 "$app_pid" 2>/dev/null || fail "the studio ended early"; }

# until SECONDS COMMAND...: true once the command succeeds; a loaded machine is slow.
until_ok() {
  local tries=$(( $1 * 5 )); shift
  for _ in $(seq "$tries"); do
    alive
    "$@" && return 0
    sleep 0.2
  done
  return 1
}
settled() { [ "$(state settled)" = 1 ]; }
state_is() { [ "$(state "$1")" = "$2" ]; }
has_widget() { [ -n "$(widget "$1")" ]; }
