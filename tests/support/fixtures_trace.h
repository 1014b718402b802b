#pragma once

// Stones whose light return can be worked out by hand.

#include "stone/stone.h"

namespace fixtures {

// A square table (facet 1, corners at x, y = +-half, z = 0) over a pavilion of
// four facets at 45 degrees meeting at (0, 0, -half): facets 2 (+x), 3 (+y),
// 4 (-x), 5 (-y). Seen from C 0 0, light enters the table straight down and
// meets a pavilion facet at 45 degrees: it leaves there when the critical
// angle is above 45 degrees (index below sqrt 2); otherwise it is reflected
// across to the opposite facet and straight up out of the table.
stone::StoneData TableOverPyramid(float half = 0.5f, int indexGear = 8);

// A box with half sizes hx, hy, hz: top 1, bottom 2, +x 3, -x 4, +y 5, -y 6.
stone::StoneData Box(float hx, float hy, float hz, int indexGear = 8);

}  // namespace fixtures
