#pragma once

// Facets a beam passes well clear of, found without clipping them. Most
// facets facing along a beam lie nowhere near it; the tests below reject
// only where clipping would surely find nothing, so a picture is the same
// with them as without.

#include <array>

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
// stone. Once per trace, before the first MissesFacet.
void BoundFacets();

// True only where ClipToFacet would surely be false: the facet's sphere, or
// all its corners, lie outside one side plane by more than any rounding of
// the clipping could bring back. `hint` is the plane that last rejected a
// facet of this beam, tried first (0 at first).
bool MissesFacet(int facet, int planeCount, const WidePlanes& planes, int& hint);

// Dot(direction, FacetNormal[k]) for every facet k, into c[1..FacetCount]:
// the same values, all at once.
void FacingAlong(const Vec3& direction, float* c);

// Copies facet's corners into dst[1..]; returns their count, 0 when more than
// `capacity`. The same corners as LoadFacetPolygon, from the gathered table.
int LoadBoundedFacet(int facet, Vec3* dst, int capacity);

}  // namespace trace
