#pragma once

// The way the light has taken so far: the entry facet at depth 1, then every
// facet hit and the direction that reached it.

#include <array>
#include <cstdint>

#include "core/vec3.h"

namespace trace {

inline constexpr int kMaxPathDepth = 10;

extern std::int16_t PathDepth;
// Slot 0 unused; slots deeper than PathDepth are stale.
extern std::array<std::int16_t, kMaxPathDepth + 1> PathFacet;
// Slots 0 and 1 unused: the entry has no incoming direction.
extern std::array<core::Vec3, kMaxPathDepth + 1> PathDirection;

void StartPath(int entryFacet);
// Enters a hit on `facet` by a beam along `direction`; LeaveHit undoes it.
void EnterHit(int facet, const core::Vec3& direction);
void LeaveHit();

}  // namespace trace
