#pragma once

// Facets a beam passes well clear of, found without clipping them. Most
// facets facing along a beam lie nowhere near it; the tests below reject
// only where clipping would surely find nothing, so a picture is the same
// with them as without.

#include <array>
#include <cstdint>

#include "trace/polygon.h"

namespace trace {

// Off: every facet facing along a beam is clipped, as without these tests
// (for checking that they change nothing).
extern bool CullFacets;

// A beam's side planes widened to double once, for the tests below.
struct WidePlane {
  double a, b, c, d;  // no default values, as EdgePlane
};
using WidePlanes = std::array<WidePlane, kMaxPolygonCorners + 1>;
void WidenPlanes(int planeCount, const PlaneTable& planes, WidePlanes& wide);

// Gathers the corners and a bounding sphere of every facet of the loaded
// stone. Once per trace, before the first FacetsInReach.
void BoundFacets();

// The facets a beam along `direction` may hit, in ascending number, into
// facets[0..]: those whose Dot(direction, FacetNormal[k]) is above `grazing`
// (that value into facing[0..]) and that the beam's side planes do not
// surely miss. A facet is missed where its bounding sphere, or all its
// corners, lie outside one plane by more than any rounding of the clipping
// could bring back, so ClipToFacet would find nothing. Returns the count.
int FacetsInReach(const Vec3& direction, double grazing, int planeCount, const WidePlanes& planes,
                  std::int16_t* facets, float* facing);

// Copies facet's corners into dst[1..]; returns their count, 0 when more than
// `capacity`. The same corners as LoadFacetPolygon, from the gathered table.
int LoadBoundedFacet(int facet, Vec3* dst, int capacity);

}  // namespace trace
