#pragma once

// Following the light through the stone: refraction into each entry facet,
// one beam per entry, split into a patch per facet hit, totally reflected
// where the incidence exceeds the critical angle, depth first.

#include <cstdint>

#include "trace/polygon.h"

namespace trace {

extern Polygon3 EntryPolygon;
extern std::int16_t EntryCorners;
extern std::int16_t CurrentEntry;

// Traces every entry whose weight is above 0, in list order.
void TraceAllEntries();
// The direction of the light refracted into facet CurrentEntry.
Vec3 RefractEntry();
// Copies its input first, so the clipping buffers may be passed in. Needs
// BoundFacets for the loaded stone (TraceAllEntries calls it).
void StartBeam(Vec3 direction, int count, const Vec3* polygon);
// Builds the side planes into `planes` and follows the beam to every facet it hits.
void TraceBeam(const Vec3& direction, int count, const Polygon3& polygon, PlaneTable& planes);

// A picture handles at most this many hits (patches painted, reflected or
// dropped at the depth limit), so that any stone the reader takes ends in
// bounded time. A convex stone stays far below it (the catalogue: under
// 40,000 even at refractive index 9); one whose facets overlap multiplies its beams at
// every reflection and would otherwise run for hours.
inline constexpr std::int64_t kMaxHits = 250000;

// Copies the corners of src[1..count] into dst[1..], merging each corner that
// coincides with the one kept before it (and a last one that coincides with
// the first). Returns the count kept.
int MergeCoincidentCorners(const Vec3* src, int count, Vec3* dst);

}  // namespace trace
