#pragma once

// The facets' planes packed number by number (all x parts of the normals,
// then all y parts, ...), padded to whole groups, for the one question a
// followed ray asks at every hit: which plane ahead does it meet first.

#include <vector>

#include "geometry/vec.h"

namespace light {

class PlaneTable {
 public:
  static constexpr int kGroup = 4;  // planes tested side by side

  PlaneTable() = default;
  explicit PlaneTable(const std::vector<geometry::Plane>& planes);

  // Of the planes whose normal points along d (normal . d > 0), other than
  // `skip`, the one a ray from p along d meets first (the smallest
  // (offset - normal . p) / (normal . d), negative when p lies beyond it);
  // among exact equals the lowest number. -1 when none points along d.
  // Made of exact comparisons of products only, so any machine finds the
  // same plane.
  int Nearest(geometry::Vec3d p, geometry::Vec3d d, int skip) const;

 private:
  std::vector<double> nx_, ny_, nz_, offset_;  // padded with planes that face nowhere
};

}  // namespace light
