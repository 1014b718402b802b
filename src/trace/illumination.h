#pragma once

// The light of one trace: its direction, the critical angle, and the crown
// facets it may enter through, each weighed by its area seen along the light.

#include <array>
#include <cstdint>

#include "stone/stone.h"
#include "trace/polygon.h"

namespace trace {

struct EntryRecord {
  float weight = 0.0f;     // projected area along LightDir; 0 when facing away
  std::int16_t facet = 0;  // 1..FacetCount
};

extern Vec3 LightDir;
extern float CriticalAngle;
extern std::int16_t EntryCount;
// Room for every facet a stone can have, so no upward facet is left out.
extern std::array<EntryRecord, stone::MaxFacets + 1> EntryFacets;

// Sets CriticalAngle, LightDir and the facet numbers of the entry list from
// RefractiveIndex, the view and the stone. Leaves the weights untouched.
void SetupIllumination();
// Weighs every listed entry; follows SetupIllumination.
void WeighEntryFacets();

// The rotation factors that turn dir onto +z.
struct Rotation {
  float c1 = 0.0f, s1 = 0.0f, c2 = 0.0f, s2 = 0.0f;
};
Rotation DirectionAngles(const Vec3& dir);
// Area of poly[1..n] after the rotation, in the x-y plane: the cross-section
// a parallel beam along the rotated direction presents. Never negative.
float ProjectedArea(int n, const Vec3* poly, const Rotation& rot);
// ProjectedArea(...) != 0, found without summing every triangle.
bool HasProjectedArea(int n, const Vec3* poly, const Rotation& rot);

}  // namespace trace
