#pragma once

// Reflection and refraction at a smooth surface between two clear media.

#include <algorithm>
#include <cmath>

#include "geometry/vec.h"

namespace light {

struct Fresnel {
  double s = 1.0;  // reflectance of the part polarised across the plane of incidence
  double p = 1.0;  // ... and in it
  double cosT = 0.0;  // cosine of the refraction angle; 0 under total reflection
  bool total = true;
  // Unpolarised light: the mean of the two.
  double reflectance() const { return 0.5 * (s + p); }
};

// Light going from index n1 into n2, meeting the surface at an angle whose
// cosine is cosI (0 to 1). Inline: a followed ray calls it at every hit,
// and most of those are total reflections, decided before any root.
inline Fresnel FresnelSplit(double n1, double n2, double cosI) {
  Fresnel f;
  const double sinI2 = std::max(0.0, 1.0 - cosI * cosI);
  const double sinT2 = (n1 / n2) * (n1 / n2) * sinI2;
  if (sinT2 >= 1.0) return f;
  const double cosT = std::sqrt(1.0 - sinT2);
  const double a = n1 * cosI, b = n2 * cosT;
  const double c = n1 * cosT, d = n2 * cosI;
  const double rs = (a - b) / (a + b);
  const double rp = (c - d) / (c + d);
  f.s = rs * rs;
  f.p = rp * rp;
  f.cosT = cosT;
  f.total = false;
  return f;
}

// The refracted direction of unit d through a surface whose unit normal n
// points back towards where d comes from; eta = n1 / n2, and cosI = -n . d
// and cosT the cosines of the two angles.
inline geometry::Vec3d Refract(geometry::Vec3d d, geometry::Vec3d n, double eta, double cosI, double cosT) {
  return eta * d + (eta * cosI - cosT) * n;
}

}  // namespace light
