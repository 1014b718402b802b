#!/usr/bin/env bash
# The studio's real window under a virtual X server, driven by xdotool as a
# user would: drag the stone, point at a tilt curve, move a tier slider,
# export, drop a damaged file, close the window. The studio keeps the places
# of its controls and its state in a layout file (--layout) so the driver
# knows where to point; a drop comes through the studio's control pipe
# (--control), as xdotool cannot drag files. Screenshots go to the output
# folder.
#   xvfb_studio.sh STUDIO X11_CLOSE DESIGNS_FOLDER [OUTPUT_FOLDER]
# Exit 77 (skipped) when Xvfb or xdotool is missing.
set -u

. "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"
needs_tools Xvfb xdotool import compare convert
bin=$(readlink -f "${1:?usage: xvfb_studio.sh STUDIO X11_CLOSE DESIGNS [OUTPUT]}")
closer=$(readlink -f "${2:?}")
designs=$(readlink -f "${3:?}")
out=$(readlink -f "${4:-.}")
mkdir -p "$out"

. "$(dirname "${BASH_SOURCE[0]}")/studio_driver.sh"

cp -r "$designs" "$work/designs"

start_xvfb 1400x900x24

(cd "$work" && exec "$bin" designs/src/round.asc --model iso --export "$work/export" --layout "$work/layout" \
   --control "$work/control" --width 1280 --height 800) >"$work/studio.out" 2>"$work/studio.err" &
app_pid=$!

window=$(timeout 30 xdotool search --sync --name '^Facetlight Studio' | head -n1)
[ -n "$window" ] || fail "no window titled Facetlight Studio appeared"
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"

shot() { sleep 0.3; import -window root "$out/$1" 2>/dev/null || fail "screenshot $1 failed"; }
differs() { ! compare -metric AE "$out/$1" "$out/$2" null: 2>/dev/null; }
title() { xdotool getwindowname "$window"; }

until_ok 30 settled || fail "the studio never showed its first frame"
[ "$(state design)" = round.asc ] || fail "round.asc is not open: $(state design)"
shot xvfb_studio_start.png
case "$(title)" in *"tilt 0.0 "*) ;; *) fail "the title does not show tilt 0: $(title)" ;; esac

# Drag down across the stone: 0.5 degrees a pixel.
read -r vx vy vw vh <<<"$(widget view)"
[ -n "${vh:-}" ] || fail "the layout has no stone view"
cx=$(( vx + vw / 2 )); cy=$(( vy + vh / 2 ))
xdotool mousemove --window "$window" "$cx" "$cy"
sleep 0.2
xdotool mousedown 1
for step in 1 2 3 4 5 6; do
  xdotool mousemove --window "$window" "$cx" $(( cy + 10 * step ))
  sleep 0.05
done
xdotool mouseup 1
until_ok 10 state_is tilt 30.000 || fail "a 60-pixel drag should tilt 30 degrees, the studio holds $(state tilt)"
until_ok 10 settled || fail "the dragged pose was never shown"
case "$(title)" in *"tilt 30.0 "*) ;; *) fail "the title does not follow the drag: $(title)" ;; esac
shot xvfb_studio_dragged.png
differs xvfb_studio_start.png xvfb_studio_dragged.png || fail "the picture did not change with the pose"

# Point at the tilt curves at 20 degrees: the stone turns to that tilt.
until_ok 20 has_widget curve-point:20 || fail "no curve point at 20 degrees"
read -r px py _ ph <<<"$(widget curve-point:20)"
xdotool mousemove --window "$window" "$px" $(( py + ph / 2 ))
until_ok 10 state_is tilt 20.000 || fail "pointing at the curve left the tilt at $(state tilt)"
until_ok 10 settled || fail "the curve's pose was never shown"
shot xvfb_studio_curve.png
differs xvfb_studio_dragged.png xvfb_studio_curve.png || fail "the picture did not follow the curve point"

# A curve is drawn at its value on its labelled axis, never rescaled: at 20
# degrees it lies where the figure of that pose falls between its axis's ends,
# and the screenshot shows the curve's colour just beside that point.
#   drawn_at_value KEY R G B SCREENSHOT
drawn_at_value() {
  local key=$1 r=$2 g=$3 b=$4 picture=$out/$5 lo hi band bx by bw bh x20 y20 x15 y15
  read -r _ _ lo hi band _ <<<"$(grep -m1 "^axis $key " "$work/layout")"
  read -r bx by bw bh <<<"$(widget "curve-axis:$band")"
  read -r x20 y20 _ <<<"$(widget "curve-value:$key@20")"
  read -r x15 y15 _ <<<"$(widget "curve-value:$key@15")"
  [ -n "${y15:-}" ] && [ -n "${bh:-}" ] || fail "the layout lacks the $key curve or its axis"
  awk -v v="$(figure "$key")" -v lo="$lo" -v hi="$hi" -v t="$by" -v h="$bh" -v y="$y20" \
    'BEGIN { want = t + (hi - v) / (hi - lo) * h; exit !(lo <= v && v <= hi && (y - want) ^ 2 <= 2.25) }' ||
    fail "$key $(figure "$key") is drawn at y $y20 on an axis $lo..$hi over $by+$bh"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # Three pixels left of 20 degrees, clear of the pointer's line and tooltip.
  local px=$(( x20 - 3 )) py=$(( y20 + (y15 - y20) * 3 / (x20 - x15) ))
  local hits
  hits=$(convert "$picture" -crop 3x5+$(( X + px - 1 ))+$(( Y + py - 2 )) txt:- |
    awk -F'[(),]' -v r="$r" -v g="$g" -v b="$b" \
      '/^[0-9]/ { if (($3-r)^2 + ($4-g)^2 + ($5-b)^2 < 2500) n++ } END { print n+0 }')
  [ "$hits" -gt 0 ] || fail "no pixel of the $key curve's colour where it should be ($px,$py)"
}
drawn_at_value iso 230 159 0 xvfb_studio_curve.png
[ "$(grep -m1 '^axis iso ' "$work/layout" | cut -d' ' -f3,4)" = "0 1" ] || fail "the shares' axis is not 0 to 1"
# Area seen (a percentage, about 95 at 20 degrees) shown beside the shares:
# it gets an axis of its own and is drawn at its value, not on the 0-1 line.
read -r tx ty tw th <<<"$(widget figure-toggle:seen_area)"
[ -n "${th:-}" ] || fail "no switch for the area seen curve"
xdotool mousemove --window "$window" $(( tx + 8 )) $(( ty + th / 2 )) click 1
read -r px py _ ph <<<"$(widget curve-point:20)"
xdotool mousemove --window "$window" "$px" $(( py + ph / 2 ))
has_area_axis() { grep -q '^axis seen_area ' "$work/layout"; }
until_ok 10 has_area_axis || fail "area seen got no axis when switched on"
until_ok 10 settled || fail "no frame with area seen"
shot xvfb_studio_curve_area.png
drawn_at_value seen_area 0 114 178 xvfb_studio_curve_area.png

# Move the bezel slider (tier 3 of round.asc): the stone is built again.
xdotool mousemove --window "$window" "$cx" "$cy"
until_ok 10 settled || fail "no frame after leaving the curves"
before=$(figure iso)
[ -n "$before" ] || fail "no figures shown"
read -r sx sy sw sh <<<"$(widget tier-angle:2)"
[ -n "${sh:-}" ] || fail "no slider for the bezels"
xdotool mousemove --window "$window" $(( sx + sw / 2 )) $(( sy + sh / 2 ))
sleep 0.2
# Held over several frames: a loaded machine paints a converged light
# picture slowly, and a press and release seen in one frame drag nothing.
xdotool mousedown 1
sleep 0.4
for step in 1 2 3; do
  xdotool mousemove --window "$window" $(( sx + sw / 2 + sw * step / 12 )) $(( sy + sh / 2 ))
  sleep 0.3
done
xdotool mouseup 1
xdotool mousemove --window "$window" "$cx" "$cy"
iso_moved() { [ -n "$(figure iso)" ] && [ "$(figure iso)" != "$before" ]; }
until_ok 15 iso_moved || fail "the figures did not change with the slider ($before)"
until_ok 10 settled || fail "no frame after the slider"
[ "$(state design)" = round.asc ] || fail "the slider changed the design: $(state design)"
shot xvfb_studio_tuned.png

# Export with Ctrl+E.
xdotool key --window "$window" ctrl+e
until_ok 20 test -s "$work/export/round-curves.png" || fail "export wrote no curve plot"
for f in round.png round.svg round-figures.csv round-figures.json round-curves.csv round-curves.json round-curves.svg; do
  [ -s "$work/export/$f" ] || fail "export did not write $f"
done
cp "$work/export/round.png" "$out/xvfb_studio_export.png"
cp "$work/export/round-curves.png" "$out/xvfb_studio_export_curves.png"

# A damaged file dropped on the window: a message, and the design stays.
head -c 100 "$work/designs/XYZ/ROUND.XYZ" >"$work/BROKEN.XYZ"
echo "drop $work/BROKEN.XYZ" >"$work/control"
until_ok 10 grep -q '^state message BROKEN.XYZ cannot be read' "$work/layout" ||
  fail "the damaged drop gave no message"
[ "$(state design)" = round.asc ] || fail "the damaged drop did not keep the design: $(state design)"
shot xvfb_studio_damaged.png
differs xvfb_studio_tuned.png xvfb_studio_damaged.png || fail "the message is not on the screen"

# The control pipe is this user's alone; a line ending in CR, one far too
# long and a flood of bytes are taken in stride.
[ -p "$work/control" ] && [ "$(stat -c %a:%u "$work/control")" = "600:$(id -u)" ] ||
  fail "the control pipe is not this user's alone: $(stat -c %a:%u "$work/control")"
head -c 100000 /dev/zero | tr '\0' x >"$work/control"
printf '\ndrop %s\r\n' "$work/designs/XYZ/OVAL.XYZ" >"$work/control"
until_ok 10 state_is design OVAL.XYZ || fail "a dropped design after a long line (CRLF) did not open"

# Close the window as a window manager does.
"$closer" "$window" || fail "could not ask the window to close"
wait_for_end "the studio did not end when its window was closed"
[ "$app_code" = 0 ] || fail "the studio ended with exit code $app_code"
[ -e "$work/control" ] && fail "the studio left its control pipe behind"
# A name already taken, as a pipe another user could have made, is refused.
mkfifo -m 666 "$work/planted"
(cd "$work" && timeout 20 "$bin" designs/src/round.asc --control "$work/planted") >/dev/null 2>"$work/planted.err"
code=$?
[ "$code" = 1 ] && grep -q "already exists" "$work/planted.err" ||
  fail "a control pipe that was there already was used (exit $code): $(cat "$work/planted.err")"
ls "$work" | grep -q -i -E '\.ini$|RAYS' && fail "the studio left files behind: $(ls "$work")"
echo "PASS: drag, curve point, slider, export, damaged drop and close (screenshots in $out)"
