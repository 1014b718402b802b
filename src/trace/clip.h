#pragma once

// Clipping a facet against the side planes of a beam: what is left is the
// patch of the facet that the beam lights.

#include <array>
#include <cmath>
#include <cstdint>

#include "trace/polygon.h"

namespace trace {

// Room for the worst growth of a 32-corner facet against 32 planes (one
// corner per plane). Slot 0 is never used.
inline constexpr int kClipCapacity = 2 * kMaxPolygonCorners;
using ClipBuffer = std::array<Vec3, kClipCapacity + 1>;

// The caller loads the facet polygon into ClipIn[1..]; after a hit ClipIn and
// ClipOut [1..ClipCount] hold the patch, in the facet outline's cyclic order.
extern ClipBuffer ClipIn;
extern ClipBuffer ClipOut;
extern std::int16_t ClipCount;

// Two corners coincide when every coordinate differs by less than this.
inline constexpr double kCoincidence = 0.001;
inline bool Coincide(const Vec3& a, const Vec3& b) {
  return std::fabs(static_cast<double>(a.x) - b.x) < kCoincidence &&
         std::fabs(static_cast<double>(a.y) - b.y) < kCoincidence &&
         std::fabs(static_cast<double>(a.z) - b.z) < kCoincidence;
}

// True when the facet (ClipIn[1..facetCount]) is hit by the beam whose side
// planes are planes[1..planeCount]. Also false when a pass would outgrow the
// buffers, which a convex facet cannot make.
bool ClipToFacet(int facetCount, int planeCount, const PlaneTable& planes);

}  // namespace trace
