#pragma once

// The turns and mirrors about the crown axis that take a stone onto itself:
// the figures of a view repeat in its images, so work can be shared.

#include <vector>

#include "geometry/vec.h"
#include "light/solid.h"

namespace light {

// The turns and mirrors about the crown axis (z) that take the stone onto
// itself, to the precision of its stored corners: turns by multiples of
// 360 / order degrees and, when mirrored, mirrors in the vertical planes at
// mirrorDegrees + k 180 / order from +x.
struct AxisSymmetry {
  int order = 1;
  bool mirrored = false;
  double mirrorDegrees = 0.0;
};
AxisSymmetry SymmetryOf(const Stone& stone);

// One of the symmetry's maps: the facet every facet goes to, and for a
// mirror the horizontal unit normal of its plane.
struct FacetMap {
  std::vector<int> image;
  bool mirror = false;
  geometry::Vec3d normal;
};

// Of the maps of the symmetry other than doing nothing, those that leave
// the direction v where it is (so the light a facet takes in from v is its
// image's, mirrored or turned).
std::vector<FacetMap> FacetMapsFixing(const Stone& stone, const AxisSymmetry& symmetry, geometry::Vec3d v);

}  // namespace light
