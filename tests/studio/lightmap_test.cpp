#include "studio/scene.h"

#include <gtest/gtest.h>

#include "material/material.h"
#include "support.h"
#include "studio/studio.h"

namespace studio {
namespace {



// The light model's screen is the studio's picture plane: its patches tile
// exactly the facets the studio's own projection shows facing the viewer,
// at negative tilts too, and its figures balance; the window's quick preview
// as well as the whole trace.
TEST(LightMap, PatchesTileTheFacingFacetsAndTheFiguresBalance) {
  for (const std::string& name : {std::string("ROUND"), std::string("PRINCESS")}) {
    LoadResult r = LoadDesign(studio_test::Xyz(name));
    ASSERT_TRUE(r.design) << r.error;
    for (const Pose pose : {Pose{0, 0, 1}, Pose{35, 3, 1}, Pose{-35, 3, 1}, Pose{140, 7, 1}}) {
      for (const auto& [m, preview] : {std::pair{"iso", false}, std::pair{"cos", false},
                                      std::pair{"zones", false}, std::pair{"iso", true}}) {
        Shading s;
        s.model = m;
        s.preview = preview;
        s.refractiveIndex = 2.42;
        const Frame f = RenderFrame(*r.design, pose, s);
        ASSERT_FALSE(f.picture.fills.empty());
        double area = 0.0;
        for (const Fill& fill : f.picture.fills) area += PolygonArea(fill.points);
        const double percent = 100.0 * area / r.design->faceUpArea;
        EXPECT_NEAR(percent, studio_test::FigureValue(f.figures, "seen_area"), 1e-6 * percent)
            << name << " tilt " << pose.tilt;
        const light::ViewFrame cam = ViewOf(pose, r.design->stone->IndexGear);
        int off = 0;
        for (const Fill& fill : f.picture.fills) {
          if (PolygonArea(fill.points) > 1e-4 && FacetAt(*r.design->stone, cam, studio_test::Centroid(fill.points)) == 0) ++off;
        }
        EXPECT_EQ(off, 0) << name << " tilt " << pose.tilt;
        EXPECT_NEAR(studio_test::FigureValue(f.figures, "iso") + studio_test::FigureValue(f.figures, "window") + studio_test::FigureValue(f.figures, "surface") +
                        studio_test::FigureValue(f.figures, "unresolved"),
                    1.0, 1e-9);
      }
    }
  }
}

// The tilt curves' value at a tilt is the figure of that pose.
TEST(LightMap, CurvesAgreeWithThePoses) {
  Studio s(FACETLIGHT_DESIGNS_DIR);
  ASSERT_TRUE(s.Open(studio_test::Xyz("ROUND")));
  s.SetModel("iso");
  s.SetPose({0, 4, 1});
  s.SetCurveRange({-20, 20, 10});
  const TiltCurves c = s.CurrentCurves();
  ASSERT_EQ(c.tilts.size(), 5u);
  for (std::size_t i = 0; i < c.tilts.size(); ++i) {
    const Frame f = RenderFrame(*s.design(), {c.tilts[i], 4, 1}, s.shading());
    for (std::size_t k = 0; k < c.figures.size(); ++k) {
      EXPECT_NEAR(c.values[k][i], studio_test::FigureValue(f.figures, c.figures[k].key), 1e-12) << c.figures[k].key;
    }
  }
}

// More light comes back under iso than under the head shadow, and the zone
// picture has its legend.
TEST(LightMap, HeadShadowTakesLightAwayAndZonesHaveALegend) {
  LoadResult r = LoadDesign(studio_test::Xyz("ROUND"));
  ASSERT_TRUE(r.design);
  Shading s;
  s.model = "zones";
  s.refractiveIndex = 2.42;
  const Frame f = RenderFrame(*r.design, {0, 0, 1}, s);
  EXPECT_EQ(f.picture.legend.size(), 5u);  // the four zones and unresolved light
  EXPECT_GT(studio_test::FigureValue(f.figures, "iso"), studio_test::FigureValue(f.figures, "iso_head_shadow"));
  EXPECT_NEAR(studio_test::FigureValue(f.figures, "iso") - studio_test::FigureValue(f.figures, "iso_head_shadow"), studio_test::FigureValue(f.figures, "head_shadow"), 1e-9);
}

}  // namespace
}  // namespace studio

namespace studio {
namespace {

// Fire: the regions tile what faces the viewer; without dispersion every
// region is grey and there is no fire, with diamond's there is.
TEST(FireMap, RegionsTileTheFaceAndDispersionMakesTheColour) {
  LoadResult r = LoadDesign(studio_test::Xyz("ROUND"));
  ASSERT_TRUE(r.design);
  Shading s;
  s.model = "fire";
  s.material.clear();
  s.refractiveIndex = 2.42;
  const Pose pose{15, 2, 1};
  const Frame grey = RenderFrame(*r.design, pose, s);
  ASSERT_FALSE(grey.picture.fills.empty());
  double area = 0.0;
  for (const Fill& f : grey.picture.fills) {
    area += PolygonArea(f.points);
    EXPECT_EQ(f.colour.r, f.colour.g);
    EXPECT_EQ(f.colour.g, f.colour.b);
  }
  EXPECT_NEAR(100.0 * area / r.design->faceUpArea, studio_test::FigureValue(grey.figures, "seen_area"), 1e-3);
  EXPECT_NEAR(studio_test::FigureValue(grey.figures, "fire"), 0.0, 1e-9);
  EXPECT_NEAR(studio_test::FigureValue(grey.figures, "spread"), 0.0, 1e-9);

  s.material = "diamond";
  const Frame diamond = RenderFrame(*r.design, pose, s);
  EXPECT_GT(studio_test::FigureValue(diamond.figures, "fire"), 1.0);
  EXPECT_GT(studio_test::FigureValue(diamond.figures, "spread"), 0.0);
}

// The studio's fire frame is the registry's fire picture (traced on one
// thread) turned back, region for region, in order, when made on several.
TEST(FireMap, FrameIsTheRegistrysPictureTurnedBack) {
  struct Case {
    const char* design;
    Pose pose;
    const char* spots;
    int threads;
  };
  for (const Case& c : {Case{"OVAL", {30, 9, 1}, "shop", 3}, Case{"ROUND", {0, 0, 1}, "shop", 2}}) {
    SCOPED_TRACE(std::string(c.design) + " " + c.spots + " threads " + std::to_string(c.threads));
    LoadResult r = LoadDesign(studio_test::Xyz(c.design));
    ASSERT_TRUE(r.design);
    Shading s;
    s.model = "fire";
    s.spots = c.spots;
    s.threads = c.threads;
    const Frame frame = RenderFrame(*r.design, c.pose, s);

    models::Scene scene;
    scene.solid = r.design->lightStone.get();
    scene.tables = r.design->stone.get();
    scene.tilt = c.pose.tilt;
    scene.turn = c.pose.turn;
    scene.gear = r.design->lightStone->gear;
    scene.material = material::Find(s.material);
    scene.light.refractiveIndex = s.refractiveIndex;
    scene.light.headShadowDegrees = s.headShadow;
    scene.light.threads = 1;
    scene.spots = c.spots;
    scene.faceUpArea = r.design->faceUpArea;
    const models::Result want = models::Render(*models::Find("fire"), scene);

    ASSERT_GT(want.picture.regions.size(), 1024u);  // more than one run of the studio's copy
    ASSERT_EQ(frame.picture.fills.size(), want.picture.regions.size());
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < want.picture.regions.size(); ++i) {
      const models::Region& w = want.picture.regions[i];
      const Fill& f = frame.picture.fills[i];
      bool same = f.points.size() == w.outline.size() && f.colour.r == std::lround(255 * w.colour.r) &&
                  f.colour.g == std::lround(255 * w.colour.g) && f.colour.b == std::lround(255 * w.colour.b);
      for (std::size_t k = 0; same && k < f.points.size(); ++k) {
        same = f.points[k].x == -w.outline[k].x && f.points[k].y == w.outline[k].y;
      }
      if (!same) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
    for (const models::Figure& g : want.figures) {
      EXPECT_EQ(studio_test::FigureValue(frame.figures, g.key), g.value) << g.key;
    }
  }
}

}  // namespace
}  // namespace studio
