// Where a stone's turns and mirrors about its axis take it.

#include "light/symmetry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace light {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Points found again after a turn or mirror, to a tolerance: sorted along
// x, so only the few within the tolerance in x are looked at.
class PointSet {
 public:
  PointSet(const std::vector<geometry::Vec3d>& points, double tolerance) : points_(points), tolerance_(tolerance) {
    order_.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) order_[i] = static_cast<int>(i);
    std::sort(order_.begin(), order_.end(), [&](int a, int b) { return X(a) < X(b); });
  }
  bool Holds(geometry::Vec3d p) const { return Find(p) >= 0; }
  // The index of a point within the tolerance of p, or -1.
  int Find(geometry::Vec3d p) const {
    const double t = tolerance_;
    auto i = std::lower_bound(order_.begin(), order_.end(), p.x - t, [&](int a, double x) { return X(a) < x; });
    for (; i != order_.end() && X(*i) <= p.x + t; ++i) {
      const geometry::Vec3d d = points_[static_cast<std::size_t>(*i)] - p;
      if (std::abs(d.y) <= t && std::abs(d.z) <= t) return *i;
    }
    return -1;
  }

 private:
  double X(int i) const { return points_[static_cast<std::size_t>(i)].x; }
  const std::vector<geometry::Vec3d>& points_;
  double tolerance_;
  std::vector<int> order_;
};

// The turn by `angle` about z, or the mirror in the vertical plane at
// angle / 2 when `mirror`.
struct Turn {
  Turn(double angle, bool mirror) : c(std::cos(angle)), s(std::sin(angle)), mirror(mirror) {}
  geometry::Vec3d operator()(geometry::Vec3d p) const {
    if (mirror) return {c * p.x + s * p.y, s * p.x - c * p.y, p.z};
    return {c * p.x - s * p.y, s * p.x + c * p.y, p.z};
  }
  double c, s;
  bool mirror;
};

// The corners are stored in single precision: a millionth of the stone's
// size is well above their rounding, and far below anything a figure
// could show.
double Tolerance(const Stone& stone) {
  double size = 0.0;
  for (const geometry::Vec3d& v : stone.vertices) size = std::max(size, geometry::Length(v));
  return 1e-6 * size;
}

// Facets found again must also face the way their images do. Normals are
// unit vectors, so this holds whatever the corners' tolerance: a stone with
// one corner far out (a damaged file) makes that tolerance so wide that any
// middle would pass for any other.
constexpr double kNormalTolerance = 1e-5;

bool SameNormal(geometry::Vec3d a, geometry::Vec3d b) {
  return std::abs(a.x - b.x) <= kNormalTolerance && std::abs(a.y - b.y) <= kNormalTolerance &&
         std::abs(a.z - b.z) <= kNormalTolerance;
}

// The facet the map takes facet f to, or -1 when none is there.
int ImageOf(const Stone& stone, const std::vector<geometry::Vec3d>& middles, const PointSet& facets, const Turn& map,
            std::size_t f) {
  const int image = facets.Find(map(middles[f]));
  if (image < 0) return -1;
  const geometry::Vec3d n = stone.facets[static_cast<std::size_t>(image)].plane.normal;
  return SameNormal(map(stone.facets[f].plane.normal), n) ? image : -1;
}

// Each facet's middle: the stone is convex, so its corners make it, and
// the middles tell its facets apart.
std::vector<geometry::Vec3d> Middles(const Stone& stone) {
  std::vector<geometry::Vec3d> middles;
  for (const Facet& f : stone.facets) {
    geometry::Vec3d m;
    for (int v : stone.CornersOf(f)) m += stone.vertices[static_cast<std::size_t>(v)];
    middles.push_back((1.0 / f.cornerCount) * m);
  }
  return middles;
}

}  // namespace

AxisSymmetry SymmetryOf(const Stone& stone) {
  AxisSymmetry none;
  if (stone.vertices.empty() || stone.facets.empty()) return none;
  const double tolerance = Tolerance(stone);
  if (!(tolerance > 0.0)) return none;
  const std::vector<geometry::Vec3d> middles = Middles(stone);
  const PointSet corners(stone.vertices, tolerance), facets(middles, tolerance);
  const auto holds = [&](double angle, bool mirror) {
    const Turn map(angle, mirror);
    for (const geometry::Vec3d& v : stone.vertices) {
      if (!corners.Holds(map(v))) return false;
    }
    for (std::size_t f = 0; f < middles.size(); ++f) {
      if (ImageOf(stone, middles, facets, map, f) < 0) return false;
    }
    return true;
  };
  // Any such map takes the corner farthest from the axis to a corner as far
  // from it at the same height: only those are tried.
  const auto radius = [](geometry::Vec3d p) { return std::hypot(p.x, p.y); };
  std::size_t far = 0;
  for (std::size_t i = 1; i < stone.vertices.size(); ++i) {
    if (radius(stone.vertices[i]) > radius(stone.vertices[far])) far = i;
  }
  const geometry::Vec3d p0 = stone.vertices[far];
  const double r0 = radius(p0);
  if (!(r0 > 10.0 * tolerance)) return none;
  const double a0 = std::atan2(p0.y, p0.x);
  // Tried in order of the turn, so the first that holds is the smallest.
  std::vector<std::pair<double, double>> ring;  // (turn, azimuth)
  for (const geometry::Vec3d& p : stone.vertices) {
    if (std::abs(p.z - p0.z) > tolerance || std::abs(radius(p) - r0) > tolerance) continue;
    const double a = std::atan2(p.y, p.x);
    double turn = std::remainder(a - a0, 2.0 * kPi);
    if (turn < 0.0) turn += 2.0 * kPi;
    ring.push_back({turn, a});
  }
  std::sort(ring.begin(), ring.end());
  double smallest = 2.0 * kPi;
  bool mirrored = false;
  double mirrorAngle = 0.0;
  for (const auto& [turn, a] : ring) {
    if (smallest == 2.0 * kPi && turn > 1e-9 && holds(turn, false)) smallest = turn;
    if (!mirrored && holds(a + a0, true)) {
      mirrored = true;
      mirrorAngle = 0.5 * (a + a0);
    }
  }
  AxisSymmetry s;
  const double order = 2.0 * kPi / smallest;
  s.order = std::max(1, static_cast<int>(std::lround(order)));
  // A smallest turn that is not a whole part of a circle would be a fault of
  // the tolerance: then only the mirror, if any, is trusted.
  if (std::abs(order - s.order) > 1e-6 || !holds(2.0 * kPi / s.order, false)) s.order = 1;
  s.mirrored = mirrored;
  s.mirrorDegrees = mirrorAngle * 180.0 / kPi;
  return s;
}


std::vector<FacetMap> FacetMapsFixing(const Stone& stone, const AxisSymmetry& symmetry, geometry::Vec3d v) {
  std::vector<FacetMap> maps;
  if (symmetry.order <= 1 && !symmetry.mirrored) return maps;
  // The maps as (angle, mirror): a turn by angle, or the mirror in the
  // plane at angle / 2.
  std::vector<std::pair<double, bool>> fixing;
  const double sector = 2.0 * kPi / symmetry.order;
  const double mirror = symmetry.mirrorDegrees * kPi / 180.0;
  const double r = std::hypot(v.x, v.y);
  if (r <= 1e-12 * geometry::Length(v)) {
    for (int k = 1; k < symmetry.order; ++k) fixing.push_back({k * sector, false});
    for (int k = 0; symmetry.mirrored && k < symmetry.order; ++k) fixing.push_back({2.0 * mirror + k * sector, true});
  } else if (symmetry.mirrored) {
    // Only a mirror whose plane holds v leaves it where it is; the plane's
    // angle is known to the corners' precision.
    const double at = std::atan2(v.y, v.x);
    for (int k = 0; k < symmetry.order; ++k) {
      const double plane = mirror + 0.5 * k * sector;
      if (std::abs(std::remainder(at - plane, kPi)) < 1e-6) fixing.push_back({2.0 * plane, true});
    }
  }
  const double tolerance = Tolerance(stone);
  const std::vector<geometry::Vec3d> middles = Middles(stone);
  const PointSet facets(middles, tolerance);
  for (const auto& [angle, mirrored] : fixing) {
    const Turn turn(angle, mirrored);
    FacetMap map;
    map.image.resize(middles.size());
    map.mirror = mirrored;
    if (mirrored) map.normal = {-std::sin(0.5 * angle), std::cos(0.5 * angle), 0.0};
    bool whole = true;
    for (std::size_t f = 0; f < middles.size() && whole; ++f) {
      map.image[f] = ImageOf(stone, middles, facets, turn, f);
      whole = map.image[f] >= 0;
    }
    if (whole) maps.push_back(std::move(map));
  }
  return maps;
}

}  // namespace light
