// A stone's turns and mirrors about its axis share work: a tilt curve
// traces each view direction once (a pose that a turn or mirror takes to an
// earlier pose has that pose's figures), and one view traces each entry
// facet of a set that the maps leaving the view in place turn into each
// other once.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "catalogue.h"
#include "geometry/polygon.h"
#include "light/model.h"
#include "light/tilt.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A triangular prism whose top is turned 20 degrees from its bottom: three
// turns take it onto itself, no mirror does.
light::Stone TwistedPrism() {
  std::vector<geometry::Vec3d> v;
  for (int z : {-1, 1}) {
    for (int i = 0; i < 3; ++i) {
      const double a = (120.0 * i + (z > 0 ? 20.0 : 0.0)) * kPi / 180.0;
      v.push_back({std::cos(a), std::sin(a), static_cast<double>(z)});
    }
  }
  std::vector<std::vector<int>> faces = {{0, 1, 2}, {3, 4, 5}};
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    faces.push_back({i, j, 3 + i});
    faces.push_back({3 + i, j, 3 + j});
  }
  return light::MakeStone(v, faces, 96);
}

light::Stone Shifted(light::Stone s, geometry::Vec3d by) {
  std::vector<std::vector<int>> faces;
  for (const light::Facet& f : s.facets) {
    const std::span<const int> c = s.CornersOf(f);
    faces.emplace_back(c.begin(), c.end());
  }
  for (geometry::Vec3d& p : s.vertices) p = p + by;
  return light::MakeStone(s.vertices, faces, s.gear);
}

// Whether turning by `degrees` (or mirroring in the plane at `degrees`)
// about z takes every corner of the stone to a corner.
bool TakesOntoItself(const light::Stone& s, double degrees, bool mirror) {
  const double a = degrees * kPi / 180.0 * (mirror ? 2.0 : 1.0), c = std::cos(a), sn = std::sin(a);
  for (const geometry::Vec3d& p : s.vertices) {
    const geometry::Vec3d q = mirror ? geometry::Vec3d{c * p.x + sn * p.y, sn * p.x - c * p.y, p.z}
                                     : geometry::Vec3d{c * p.x - sn * p.y, sn * p.x + c * p.y, p.z};
    bool found = false;
    for (const geometry::Vec3d& r : s.vertices) found = found || geometry::Length(r - q) < 1e-5;
    if (!found) return false;
  }
  return true;
}

TEST(TiltSymmetry, FoundForCatalogueAndBuiltStones) {
  struct Case {
    std::string name;
    light::Stone stone;
    int order;
    bool mirrored;
  };
  const std::vector<Case> cases = {
      {"ROUND", catalogue::Load("ROUND.XYZ"), 8, true},
      {"SINGLE", catalogue::Load("SINGLE.XYZ"), 8, true},
      {"PRINCESS", catalogue::Load("PRINCESS.XYZ"), 4, true},
      {"TRILLION", catalogue::Load("TRILLION.XYZ"), 3, true},
      {"OVAL", catalogue::Load("OVAL.XYZ"), 2, true},
      {"EMERALD", catalogue::Load("EMERALD.XYZ"), 2, true},
      {"square box", light::Box({1, 1, 2}), 4, true},
      {"oblong box", light::Box({1, 2, 3}), 2, true},
      // Off the axis along x: only the mirror in the x-z plane is left.
      {"box off the axis", Shifted(light::Box({1, 1, 1}), {0.25, 0, 0}), 1, true},
      {"box off the axis both ways", Shifted(light::Box({1, 1, 1}), {0.25, 0.4, 0}), 1, false},
      {"twisted prism", TwistedPrism(), 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const light::AxisSymmetry s = light::SymmetryOf(c.stone);
    EXPECT_EQ(s.order, c.order);
    EXPECT_EQ(s.mirrored, c.mirrored);
    // What was found holds, by a separate check on the corners.
    EXPECT_TRUE(TakesOntoItself(c.stone, 360.0 / s.order, false));
    if (s.mirrored) {
      EXPECT_TRUE(TakesOntoItself(c.stone, s.mirrorDegrees, true));
      EXPECT_TRUE(TakesOntoItself(c.stone, s.mirrorDegrees + 180.0 / s.order, true));
    }
  }
  EXPECT_EQ(light::SymmetryOf(light::Stone{}).order, 1);
}

light::TiltPlan Plan(std::vector<double> tilts) {
  light::TiltPlan plan;
  plan.tilts = std::move(tilts);
  plan.azimuths = light::DefaultTiltAzimuths();
  return plan;
}

int Distinct(const std::vector<int>& alike) {
  int n = 0;
  for (std::size_t k = 0; k < alike.size(); ++k) n += alike[k] == static_cast<int>(k);
  return n;
}

TEST(TiltSymmetry, PosesAlikeUnderTheSymmetry) {
  const std::vector<light::Pose> poses = light::PosesOf(Plan({-30, -4, 0, 4, 30}));
  // Eight turns and mirrors between them: the four axes, and either side
  // of each, are one; face up is face up on every axis.
  const std::vector<int> round = light::FirstAlike(poses, {8, true, 22.5});
  EXPECT_EQ(Distinct(round), 3);
  for (std::size_t k = 0; k < poses.size(); ++k) {
    const int first = round[k];
    EXPECT_LE(first, static_cast<int>(k));
    EXPECT_EQ(std::abs(poses[static_cast<std::size_t>(first)].tilt), std::abs(poses[k].tilt));
  }
  // No symmetry: only face up repeats.
  EXPECT_EQ(Distinct(light::FirstAlike(poses, {})), 20 - 3);
  // A half turn makes each side of an axis the other's image; the axes
  // stay apart without a mirror.
  EXPECT_EQ(Distinct(light::FirstAlike(poses, {2, false, 0.0})), 4 * 2 + 1);
  // A mirror alone, in the plane at 0 degrees, takes the axis at 135 to
  // the one at 45 with the sides swapped.
  const std::vector<int> mirror = light::FirstAlike(poses, {1, true, 0.0});
  EXPECT_EQ(mirror[15 + 4], 5 + 0);  // 135 at +30 is the image of 45 at -30
  EXPECT_EQ(mirror[15 + 0], 5 + 4);
}

TEST(TiltSymmetry, CurveTracesEachDirectionOnceAndTheImagesAgree) {
  const light::Stone s = catalogue::Load("ROUND.XYZ");
  const light::TiltPlan plan = Plan({-30, -17, -4, 4, 17, 30});
  std::vector<int> reported;
  const light::TiltCurve curve = light::TraceTiltCurve(s, plan, {}, [&](int done, int total) {
    EXPECT_EQ(total, 24);
    reported.push_back(done);
  });
  EXPECT_EQ(curve.traced, 3);
  ASSERT_EQ(reported.size(), 24u);
  for (int k = 0; k < 24; ++k) EXPECT_EQ(reported[static_cast<std::size_t>(k)], k + 1);
  for (std::size_t k = 0; k < curve.poses.size(); ++k) {
    SCOPED_TRACE("pose " + std::to_string(k));
    // Each pose traced on its own agrees with the figures it was given, as
    // far as the weak beams' single rays let two turned views agree.
    const light::Figures own = light::TraceLight(s, curve.poses[k].view, {});
    const light::Figures& got = curve.figures[k];
    for (auto [a, b] : {std::pair{own.iso, got.iso}, {own.cos, got.cos}, {own.isoHeadShadow, got.isoHeadShadow},
                        {own.window, got.window}, {own.unresolved, got.unresolved}}) {
      EXPECT_NEAR(a, b, 2e-4);
    }
    EXPECT_NEAR(own.surface, got.surface, 1e-9);  // single-precision corners
  }
}

TEST(TiltSymmetry, NothingSharedWithoutSymmetryOrUnderADirectionalLight) {
  const light::Stone s = Shifted(light::Box({1, 0.8, 0.6}), {0.2, 0.3, 0});
  const light::TiltPlan plan = Plan({-20, 0, 20});
  const light::TiltCurve curve = light::TraceTiltCurve(s, plan, {});
  EXPECT_EQ(curve.traced, 12 - 3);  // face up repeats on each axis
  for (std::size_t k = 0; k < curve.poses.size(); ++k) {
    EXPECT_EQ(curve.figures[k].iso, light::TraceLight(s, curve.poses[k].view, {}).iso);
  }
  // A light that depends on the screen's right: turned views differ.
  struct Right : light::DirectionalLighting {
    double LightFrom(geometry::Vec3d d) const override { return d.x > 0.0 ? 1.0 : 0.0; }
  } right;
  light::Options o;
  o.directional = &right;
  const light::TiltCurve lit = light::TraceTiltCurve(catalogue::Load("ROUND.XYZ"), plan, o);
  EXPECT_EQ(lit.traced, 12);
}

}  // namespace

namespace {

// Adds up the picture's patches as figures. A sink that wants the exits
// (as fire's does) is drawn with every entry facet traced whole.
class Summing : public light::PatchSink {
 public:
  explicit Summing(bool exits = false) : exits_(exits) {}
  bool WantsExits() const override { return exits_; }
  void Patch(int entry, std::span<const geometry::Vec2d> outline, const light::PatchLight& light) override {
    geometry::Vec2d middle{0, 0};
    for (const geometry::Vec2d& p : outline) middle = middle + (1.0 / static_cast<double>(outline.size())) * p;
    patches.push_back({entry, geometry::SignedArea(outline), middle});
    const double a = std::abs(geometry::SignedArea(outline));
    iso += a * light.Iso(false);
    cos += a * light.Cos(false);
    isoHeadShadow += a * light.Iso(true);
    headShadow += a * light.zone[light::kBlocked];
    window += a * light.zone[light::kBehind];
    surface += a * light.surface;
    unresolved += a * light.unresolved;
  }
  // As shares of the projected area.
  light::Figures Figures(double area) const {
    light::Figures f;
    f.iso = iso / area;
    f.cos = cos / area;
    f.isoHeadShadow = isoHeadShadow / area;
    f.headShadow = headShadow / area;
    f.window = window / area;
    f.surface = surface / area;
    f.unresolved = unresolved / area;
    return f;
  }
  struct Seen {
    int entry;
    double signedArea;
    geometry::Vec2d middle;  // of the corners
  };
  std::vector<Seen> patches;

 private:
  bool exits_;
  double iso = 0, cos = 0, isoHeadShadow = 0, headShadow = 0, window = 0, surface = 0, unresolved = 0;
};

std::vector<std::pair<double, double>> LightFigures(const light::Figures& a, const light::Figures& b) {
  return {{a.iso, b.iso},         {a.cos, b.cos},         {a.isoHeadShadow, b.isoHeadShadow}, {a.headShadow, b.headShadow},
          {a.window, b.window},   {a.surface, b.surface}, {a.unresolved, b.unresolved}};
}

TEST(ViewSymmetry, MapsThatLeaveTheViewWhereItIs) {
  const light::Stone s = catalogue::Load("ROUND.XYZ");
  const light::AxisSymmetry sym = light::SymmetryOf(s);
  const auto at = [](double polar, double azimuth) { return light::ViewFromAngles(polar, azimuth).toViewer; };
  // Face up every turn and mirror but doing nothing; in a mirror's plane
  // that mirror; off every mirror's plane none.
  EXPECT_EQ(light::FacetMapsFixing(s, sym, at(0, 0)).size(), 15u);
  EXPECT_EQ(light::FacetMapsFixing(s, sym, at(30, sym.mirrorDegrees + 45)).size(), 1u);
  EXPECT_EQ(light::FacetMapsFixing(s, sym, at(-30, sym.mirrorDegrees)).size(), 1u);
  EXPECT_EQ(light::FacetMapsFixing(s, sym, at(30, sym.mirrorDegrees + 5)).size(), 0u);
  EXPECT_TRUE(light::FacetMapsFixing(s, {}, at(0, 0)).empty());
  int mirrors = 0;
  for (const light::FacetMap& map : light::FacetMapsFixing(s, sym, at(0, 0))) {
    const std::vector<int>& image = map.image;
    mirrors += map.mirror;
    if (map.mirror) {
      // The plane's normal is level, and the mirror in it takes corners to corners.
      EXPECT_NEAR(map.normal.z, 0.0, 1e-15);
      const double plane = std::atan2(map.normal.y, map.normal.x) * 180.0 / kPi - 90.0;
      EXPECT_TRUE(TakesOntoItself(s, plane, true));
    }
    // Each a shuffle of the facets that keeps their tilt and size.
    std::vector<int> hits(s.facets.size(), 0);
    for (std::size_t f = 0; f < image.size(); ++f) {
      ASSERT_GE(image[f], 0);
      const light::Facet& a = s.facets[f];
      const light::Facet& b = s.facets[static_cast<std::size_t>(image[f])];
      ++hits[static_cast<std::size_t>(image[f])];
      EXPECT_NEAR(a.plane.normal.z, b.plane.normal.z, 1e-6);
      EXPECT_NEAR(a.plane.offset, b.plane.offset, 1e-5);
      EXPECT_EQ(a.cornerCount, b.cornerCount);
    }
    for (int h : hits) EXPECT_EQ(h, 1);
  }
  EXPECT_EQ(mirrors, 8);
}

TEST(ViewSymmetry, FiguresSharedAmongImagesOfEntryFacetsAgreeWithEveryFacetTraced) {
  // An entry facet that a map leaving V in place takes to another takes its
  // light, and one that mirrors take to itself is traced on one side of
  // them; a picture with exits traces every entry facet whole.
  struct Case {
    const char* name;
    double polar, azimuth, n;
  } cases[] = {{"ROUND.XYZ", 0, 0, 2.417},     {"ROUND.XYZ", 35, 22.5, 2.417}, {"PRINCESS.XYZ", 0, 0, 2.417},
               {"PRINCESS.XYZ", -25, 45, 1.544}, {"TRILLION.XYZ", 20, 60, 2.417}, {"EMERALD.XYZ", 30, 90, 1.544},
               {"OVAL.XYZ", 0, 0, 2.417}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.polar) + "/" + std::to_string(c.azimuth));
    const light::Stone s = catalogue::Load(c.name);
    light::Options o;
    o.refractiveIndex = c.n;
    const light::ViewFrame view = light::ViewFromAngles(c.polar, c.azimuth);
    const light::Figures shared = light::TraceLight(s, view, o);
    EXPECT_NEAR(shared.iso + shared.window + shared.surface + shared.unresolved, 1.0, 1e-9);
    // The same on any number of threads.
    o.threads = 3;
    const light::Figures threaded = light::TraceLight(s, view, o);
    EXPECT_EQ(threaded.iso, shared.iso);
    EXPECT_EQ(threaded.window, shared.window);
    EXPECT_EQ(threaded.beams, shared.beams);
    // The weak beams' single rays differ where a beam is cut at a mirror,
    // by up to a few 1e-4 at the defaults; followed far finer the two agree.
    o.weightThreshold = 1e-6;
    Summing picture(true);
    const light::Figures fine = light::TraceLight(s, view, o, &picture);
    const light::Figures all = picture.Figures(fine.projectedArea);
    for (auto [a, b] : LightFigures(all, fine)) EXPECT_NEAR(a, b, 5e-5);
    EXPECT_NEAR(all.iso + all.window + all.surface + all.unresolved, 1.0, 1e-6);
    EXPECT_NEAR(fine.iso + fine.window + fine.surface + fine.unresolved, 1.0, 1e-9);
  }
}

// Each patch lies in the entry facet it is told for and turns the way its
// outline does, and each facet's patches cover it.
void ExpectPatchesTileTheirFacets(const light::Stone& s, const light::ViewFrame& view, const Summing& picture) {
  std::vector<double> covered(s.facets.size(), 0.0);
  int outside = 0, turned = 0;
  for (const Summing::Seen& p : picture.patches) {
    const light::Facet& f = s.facets[static_cast<std::size_t>(p.entry)];
    std::vector<geometry::Vec2d> outline;
    for (int v : s.CornersOf(f)) outline.push_back(light::Project(view, s.vertices[static_cast<std::size_t>(v)]));
    const double turn = geometry::SignedArea(outline);
    if ((p.signedArea > 0) != (turn > 0) && std::abs(p.signedArea) > 1e-9 * std::abs(turn)) ++turned;
    for (std::size_t i = 0; i < outline.size(); ++i) {
      const geometry::Vec2d a = outline[i], b = outline[(i + 1) % outline.size()];
      const double side = (b.x - a.x) * (p.middle.y - a.y) - (b.y - a.y) * (p.middle.x - a.x);
      if (side * turn < -1e-9 * std::abs(turn)) {
        ++outside;
        break;
      }
    }
    covered[static_cast<std::size_t>(p.entry)] += std::abs(p.signedArea);
  }
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(turned, 0);
  std::vector<double> areas(s.facets.size(), 0.0);
  double total = 0.0;
  for (std::size_t e = 0; e < s.facets.size(); ++e) {
    if (!(geometry::Dot(s.facets[e].plane.normal, view.toViewer) > 0.0)) continue;
    std::vector<geometry::Vec2d> outline;
    for (int v : s.CornersOf(s.facets[e])) outline.push_back(light::Project(view, s.vertices[static_cast<std::size_t>(v)]));
    areas[e] = std::abs(geometry::SignedArea(outline));
    total += areas[e];
  }
  // To the corners' single precision (facets edge-on have next to no area).
  for (std::size_t e = 0; e < s.facets.size(); ++e) EXPECT_NEAR(covered[e], areas[e], 1e-7 * total) << "facet " << e;
}

TEST(ViewSymmetry, FiguresTheSameWithAndWithoutAPicture) {
  // The printed figures must not depend on whether a picture is drawn: the
  // same trace gives them either way, on one thread or several. A picture
  // of patches alone is that trace's, its parts turned and mirrored into
  // place; one with exits (fire's) is traced whole, apart.
  const light::Stone round = catalogue::Load("ROUND.XYZ");
  const double mirror = light::SymmetryOf(round).mirrorDegrees;
  struct Case {
    const char* name;
    light::Stone stone;
    light::ViewFrame view;
    double wholeWithin;  // of the figures, from a picture traced whole
  } cases[] = {{"round face up", round, light::ViewFromAngles(0, 0), 2e-3},
               {"round tilted in a mirror's plane", round, light::ViewFromAngles(20, mirror), 2e-3},
               {"princess face up", catalogue::Load("PRINCESS.XYZ"), light::ViewFromAngles(0, 0), 2e-3},
               {"round off its axis (no symmetry): nothing shared", Shifted(round, {0.03, 0.05, 0}),
                light::ViewFromAngles(20, mirror), 1e-6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int threads : {1, 3}) {
      light::Options o;
      o.threads = threads;
      const light::Figures alone = light::TraceLight(c.stone, c.view, o);
      for (bool exits : {false, true}) {
        SCOPED_TRACE(exits ? "with exits" : "patches alone");
        Summing picture(exits);
        const light::Figures drawn = light::TraceLight(c.stone, c.view, o, &picture);
        for (auto [a, b] : LightFigures(alone, drawn)) EXPECT_EQ(a, b);
        EXPECT_EQ(alone.directional, drawn.directional);
        EXPECT_EQ(alone.projectedArea, drawn.projectedArea);
        EXPECT_EQ(drawn.patches, static_cast<std::int64_t>(picture.patches.size()));
        ExpectPatchesTileTheirFacets(c.stone, c.view, picture);
        // The patches carry all the light (up to slivers and the rounding of
        // their outlines); patches alone give the figures themselves.
        const light::Figures whole = picture.Figures(drawn.projectedArea);
        EXPECT_NEAR(whole.iso + whole.window + whole.surface + whole.unresolved, 1.0, 1e-6);
        for (auto [a, b] : LightFigures(whole, drawn)) EXPECT_NEAR(a, b, exits ? c.wholeWithin : 1e-6);
      }
    }
  }
  EXPECT_EQ(light::SymmetryOf(cases[3].stone).order, 1);
  EXPECT_FALSE(light::SymmetryOf(cases[3].stone).mirrored);
}

}  // namespace
