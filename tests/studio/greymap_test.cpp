#include "models/engines.h"
#include "studio/scene.h"

#include <gtest/gtest.h>

#include "support.h"

namespace studio {
namespace {



// The traced patches land where the stone is: inside its silhouette at the
// same pose, and no larger than what faces the viewer.
TEST(GreyMap, PatchesLieOnTheStoneAtThePose) {
  for (const std::string& name : {std::string("ROUND"), std::string("EMERALD"), std::string("TRILLION")}) {
    LoadResult r = LoadDesign(studio_test::Xyz(name));
    ASSERT_TRUE(r.design) << r.error;
    for (const Pose pose : {Pose{0, 0, 1}, Pose{30, 5, 1}, Pose{-30, 5, 1}, Pose{150, 2, 1}}) {
      Shading s;
      s.model = "greymap";
      s.refractiveIndex = 2.42;
      const Frame f = RenderFrame(*r.design, pose, s);
      ASSERT_FALSE(f.picture.fills.empty()) << name;
      const light::ViewFrame cam = ViewOf(pose, r.design->stone->IndexGear);
      int off = 0;
      for (const Fill& fill : f.picture.fills) {
        if (PolygonArea(fill.points) < 1e-4) continue;  // slivers round onto the edge
        if (FacetAt(*r.design->stone, cam, studio_test::Centroid(fill.points)) == 0) ++off;
      }
      EXPECT_EQ(off, 0) << name << " tilt " << pose.tilt;
      EXPECT_LE(studio_test::FigureValue(f.figures, "painted_area"), studio_test::FigureValue(f.figures, "seen_area") * 1.02);
      const double up = studio_test::FigureValue(f.figures, "upward_share");
      EXPECT_GE(up, 0.0);
      EXPECT_LE(up, 1.0);
    }
  }
}

// A negative tilt is traced as the opposite index: the same patches, turned
// half a turn in the picture.
TEST(GreyMap, NegativeTiltIsTheOppositeIndexTurnedHalfATurn) {
  LoadResult r = LoadDesign(studio_test::Xyz("OVAL"));
  ASSERT_TRUE(r.design);
  Shading s;
  s.model = "greymap";
  const Frame a = RenderFrame(*r.design, {-25, 10, 1}, s);
  const Frame b = RenderFrame(*r.design, {25, 58, 1}, s);
  ASSERT_EQ(a.picture.fills.size(), b.picture.fills.size());
  for (std::size_t i = 0; i < a.picture.fills.size(); ++i) {
    ASSERT_EQ(a.picture.fills[i].points.size(), b.picture.fills[i].points.size());
    EXPECT_EQ(a.picture.fills[i].colour, b.picture.fills[i].colour);
    for (std::size_t k = 0; k < a.picture.fills[i].points.size(); ++k) {
      EXPECT_DOUBLE_EQ(a.picture.fills[i].points[k].x, -b.picture.fills[i].points[k].x);
      EXPECT_DOUBLE_EQ(a.picture.fills[i].points[k].y, -b.picture.fills[i].points[k].y);
    }
  }
}

TEST(GreyMap, GreysRunFromTheViewersLightGreyToBlack) {
  EXPECT_EQ(models::Grey(0).r, 243 / 255.0);
  EXPECT_EQ(models::Grey(0).b, 243 / 255.0);
  EXPECT_EQ(models::Grey(15).g, 0.0);
  for (int c = 1; c < 16; ++c) EXPECT_LT(models::Grey(c).r, models::Grey(c - 1).r);
}

}  // namespace
}  // namespace studio
