// A stone's turns and mirrors about its axis share work: a tilt curve
// traces each view direction once (a pose that a turn or mirror takes to an
// earlier pose has that pose's figures), and one view traces each entry
// facet of a set that the maps leaving the view in place turn into each
// other once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// A damaged stone: one corner of the box flung far out along -y, so far
// that a tolerance taken from the stone's size would let any point pass
// for any other.
light::Stone FlungCorner() {
  light::Stone s = light::Box({1, 0.8, 0.6});
  std::vector<std::vector<int>> faces;
  for (const light::Facet& f : s.facets) {
    const std::span<const int> c = s.CornersOf(f);
    faces.emplace_back(c.begin(), c.end());
  }
  s.vertices[0].y = -5e17;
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
      {"box with a corner flung far out", FlungCorner(), 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const light::AxisSymmetry s = light::SymmetryOf(c.stone);
    EXPECT_EQ(s.order, c.order);
    EXPECT_EQ(s.mirrored, c.mirrored);
    // What was found holds, by a separate check on the corners.
    if (s.order > 1) EXPECT_TRUE(TakesOntoItself(c.stone, 360.0 / s.order, false));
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

// Adds up the picture's patches: a view traced with a sink draws every
// entry facet traced whole, so these are the whole trace's figures.
class Summing : public light::PatchSink {
 public:
  void Patch(int, std::span<const geometry::Vec2d> outline, const light::PatchLight& light) override {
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

 private:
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
  // The picture traces every entry facet whole; the figures are shared: an
  // entry facet that a map leaving V in place takes to another takes its
  // light, and one that mirrors take to itself is traced on one side of them.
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
    Summing picture;
    const light::Figures fine = light::TraceLight(s, view, o, &picture);
    const light::Figures all = picture.Figures(fine.projectedArea);
    for (auto [a, b] : LightFigures(all, fine)) EXPECT_NEAR(a, b, 5e-5);
    EXPECT_NEAR(all.iso + all.window + all.surface + all.unresolved, 1.0, 1e-6);
    EXPECT_NEAR(fine.iso + fine.window + fine.surface + fine.unresolved, 1.0, 1e-9);
  }
}

TEST(ViewSymmetry, FiguresTheSameWithAndWithoutAPicture) {
  // The printed figures must not depend on whether a picture is drawn: the
  // same trace gives them either way, on one thread or several; the
  // picture's patches are still the whole stone's.
  const light::Stone round = catalogue::Load("ROUND.XYZ");
  const double mirror = light::SymmetryOf(round).mirrorDegrees;
  struct Case {
    const char* name;
    light::Stone stone;
    light::ViewFrame view;
    double wholeWithin;  // of the figures from the picture's patches
  } cases[] = {{"round face up", round, light::ViewFromAngles(0, 0), 2e-3},
               {"round tilted in a mirror's plane", round, light::ViewFromAngles(20, mirror), 2e-3},
               {"round off its axis (no symmetry): nothing shared", Shifted(round, {0.03, 0.05, 0}),
                light::ViewFromAngles(20, mirror), 1e-6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int threads : {1, 3}) {
      light::Options o;
      o.threads = threads;
      const light::Figures alone = light::TraceLight(c.stone, c.view, o);
      Summing picture;
      const light::Figures drawn = light::TraceLight(c.stone, c.view, o, &picture);
      for (auto [a, b] : LightFigures(alone, drawn)) EXPECT_EQ(a, b);
      EXPECT_EQ(alone.directional, drawn.directional);
      EXPECT_EQ(alone.projectedArea, drawn.projectedArea);
      EXPECT_GT(drawn.patches, 0);
      // The patches tile the whole stone and carry all its light (up to
      // slivers and the rounding of their outlines).
      const light::Figures whole = picture.Figures(drawn.projectedArea);
      EXPECT_NEAR(whole.iso + whole.window + whole.surface + whole.unresolved, 1.0, 1e-6);
      for (auto [a, b] : LightFigures(whole, drawn)) EXPECT_NEAR(a, b, c.wholeWithin);
    }
  }
  EXPECT_EQ(light::SymmetryOf(cases[2].stone).order, 1);
  EXPECT_FALSE(light::SymmetryOf(cases[2].stone).mirrored);
}

}  // namespace

namespace {

// Keeps the patches to paint them.
class Keep : public light::PatchSink {
 public:
  void Patch(int, std::span<const geometry::Vec2d> outline, const light::PatchLight&) override {
    patches.emplace_back(outline.begin(), outline.end());
  }
  std::vector<std::vector<geometry::Vec2d>> patches;
};

// Paints each patch into the pixels whose centres it holds (as the page and
// the studio paint pictures) and counts the pixels of the stone left bare.
int BarePixels(const light::Stone& s, const light::ViewFrame& view, const std::vector<std::vector<geometry::Vec2d>>& patches,
               int size) {
  double radius = 0.0;
  for (const geometry::Vec3d& p : s.vertices) {
    const geometry::Vec2d q = light::Project(view, p);
    radius = std::max(radius, std::hypot(q.x, q.y));
  }
  const double scale = 0.47 * size / radius, c = 0.5 * size;
  std::vector<char> painted(static_cast<std::size_t>(size) * size, 0), stone(painted.size(), 0);
  const auto paint = [&](const std::vector<geometry::Vec2d>& outline, std::vector<char>& into) {
    std::vector<double> xs;
    for (int row = 0; row < size; ++row) {
      const double yc = row + 0.5;
      xs.clear();
      for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        const double x0 = c + scale * outline[j].x, y0 = c - scale * outline[j].y;
        const double x1 = c + scale * outline[i].x, y1 = c - scale * outline[i].y;
        if ((y0 <= yc) == (y1 <= yc)) continue;
        xs.push_back(x0 + (yc - y0) * (x1 - x0) / (y1 - y0));
      }
      std::sort(xs.begin(), xs.end());
      for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
        const int from = std::max(0, static_cast<int>(std::ceil(xs[k] - 0.5)));
        const int to = std::min(size, static_cast<int>(std::ceil(xs[k + 1] - 0.5)));
        for (int x = from; x < to; ++x) into[static_cast<std::size_t>(row) * size + x] = 1;
      }
    }
  };
  for (const auto& p : patches) paint(p, painted);
  for (const light::Facet& f : s.facets) {
    if (!(geometry::Dot(f.plane.normal, view.toViewer) > 0.0)) continue;
    std::vector<geometry::Vec2d> outline;
    for (int v : s.CornersOf(f)) outline.push_back(light::Project(view, s.vertices[static_cast<std::size_t>(v)]));
    // Only well inside: a pixel centre on a facet's edge may fall either way.
    geometry::Vec2d m{0, 0};
    for (const geometry::Vec2d& p : outline) m = m + (1.0 / static_cast<double>(outline.size())) * p;
    for (geometry::Vec2d& p : outline) p = m + 0.98 * (p - m);
    paint(outline, stone);
  }
  int bare = 0;
  for (std::size_t i = 0; i < stone.size(); ++i) bare += stone[i] && !painted[i];
  return bare;
}

TEST(ViewSymmetry, APictureLeavesNoPixelOfTheStoneBare) {
  // Face up the mirrors' lines at 45 degrees pass through pixel centres of a
  // picture centred on the stone: patches meeting along such a line must
  // meet exactly (mirrored copies of one side, 1e-16 apart, left every
  // pixel on the line bare).
  const light::Stone round = catalogue::Load("ROUND.XYZ");
  for (const light::ViewFrame& view : {light::ViewFromTurn(0, 0, 96), light::ViewFromAngles(0, 0), light::ViewFromTurn(20, 0, 96)}) {
    Keep keep;
    light::TraceLight(round, view, light::Options{}, &keep);
    EXPECT_EQ(BarePixels(round, view, keep.patches, 470), 0);
  }
}

}  // namespace
