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
  // `skip`, the one a ray from p along d meets first: the smallest distance
  // (offset - normal . p) / (normal . d), negative when p lies beyond the
  // plane, and of exact equals the lowest number. Sets `distance` to it;
  // -1, `distance` untouched, when none points along d. The same plane and
  // distance on any machine.
  int Nearest(geometry::Vec3d p, geometry::Vec3d d, int skip, double& distance) const {
    // The plane left out is seldom the nearest of all (a ray that turned
    // at it points away from it), so it is left out only when it is.
    const int count = static_cast<int>(nx_.size());
    double t = 0.0;
    const int at = ScanAll(nx_.data(), ny_.data(), nz_.data(), offset_.data(), count, p.x, p.y, p.z, d.x, d.y, d.z, t);
    if (at != skip) {
      if (at >= 0) distance = t;
      return at;
    }
    if (at < 0) return -1;
    return ScanSkipping(nx_.data(), ny_.data(), nz_.data(), offset_.data(), count, p.x, p.y, p.z, d.x, d.y, d.z, skip,
                        distance);
  }

 private:
  static int ScanAll(const double* nx, const double* ny, const double* nz, const double* offset, int count, double px,
                     double py, double pz, double dx, double dy, double dz, double& distance);
  static int ScanSkipping(const double* nx, const double* ny, const double* nz, const double* offset, int count,
                          double px, double py, double pz, double dx, double dy, double dz, int skip,
                          double& distance);

  std::vector<double> nx_, ny_, nz_, offset_;  // padded with planes that face nowhere
};

}  // namespace light
