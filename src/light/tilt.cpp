#include "light/tilt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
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
}  // namespace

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
