#pragma once

// Convex polygons and beam side planes, numbered from 1 like the stone tables.

#include <array>

#include "core/vec3.h"

namespace trace {

using core::Vec3;

inline constexpr int kMaxPolygonCorners = 32;

// Corners in slots 1..count; slot 0 is never used.
using Polygon3 = std::array<Vec3, kMaxPolygonCorners + 1>;

// One side plane of a beam: a point is inside where a*x + b*y + c*z + d >= 0.
// No default values: a beam's table is built on every beam and written
// before it is read, so zeroing it would be wasted.
struct EdgePlane {
  float a;
  float b;
  float c;
  float d;
};

// Signed distance of p from the plane, rounded to single.
inline float SignedDistance(const EdgePlane& e, const Vec3& p) {
  return static_cast<float>(static_cast<double>(e.a) * p.x + static_cast<double>(e.b) * p.y +
                            static_cast<double>(e.c) * p.z + e.d);
}

// Planes in slots 1..count, one per edge of the beam polygon.
using PlaneTable = std::array<EdgePlane, kMaxPolygonCorners + 1>;

// Copies the corners of the loaded stone's facet into dst[1..]: every
// outline entry but the last, which repeats the first. Returns the corner
// count, or 0 when the outline would not fit `capacity` corners.
int LoadFacetPolygon(int facet, Vec3* dst, int capacity);

}  // namespace trace
