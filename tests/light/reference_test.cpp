// The beam tree against one ray per point: patch by patch, and in the
// figures within what the grid can resolve.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "catalogue.h"
#include "geometry/polygon.h"
#include "reference_tracer.h"

namespace {

using geometry::Vec2d;

struct Patch {
  std::vector<Vec2d> outline;  // counter-clockwise
  light::PatchLight light;
};

class Collect : public light::PatchSink {
 public:
  explicit Collect(std::size_t facets) : byFacet(facets) {}
  void Patch(int entry, std::span<const Vec2d> outline, const light::PatchLight& light) override {
    ::Patch p{{outline.begin(), outline.end()}, light};
    if (geometry::SignedArea(outline) < 0) std::reverse(p.outline.begin(), p.outline.end());
    byFacet[entry].push_back(std::move(p));
  }
  std::vector<std::vector<::Patch>> byFacet;
};

// Distance from s to the nearest edge of the patch holding it; negative
// when no patch of the facet holds it.
double Locate(const std::vector<Patch>& patches, Vec2d s, const Patch*& found) {
  found = nullptr;
  for (const Patch& p : patches) {
    double nearest = 1e300;
    const std::size_t n = p.outline.size();
    for (std::size_t k = 0; k < n && nearest >= 0; ++k) {
      const Vec2d a = p.outline[k], b = p.outline[(k + 1) % n];
      const double len = std::hypot(b.x - a.x, b.y - a.y);
      if (len == 0) continue;
      nearest = std::min(nearest, geometry::Cross(b - a, s - a) / len);
    }
    if (nearest >= 0) {
      found = &p;
      return nearest;
    }
  }
  return -1;
}

struct Case {
  const char* stone;
  double ri;
  double polar, azimuth;
  int depth;
};

TEST(LightReference, OneRayPerPointAgreesWithTheBeamTree) {
  const Case cases[] = {
      {"ROUND.XYZ", 1.54, 0, 0, 8},
      {"ROUND.XYZ", 2.42, 23, 10, 6},
      {"EMERALD.XYZ", 1.76, 12, 60, 8},
      {"TRILLION.XYZ", 1.54, 150, 30, 8},  // from the pavilion side
  };
  const int n = 160;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stone) + " " + std::to_string(c.ri) + " " + std::to_string(c.polar));
    const light::Stone s = catalogue::Load(c.stone);
    const light::ViewFrame view = light::ViewFromAngles(c.polar, c.azimuth);
    light::Options o;
    o.refractiveIndex = c.ri;
    o.weightThreshold = 0;  // the rays have no threshold: the depth limit is all both stop at
    o.sliverShare = 0;
    o.depthLimit = c.depth;
    Collect patches(s.facets.size());
    const light::Figures exact = light::TraceLight(s, view, o, &patches);
    ASSERT_EQ(exact.overflows, 0);

    const reference::GridFigures grid = reference::TraceGrid(s, view, o, n);
    // Patch by patch: every grid point well inside a patch sees exactly the
    // patch's light; only points near an edge may differ.
    double lo[2] = {1e300, 1e300};
    for (const auto& p : s.vertices) {
      const Vec2d q = light::Project(view, p);
      lo[0] = std::min(lo[0], q.x), lo[1] = std::min(lo[1], q.y);
    }
    long inside = 0, compared = 0;
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        const Vec2d pt{lo[0] + (i + 0.5) * grid.cell, lo[1] + (j + 0.5) * grid.cell};
        const reference::RayLight ray = reference::TraceRay(s, view, o, pt);
        if (!ray.hit) continue;
        ++inside;
        const Patch* p = nullptr;
        const double d = Locate(patches.byFacet[ray.entryFacet], pt, p);
        if (d < 1e-9 * grid.cell * n) continue;
        ++compared;
        for (int z = 0; z < light::kZones; ++z) {
          ASSERT_NEAR(p->light.zone[z], ray.light.zone[z], 1e-9) << "zone " << z << " at " << pt.x << "," << pt.y;
        }
        ASSERT_NEAR(p->light.cosine, ray.light.cosine, 1e-9);
        ASSERT_NEAR(p->light.unresolved, ray.light.unresolved, 1e-9);
        ASSERT_NEAR(p->light.surface, ray.light.surface, 1e-12);
      }
    }
    EXPECT_GT(compared, 0.9 * inside);
    // The grid's figures: within three standard errors of as many random
    // points (a regular grid does better than that, never worse by much).
    const double tolerance = 3 * 0.5 / std::sqrt(static_cast<double>(inside));
    EXPECT_NEAR(grid.sampledArea, exact.projectedArea, tolerance * exact.projectedArea);
    const std::pair<double, double> pairs[] = {
        {exact.iso, grid.figures.iso},         {exact.cos, grid.figures.cos},
        {exact.isoHeadShadow, grid.figures.isoHeadShadow}, {exact.window, grid.figures.window},
        {exact.surface, grid.figures.surface}, {exact.unresolved, grid.figures.unresolved},
    };
    for (const auto& [e, g] : pairs) EXPECT_NEAR(e, g, tolerance);
  }
}

}  // namespace
