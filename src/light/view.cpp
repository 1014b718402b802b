// A pose as the one view every picture outside the viewer is projected by.

#include <cmath>

#include "light/model.h"

namespace light {

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;

}  // namespace

ViewFrame ViewFromAngles(double polarDegrees, double azimuthDegrees) {
  const double t = polarDegrees * kDegree, p = azimuthDegrees * kDegree;
  const double st = std::sin(t), ct = std::cos(t), sp = std::sin(p), cp = std::cos(p);
  ViewFrame v;
  v.toViewer = {st * cp, st * sp, ct};
  v.right = {sp, -cp, 0.0};
  v.up = {-ct * cp, -ct * sp, st};
  return v;
}

ViewFrame ViewFromGear(bool pavilion, double angleDegrees, double gearIndex, int gear) {
  const double polar = pavilion ? 180.0 - angleDegrees : angleDegrees;
  return ViewFromAngles(polar, gear != 0 ? 360.0 * gearIndex / gear : 0.0);
}

ViewFrame ViewFromTurn(double tiltDegrees, double turn, int gear) {
  return ViewFromAngles(tiltDegrees, 360.0 * turn / (gear > 0 ? gear : 1));
}

}  // namespace light
