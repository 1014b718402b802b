// What must hold for every stone and view: the light adds up, and a
// stone's symmetries show in its figures.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "catalogue.h"
#include "design/design.h"
#include "geometry/polygon.h"
#include "light/model.h"
#include "light/symmetry.h"
#include "light/tilt.h"

namespace {

void ExpectSameFigures(const light::Figures& a, const light::Figures& b, double tol) {
  EXPECT_NEAR(a.iso, b.iso, tol);
  EXPECT_NEAR(a.cos, b.cos, tol);
  EXPECT_NEAR(a.isoHeadShadow, b.isoHeadShadow, tol);
  EXPECT_NEAR(a.cosHeadShadow, b.cosHeadShadow, tol);
  EXPECT_NEAR(a.window, b.window, tol);
  EXPECT_NEAR(a.surface, b.surface, tol);
  EXPECT_NEAR(a.unresolved, b.unresolved, tol);
}

TEST(LightInvariants, EnergyBalancesOnEveryCatalogueStone) {
  struct View {
    double polar, azimuth;
  } views[] = {{0, 0}, {10, 7}, {35, 45}, {70, 100}, {90, 3}, {120, 200}, {180, 0}, {-25, 33}};
  const double indices[] = {1.54, 2.42};
  for (const std::string& name : catalogue::Names()) {
    const light::Stone s = catalogue::Load(name);
    ASSERT_FALSE(s.facets.empty()) << name;
    for (const View& v : views) {
      for (double n : indices) {
        light::Options o;
        o.refractiveIndex = n;
        const light::Figures f = light::TraceLight(s, light::ViewFromAngles(v.polar, v.azimuth), o);
        SCOPED_TRACE(name + " " + std::to_string(v.polar) + "/" + std::to_string(v.azimuth) + " n " + std::to_string(n));
        EXPECT_NEAR(f.iso + f.window + f.surface + f.unresolved, 1.0, 1e-9);
        // The tiling is exact up to rounding: next to nothing is unplaced.
        EXPECT_LT(f.geometryResidual, 1e-7);
        EXPECT_EQ(f.overflows, 0);
        for (double x : {f.iso, f.cos, f.isoHeadShadow, f.cosHeadShadow, f.headShadow, f.window, f.surface}) {
          EXPECT_GE(x, 0.0);
          EXPECT_LE(x, 1.0);
        }
        EXPECT_LE(f.cos, f.iso + 1e-15);
        EXPECT_GT(f.projectedArea, 0.0);
      }
    }
  }
}

// The picture's patches tile the facets facing the viewer, and each patch's
// light adds up on its own.
class AreaSink : public light::PatchSink {
 public:
  void Patch(int, std::span<const geometry::Vec2d> outline, const light::PatchLight& l) override {
    const double a = std::abs(geometry::SignedArea(outline));
    area += a;
    double sum = l.surface + l.unresolved;
    for (double z : l.zone) sum += z;
    worst = std::max(worst, std::abs(sum - 1.0));
    iso += a * l.Iso(false);
  }
  double area = 0, worst = 0, iso = 0;
};

TEST(LightInvariants, PicturePatchesTileTheStoneAndBalanceEachOnItsOwn) {
  for (const char* name : {"ROUND.XYZ", "EMERALD.XYZ", "PRINCESS.XYZ"}) {
    const light::Stone s = catalogue::Load(name);
    for (double polar : {0.0, 27.0, 140.0}) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(polar));
      AreaSink sink;
      const light::ViewFrame view = light::ViewFromAngles(polar, 5);
      const light::Figures f = light::TraceLight(s, view, {}, &sink);
      // Short only by the slivers the tiling leaves (single-precision corners).
      EXPECT_NEAR(sink.area, f.projectedArea, 1e-7 * f.projectedArea);
      EXPECT_LT(sink.worst, 1e-12);
      // Where the stone's symmetry leaves the view in place (face up) the
      // figures are traced with it and the picture whole: their weak beams'
      // rays differ by a few 1e-4; elsewhere the one trace gives both.
      const bool shared = !light::FacetMapsFixing(s, light::SymmetryOf(s), view.toViewer).empty();
      EXPECT_NEAR(sink.iso / f.projectedArea, f.iso, shared ? 1e-3 : 1e-9);
      EXPECT_GT(f.patches, 0);
    }
  }
}

// One view spread over threads tells the sink the same patches in the same
// order and gives the very same figures as on one.
class Record : public light::PatchSink {
 public:
  void Patch(int entry, std::span<const geometry::Vec2d> outline, const light::PatchLight& l) override {
    seen.push_back({static_cast<double>(entry), l.Iso(false), l.unresolved});
    for (const geometry::Vec2d& p : outline) seen.push_back({p.x, p.y, 0});
  }
  bool WantsExits() const override { return true; }
  void Leave(const light::Exit& e) override { seen.push_back({static_cast<double>(e.path % 1000003), e.weight, e.area}); }
  std::vector<std::array<double, 3>> seen;
};

TEST(LightInvariants, OneViewOnManyThreadsIsTheSameAsOnOne) {
  const light::Stone s = catalogue::Load("PRINCESS.XYZ");
  const light::ViewFrame view = light::ViewFromAngles(25, 10);
  light::Options o;
  o.threads = 1;
  Record one, four;
  const light::Figures a = light::TraceLight(s, view, o, &one);
  o.threads = 4;
  const light::Figures b = light::TraceLight(s, view, o, &four);
  EXPECT_EQ(a.iso, b.iso);
  EXPECT_EQ(a.cos, b.cos);
  EXPECT_EQ(a.window, b.window);
  EXPECT_EQ(a.unresolved, b.unresolved);
  EXPECT_EQ(a.beams, b.beams);
  EXPECT_EQ(a.chainSteps, b.chainSteps);
  EXPECT_EQ(a.patches, b.patches);
  EXPECT_GT(a.patches, 100);
  EXPECT_TRUE(one.seen == four.seen);
}

TEST(LightInvariants, SymmetricDesignGivesTheSameFiguresOneStepRound) {
  // The round brilliant repeats every 12 teeth of its 96 (8-fold); the
  // trillion every third of its gear.
  struct Case {
    const char* name;
    int folds;
  } cases[] = {{"ROUND.XYZ", 8}, {"TRILLION.XYZ", 3}};
  for (const Case& c : cases) {
    const light::Stone s = catalogue::Load(c.name);
    const double step = 360.0 / c.folds;
    for (double polar : {17.0, 48.0, 155.0}) {
      const light::Figures a = light::TraceLight(s, light::ViewFromAngles(polar, 11.0), {});
      const light::Figures b = light::TraceLight(s, light::ViewFromAngles(polar, 11.0 + step), {});
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(polar));
      // The stone file holds singles, so a weak beam followed as its middle
      // ray may take another way in the turned view, with all its light:
      // at most a few times the share below which beams are not split.
      ExpectSameFigures(a, b, 2e-4);
      // And a view that is not a symmetry step away differs.
      const light::Figures other = light::TraceLight(s, light::ViewFromAngles(polar, 11.0 + step / 3), {});
      EXPECT_GT(std::abs(other.iso - a.iso) + std::abs(other.window - a.window), 1e-4);
    }
  }
}

TEST(LightInvariants, MirrorSymmetricDesignHasEvenTiltCurves) {
  const light::Stone s = catalogue::Load("ROUND.XYZ");
  light::TiltPlan plan;
  plan.tilts = {-30, -17, -4, 4, 17, 30};
  plan.azimuths = light::DefaultTiltAzimuths();
  // Progress comes one pose at a time, counting up to all of them.
  std::vector<int> reported;
  const light::TiltCurve curve = light::TraceTiltCurve(s, plan, {}, [&](int done, int total) {
    EXPECT_EQ(total, 24);
    reported.push_back(done);
  });
  ASSERT_EQ(curve.figures.size(), 24u);
  ASSERT_EQ(reported.size(), 24u);
  for (int k = 0; k < 24; ++k) EXPECT_EQ(reported[static_cast<std::size_t>(k)], k + 1);
  for (std::size_t axis = 0; axis < plan.azimuths.size(); ++axis) {
    for (std::size_t k = 0; k < plan.tilts.size() / 2; ++k) {
      const std::size_t base = axis * plan.tilts.size();
      SCOPED_TRACE("axis " + std::to_string(axis) + " tilt " + std::to_string(plan.tilts[k]));
      // Each side traced on its own (the curve traces one of the two and
      // gives the other its figures); as the turned views above: the
      // stone's corners are singles.
      const light::Figures near = light::TraceLight(s, curve.poses[base + k].view, {});
      const light::Figures far = light::TraceLight(s, curve.poses[base + plan.tilts.size() - 1 - k].view, {});
      ExpectSameFigures(near, far, 2e-4);
      ExpectSameFigures(curve.figures[base + k], near, 2e-4);
    }
  }
  // The mean is the mean of the poses, and the poses differ with the tilt.
  double sum = 0;
  for (const light::Figures& f : curve.figures) sum += f.iso;
  EXPECT_NEAR(curve.mean.iso, sum / 24, 1e-15);
  EXPECT_GT(std::abs(curve.figures[0].iso - curve.figures[2].iso), 1e-4);
}

TEST(LightInvariants, AStoneWhoseFacetsOverlapStopsAtTheBeamBudget) {
  // Every face of a cube given twice: each hit is found twice over, so the
  // beams double at every reflection; the budget ends the trace, and what
  // it could not follow is still accounted for.
  const light::Stone cube = light::Box({0.5, 0.5, 0.5});
  std::vector<std::vector<int>> outlines;
  for (int copy = 0; copy < 2; ++copy) {
    for (const light::Facet& f : cube.facets) {
      const auto corners = cube.CornersOf(f);
      outlines.emplace_back(corners.begin(), corners.end());
    }
  }
  const light::Stone doubled = light::MakeStone(cube.vertices, outlines, 4);
  light::Options o;
  o.refractiveIndex = 2.42;
  o.weightThreshold = 0;
  o.depthLimit = 60;
  o.beamBudget = 20000;
  o.threads = 1;
  const light::Figures f = light::TraceLight(doubled, light::ViewFromAngles(10, 20), o);
  EXPECT_TRUE(f.budgetSpent);
  EXPECT_LE(f.beams, o.beamBudget + 6);  // the entry beams are always traced
  EXPECT_NEAR(f.iso + f.window + f.surface + f.unresolved, 1.0, 1e-9);
  // Threads count their beams against the one budget a few dozen at a time.
  o.threads = 4;
  const light::Figures spread = light::TraceLight(doubled, light::ViewFromAngles(10, 20), o);
  EXPECT_TRUE(spread.budgetSpent);
  EXPECT_LE(spread.beams, o.beamBudget + 6 + 4 * 64);
  EXPECT_NEAR(spread.iso + spread.window + spread.surface + spread.unresolved, 1.0, 1e-9);
  // With the usual threshold a sound stone stays far below it.
  o.weightThreshold = light::Options{}.weightThreshold;
  const light::Figures sound = light::TraceLight(cube, light::ViewFromAngles(10, 20), o);
  EXPECT_FALSE(sound.budgetSpent);
  EXPECT_LT(sound.beams, 1000);
}

TEST(LightInvariants, FacetsThatShareNoCornersGiveTheSameFigures) {
  // Each facet given corners of its own: no facet knows its neighbours, so
  // every beam has to find its facets without walking across edges.
  const light::Stone shared = catalogue::Load("ROUND.XYZ");
  std::vector<geometry::Vec3d> vertices;
  std::vector<std::vector<int>> outlines;
  for (const light::Facet& f : shared.facets) {
    std::vector<int> outline;
    for (int v : shared.CornersOf(f)) {
      outline.push_back(static_cast<int>(vertices.size()));
      vertices.push_back(shared.vertices[static_cast<std::size_t>(v)]);
    }
    outlines.push_back(outline);
  }
  const light::Stone apart = light::MakeStone(vertices, outlines, shared.gear);
  ASSERT_EQ(apart.facets.size(), shared.facets.size());
  for (double polar : {0.0, 33.0, 160.0}) {
    SCOPED_TRACE(polar);
    ExpectSameFigures(light::TraceLight(apart, light::ViewFromAngles(polar, 8), {}),
                      light::TraceLight(shared, light::ViewFromAngles(polar, 8), {}), 1e-12);
  }
}

TEST(LightInvariants, TheStoneFileAndItsDesignGiveTheSameFigures) {
  // The catalogue's round and the design it was built from; the stone file
  // holds singles, so they agree to single precision.
  std::string text;
  std::string fault;
  ASSERT_TRUE(design::ReadAscFile(std::string(FACETLIGHT_DESIGNS_DIR) + "/src/round.asc", text, fault)) << fault;
  const light::Stone built = catalogue::Build(text);
  const light::Stone file = catalogue::Load("ROUND.XYZ");
  ASSERT_EQ(built.facets.size(), file.facets.size());
  const light::ViewFrame v = light::ViewFromAngles(20, 5);
  ExpectSameFigures(light::TraceLight(built, v, {}), light::TraceLight(file, v, {}), 1e-5);
}

}  // namespace
