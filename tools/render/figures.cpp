#include <cmath>

#include "render/render.h"

namespace render {

double PatchArea(const Patch& patch) {
  const std::size_t n = patch.points.size();
  if (n < 3) return 0.0;
  // Whole-pixel corners: every product and sum is exact in a double.
  double twice = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const platform::PointType& a = patch.points[i];
    const platform::PointType& b = patch.points[(i + 1) % n];
    twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return std::fabs(twice) / 2.0;
}

Figures ComputeFigures(const std::vector<Patch>& patches, const trace::TraceStats& stats) {
  Figures f;
  std::array<double, kGreys> area{};
  for (const Patch& p : patches) {
    if (p.colour >= 0 && p.colour < kGreys) area[static_cast<std::size_t>(p.colour)] += PatchArea(p);
  }
  double upward = 0.0, weighted = 0.0;
  for (int k = 0; k < kGreys; ++k) {
    f.paintedArea += area[k];
    if (k <= 7) upward += area[k];
    weighted += k * area[k];
  }
  if (f.paintedArea > 0.0) {
    for (int k = 0; k < kGreys; ++k) f.share[k] = area[k] / f.paintedArea;
    f.upwardShare = upward / f.paintedArea;
    f.meanGrey = weighted / f.paintedArea;
  }
  f.patches = static_cast<long>(patches.size());
  if (!stats.replayed) {
    f.beams = stats.beamsTraced;
    f.depthLimitDrops = stats.depthLimitDrops;
    f.oversizeDrops = stats.oversizeDrops;
    f.hitBudgetSpent = stats.hitBudgetSpent;
  }
  return f;
}

}  // namespace render
