#!/usr/bin/env bash
# The real window under a virtual X server: start the built viewer in a fresh
# folder with one stone, choose it, enter a view, and check that Esc at the
# command prompt ends it with exit code 0. Screenshots go to the output folder.
#   xvfb_smoke.sh PATH/TO/facetlight [OUTPUT_FOLDER]
# Exit 77 (skipped) when Xvfb or xdotool is missing.
set -u

. "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"
needs_tools Xvfb xdotool
bin=$(readlink -f "${1:?usage: xvfb_smoke.sh FACETLIGHT [OUTPUT_FOLDER]}")
out=$(readlink -f "${2:-.}")
[ -x "$bin" ] || { echo "FAIL: $bin is not a program"; exit 1; }
mkdir -p "$out"

scratch_folder

fail() {
  echo "FAIL: $*"
  [ -s "$work/facetlight.err" ] && { echo "--- facetlight stderr:"; cat "$work/facetlight.err"; }
  exit 1
}

# One small valid stone: a tetrahedron, closed outlines, outward unit normals.
mkdir -p "$work/XYZ" "$work/RAYS"
python3 - "$work/XYZ/TETRA.XYZ" <<'PY' || fail "cannot write the stone"
import math, struct, sys
v = [(0.0, 0.0, 0.8)] + [(0.8 * math.cos(a), 0.8 * math.sin(a), -0.4)
                         for a in (0.0, 2 * math.pi / 3, 4 * math.pi / 3)]
faces = [(0, 1, 2), (0, 2, 3), (0, 3, 1), (1, 3, 2)]
centre = [sum(p[i] for p in v) / 4 for i in range(3)]
values = [8.0, float(len(faces))]
for n, (a, b, c) in enumerate(faces, 1):
    u = [v[b][i] - v[a][i] for i in range(3)]
    w = [v[c][i] - v[a][i] for i in range(3)]
    nx, ny, nz = u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]
    if nx * (v[a][0] - centre[0]) + ny * (v[a][1] - centre[1]) + nz * (v[a][2] - centre[2]) < 0:
        nx, ny, nz = -nx, -ny, -nz
    length = math.sqrt(nx * nx + ny * ny + nz * nz)
    values += [4.0 * n, nx / length, ny / length, nz / length, 0.0]
values.append(4.0)
for p in v:
    values += list(p)
for a, b, c in faces:
    values += [a + 1.0, b + 1.0, c + 1.0, a + 1.0]
open(sys.argv[1], "wb").write(struct.pack("<%df" % len(values), *values))
PY
[ "$(stat -c %s "$work/XYZ/TETRA.XYZ")" = 204 ] || fail "the stone is not 204 bytes"

start_xvfb 1280x1024x24

(cd "$work" && exec "$bin") >"$work/facetlight.out" 2>"$work/facetlight.err" &
app_pid=$!

window=$(timeout 20 xdotool search --sync --name '^Facetlight$' | head -n1)
[ -n "$window" ] || fail "no window titled Facetlight appeared"
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"

grab() {
  if command -v import >/dev/null 2>&1; then
    import -window root "$1" 2>/dev/null
  else
    xwd -root -silent | convert xwd:- "$1" 2>/dev/null
  fi
}

# The picture must show the light background and black text of the grey palette.
grey_and_black() {
  local colours
  colours=$(convert "$1" -format %c histogram:info:- 2>/dev/null)
  grep -qi "#F3F3F3" <<<"$colours" && grep -qi "#000000" <<<"$colours"
}

# shot NAME [EARLIER]: waits (up to 20 s, a loaded machine is slow) until the
# screen shows the grey palette and, if given, differs from an earlier shot;
# then lets the drawing settle and keeps the picture as NAME.
shot() {
  local name=$1 earlier=${2:-} ok=""
  for _ in $(seq 40); do
    kill -0 "$app_pid" 2>/dev/null || fail "facetlight ended early"
    if grab "$work/probe.png" && grey_and_black "$work/probe.png" &&
       { [ -z "$earlier" ] || ! compare -metric AE "$work/probe.png" "$out/$earlier" null: 2>/dev/null; }; then
      ok=1
      break
    fi
    sleep 0.5
  done
  [ -n "$ok" ] || fail "the screen never showed what $name expects"
  sleep 0.5
  grab "$out/$name" || fail "screenshot $name failed"
  grey_and_black "$out/$name" || fail "$name shows no grey palette"
}

shot xvfb_smoke_chooser.png
xdotool key Return
xdotool type --delay 50 C
xdotool key Return
shot xvfb_smoke_prompt.png xvfb_smoke_chooser.png
# A window below 640x480 shows the whole picture scaled down, the prompt
# line at its top included, rather than a 1x crop of its middle.
xdotool windowsize "$window" 320 240
small=""
for _ in $(seq 40); do
  if import -window "$window" "$work/small.png" 2>/dev/null &&
     [ "$(identify -format %wx%h "$work/small.png" 2>/dev/null)" = 320x240 ]; then
    # The prompt line's text, scaled to half, lies in the top 5 rows.
    dark=$(convert "$work/small.png" -crop 320x5+0+0 -colorspace Gray -threshold 50% -format '%[fx:1-mean]' info: 2>/dev/null)
    if [ -n "$dark" ] && awk -v d="$dark" 'BEGIN { exit !(d > 0.02) }'; then
      small=1
      break
    fi
  fi
  sleep 0.5
done
cp "$work/small.png" "$out/xvfb_smoke_small.png" 2>/dev/null
[ -n "$small" ] || fail "a 320x240 window does not show the prompt line at its top"

kill -0 "$app_pid" 2>/dev/null || fail "facetlight ended before Esc"
xdotool key Escape

wait_for_end "facetlight did not end after Esc"
[ "$app_code" = 0 ] || fail "facetlight ended with exit code $app_code"
echo "PASS: window shown, keys taken, Esc ended with exit code 0 (screenshots in $out)"
