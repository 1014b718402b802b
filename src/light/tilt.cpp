#include "light/tilt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "core/parallel.h"

namespace light {

std::vector<double> TiltSeries(double first, double last, double step, std::string& fault) {
  std::vector<double> out;
  if (!std::isfinite(first) || !std::isfinite(last) || !std::isfinite(step)) {
    fault = "the angles must be numbers";
  } else if (!(step > 0.0)) {
    fault = "STEP must be greater than 0";
  } else if (last < first) {
    fault = "A2 must not be below A1";
  } else if (first < -180.0 || last > 180.0) {
    fault = "tilts run from -180 to 180 degrees";
  } else if ((last - first) / step > 100000) {
    fault = "more than 100000 tilts; take a larger STEP";
  } else {
    const int count = static_cast<int>(std::floor((last - first) / step + 1e-9)) + 1;
    for (int k = 0; k < count; ++k) out.push_back(first + k * step);
  }
  return out;
}

std::vector<double> DefaultTiltAzimuths() { return {0.0, 45.0, 90.0, 135.0}; }

std::vector<Pose> PosesOf(const TiltPlan& plan) {
  std::vector<Pose> poses;
  for (std::size_t a = 0; a < plan.azimuths.size(); ++a) {
    for (double t : plan.tilts) {
      Pose p;
      p.axis = static_cast<int>(a);
      p.tilt = t;
      p.view = ViewFromAngles(plan.pavilion ? 180.0 - t : t, plan.azimuths[a]);
      poses.push_back(p);
    }
  }
  return poses;
}

Figures MeanFigures(const std::vector<Figures>& all) {
  Figures m;
  if (all.empty()) return m;
  for (const Figures& f : all) {
    m.iso += f.iso;
    m.cos += f.cos;
    m.isoHeadShadow += f.isoHeadShadow;
    m.cosHeadShadow += f.cosHeadShadow;
    m.headShadow += f.headShadow;
    m.window += f.window;
    m.surface += f.surface;
    m.unresolved += f.unresolved;
    m.projectedArea += f.projectedArea;
    m.geometryResidual += f.geometryResidual;
    AddCounts(m, f);
  }
  const double n = static_cast<double>(all.size());
  for (double* v : {&m.iso, &m.cos, &m.isoHeadShadow, &m.cosHeadShadow, &m.headShadow, &m.window, &m.surface,
                    &m.unresolved, &m.projectedArea, &m.geometryResidual}) {
    *v /= n;
  }
  return m;
}

namespace {

constexpr double kPi = 3.14159265358979323846;

// Points found again after a turn or mirror, to a tolerance: a grid of
// cells twice as wide as it, so a point's match lies in one of the (at
// most eight) cells its tolerance box touches.
class PointSet {
 public:
  PointSet(const std::vector<geometry::Vec3d>& points, double tolerance)
      : points_(points), tolerance_(tolerance), cell_(2.0 * tolerance) {
    for (std::size_t i = 0; i < points.size(); ++i) cells_[Key(Cell(points[i].x), Cell(points[i].y), Cell(points[i].z))].push_back(i);
  }
  bool Holds(geometry::Vec3d p) const {
    const double t = tolerance_;
    for (std::int64_t x = Cell(p.x - t); x <= Cell(p.x + t); ++x) {
      for (std::int64_t y = Cell(p.y - t); y <= Cell(p.y + t); ++y) {
        for (std::int64_t z = Cell(p.z - t); z <= Cell(p.z + t); ++z) {
          const auto it = cells_.find(Key(x, y, z));
          if (it == cells_.end()) continue;
          for (std::size_t i : it->second) {
            const geometry::Vec3d d = points_[i] - p;
            if (std::abs(d.x) <= t && std::abs(d.y) <= t && std::abs(d.z) <= t) return true;
          }
        }
      }
    }
    return false;
  }

 private:
  std::int64_t Cell(double v) const { return static_cast<std::int64_t>(std::floor(v / cell_)); }
  static std::uint64_t Key(std::int64_t x, std::int64_t y, std::int64_t z) {
    const auto u = [](std::int64_t v) { return static_cast<std::uint64_t>(v); };
    return (u(x) * 0x9e3779b97f4a7c15ull) ^ (u(y) * 0xc2b2ae3d27d4eb4full) ^ (u(z) * 0x165667b19e3779f9ull);
  }
  const std::vector<geometry::Vec3d>& points_;
  double tolerance_, cell_;
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> cells_;
};

// The turn by `angle` about z, or the mirror in the vertical plane at
// angle / 2 when `mirror`.
geometry::Vec3d Map(geometry::Vec3d p, double angle, bool mirror) {
  const double c = std::cos(angle), s = std::sin(angle);
  if (mirror) return {c * p.x + s * p.y, s * p.x - c * p.y, p.z};
  return {c * p.x - s * p.y, s * p.x + c * p.y, p.z};
}

}  // namespace

AxisSymmetry SymmetryOf(const Stone& stone) {
  AxisSymmetry none;
  if (stone.vertices.empty() || stone.facets.empty()) return none;
  double size = 0.0;
  for (const geometry::Vec3d& v : stone.vertices) size = std::max(size, geometry::Length(v));
  if (!(size > 0.0)) return none;
  // The corners are stored in single precision: a thousandth of a
  // millionth of the stone's size is well above their rounding, and far
  // below anything a figure could show.
  const double tolerance = 1e-6 * size;
  // The stone is convex: its corners make it, and each facet's middle tells
  // the facets apart as well.
  std::vector<geometry::Vec3d> middles;
  for (const Facet& f : stone.facets) {
    geometry::Vec3d m;
    for (int v : stone.CornersOf(f)) m += stone.vertices[static_cast<std::size_t>(v)];
    middles.push_back((1.0 / f.cornerCount) * m);
  }
  const PointSet corners(stone.vertices, tolerance), facets(middles, tolerance);
  const auto holds = [&](double angle, bool mirror) {
    for (const geometry::Vec3d& v : stone.vertices) {
      if (!corners.Holds(Map(v, angle, mirror))) return false;
    }
    for (const geometry::Vec3d& m : middles) {
      if (!facets.Holds(Map(m, angle, mirror))) return false;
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
  double smallest = 2.0 * kPi;
  bool mirrored = false;
  double mirrorAngle = 0.0;
  for (const geometry::Vec3d& p : stone.vertices) {
    if (std::abs(p.z - p0.z) > tolerance || std::abs(radius(p) - r0) > tolerance) continue;
    const double a = std::atan2(p.y, p.x);
    double turn = std::remainder(a - a0, 2.0 * kPi);
    if (turn < 0.0) turn += 2.0 * kPi;
    if (turn > 1e-9 && turn < smallest && holds(turn, false)) smallest = turn;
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

std::vector<int> FirstAlike(const std::vector<Pose>& poses, const AxisSymmetry& symmetry) {
  // A view direction stands for all its images: its angle from the axis
  // and its azimuth brought into one sector (and folded at the sector's
  // mirror), rounded far finer than any step a plan takes.
  const double sector = 2.0 * kPi / std::max(1, symmetry.order);
  const double mirror = symmetry.mirrorDegrees * kPi / 180.0;
  const auto rounded = [](double v) { return static_cast<std::int64_t>(std::llround(v * 1e9)); };
  std::map<std::pair<std::int64_t, std::int64_t>, int> first;
  std::vector<int> alike(poses.size());
  for (std::size_t k = 0; k < poses.size(); ++k) {
    const geometry::Vec3d v = poses[k].view.toViewer;
    const double r = std::hypot(v.x, v.y);
    const double polar = std::atan2(r, v.z);
    double u = 0.0;
    if (r > 1e-12) {
      u = std::fmod(std::atan2(v.y, v.x) - (symmetry.mirrored ? mirror : 0.0), sector);
      if (u < 0.0) u += sector;
      if (symmetry.mirrored && u > 0.5 * sector) u = sector - u;
      if (sector - u < 1e-12) u = 0.0;
    }
    const auto key = std::make_pair(rounded(polar), rounded(u));
    const auto [it, fresh] = first.emplace(key, static_cast<int>(k));
    alike[k] = fresh ? static_cast<int>(k) : it->second;
  }
  return alike;
}

TiltCurve TraceTiltCurve(const Stone& stone, const TiltPlan& plan, const Options& options,
                         const std::function<void(int, int)>& progress) {
  TiltCurve curve;
  curve.poses = PosesOf(plan);
  const int total = static_cast<int>(curve.poses.size());
  curve.figures.resize(curve.poses.size());
  // Without a directional lighting every figure depends on the view's
  // direction alone, so a pose the stone's symmetry takes to an earlier one
  // has that pose's figures.
  std::vector<int> alike(curve.poses.size());
  if (options.directional == nullptr) {
    alike = FirstAlike(curve.poses, SymmetryOf(stone));
  } else {
    for (int k = 0; k < total; ++k) alike[static_cast<std::size_t>(k)] = k;
  }
  std::vector<int> traced;
  std::vector<int> images(curve.poses.size(), 0);
  for (int k = 0; k < total; ++k) {
    const int first = alike[static_cast<std::size_t>(k)];
    if (first == k) traced.push_back(k);
    ++images[static_cast<std::size_t>(first)];
  }
  curve.traced = static_cast<int>(traced.size());
  std::mutex reporting;
  int done = 0;
  // The poses share the threads; each pose runs on one.
  Options one = options;
  one.threads = 1;
  core::ForEach(options.threads, 0, curve.traced, [&](int t) {
    const std::size_t k = static_cast<std::size_t>(traced[static_cast<std::size_t>(t)]);
    curve.figures[k] = TraceLight(stone, curve.poses[k].view, one);
    if (progress) {
      std::lock_guard<std::mutex> lock(reporting);
      for (int i = 0; i < images[k]; ++i) progress(++done, total);
    }
  });
  for (int k = 0; k < total; ++k) {
    const std::size_t first = static_cast<std::size_t>(alike[static_cast<std::size_t>(k)]);
    if (first != static_cast<std::size_t>(k)) curve.figures[static_cast<std::size_t>(k)] = curve.figures[first];
  }
  curve.mean = MeanFigures(curve.figures);
  return curve;
}

}  // namespace light
