#include "studio/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "support.h"
#include "studio/design_file.h"
#include "studio/picture.h"

namespace studio {
namespace {

TEST(Pose, NormalizedWrapsTurnAndClampsTiltAndZoom) {
  struct Case {
    Pose in;
    Pose out;
  };
  const Case cases[] = {
      {{0, 0, 1}, {0, 0, 1}},
      {{10, 97, 1}, {10, 1, 1}},
      {{10, -1, 1}, {10, 95, 1}},
      {{10, 96, 1}, {10, 0, 1}},
      {{200, 0, 1}, {180, 0, 1}},
      {{-200, 0, 1}, {-180, 0, 1}},
      {{0, 0, 100}, {0, 0, kMaxZoom}},
      {{0, 0, 0}, {0, 0, kMinZoom}},
      {{NAN, NAN, NAN}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    const Pose p = Normalized(c.in, 96);
    EXPECT_DOUBLE_EQ(p.tilt, c.out.tilt);
    EXPECT_DOUBLE_EQ(p.turn, c.out.turn);
    EXPECT_DOUBLE_EQ(p.zoom, c.out.zoom);
  }
}

TEST(Pose, NegativeTiltIsTheOppositeIndexForTheViewer) {
  const ViewerView v = AsViewerView({-30, 10, 1}, 96);
  EXPECT_DOUBLE_EQ(v.angle, 30);
  EXPECT_DOUBLE_EQ(v.index, 58);
  // Both name one direction toward the viewer.
  const geometry::Vec3d a = ViewOf({-30, 10, 1}, 96).toViewer;
  const geometry::Vec3d b = ViewOf({v.angle, v.index, 1}, 96).toViewer;
  EXPECT_NEAR(a.x, b.x, 1e-12);
  EXPECT_NEAR(a.y, b.y, 1e-12);
  EXPECT_NEAR(a.z, b.z, 1e-12);
}

TEST(View, ViewerDirectionByHand) {
  // Index 0 tilted side on looks from +x; a quarter of the gear on, from +y.
  struct Case {
    Pose pose;
    geometry::Vec3d v;
  };
  const Case cases[] = {{{0, 0, 1}, {0, 0, 1}},
                        {{90, 0, 1}, {1, 0, 0}},
                        {{90, 24, 1}, {0, 1, 0}},
                        {{180, 0, 1}, {0, 0, -1}}};
  for (const Case& c : cases) {
    const geometry::Vec3d v = ViewOf(c.pose, 96).toViewer;
    EXPECT_NEAR(v.x, c.v.x, 1e-12);
    EXPECT_NEAR(v.y, c.v.y, 1e-12);
    EXPECT_NEAR(v.z, c.v.z, 1e-12);
  }
}

// The projection is orthographic: a point moved along V stays put, and the
// facing facets' projected areas are their true areas times n . V.
TEST(View, ProjectionIsOrthographic) {
  LoadResult r = LoadDesign(studio_test::Xyz("ROUND"));
  ASSERT_TRUE(r.design) << r.error;
  const stone::StoneData& s = *r.design->stone;
  for (const Pose pose : {Pose{0, 0, 1}, Pose{33, 5.5, 1}, Pose{-70, 40, 1}, Pose{140, 12, 1}}) {
    const light::ViewFrame cam = ViewOf(pose, s.IndexGear);
    const geometry::Vec3d v = cam.toViewer;
    const Vec2 a = PicturePoint(cam, core::Vec3{0.2f, -0.1f, 0.3f});
    const Vec2 b = PicturePoint(cam, core::Vec3{static_cast<float>(0.2 + 0.5 * v.x), static_cast<float>(-0.1 + 0.5 * v.y),
                                                static_cast<float>(0.3 + 0.5 * v.z)});
    EXPECT_NEAR(a.x, b.x, 1e-6);
    EXPECT_NEAR(a.y, b.y, 1e-6);
    for (int f = 1; f <= s.FacetCount; ++f) {
      const core::Vec3& n = s.FacetNormal[f];
      const double cosine = n.x * v.x + n.y * v.y + n.z * v.z;
      if (!Faces(cam, n)) continue;
      // True area from the outline in 3D (Newell's formula).
      double ax = 0, ay = 0, az = 0;
      const int first = s.FacetEnd[f - 1] + 1, last = s.FacetEnd[f];
      for (int k = first; k < last; ++k) {
        const core::Vec3& p = s.Vertex[s.FacetVertexIndex[k]];
        const core::Vec3& q = s.Vertex[s.FacetVertexIndex[k + 1]];
        ax += (double{p.y} - q.y) * (double{p.z} + q.z);
        ay += (double{p.z} - q.z) * (double{p.x} + q.x);
        az += (double{p.x} - q.x) * (double{p.y} + q.y);
      }
      const double area = std::sqrt(ax * ax + ay * ay + az * az) / 2;
      EXPECT_NEAR(PolygonArea(ProjectedOutline(s, f, cam)), area * cosine, 2e-6) << "facet " << f;
    }
  }
}

// Face up the crown is seen as the design formats define it, not mirrored:
// the index turned to at 6 o'clock, the indices after it anticlockwise.
TEST(View, FaceUpShowsTheCrownWithIndicesAnticlockwise) {
  struct Case {
    double turn;         // index positions of a 96 gear
    double azimuth;      // degrees from +x toward +y, on the girdle
    double x, y;         // where it lands, radius 1
  };
  for (const Case& c : std::vector<Case>{{0, 0, 0, -1}, {0, 90, 1, 0}, {0, 180, 0, 1}, {0, 270, -1, 0},
                                         {24, 90, 0, -1}, {24, 180, 1, 0}, {12, 45, 0, -1}}) {
    const double a = c.azimuth * std::numbers::pi / 180;
    const Vec2 p = PicturePoint(ViewOf(Pose{0, c.turn, 1}, 96), geometry::Vec3d{std::cos(a), std::sin(a), 0.0});
    EXPECT_NEAR(p.x, c.x, 1e-6) << "turn " << c.turn << " azimuth " << c.azimuth;
    EXPECT_NEAR(p.y, c.y, 1e-6) << "turn " << c.turn << " azimuth " << c.azimuth;
  }
  // Tilted toward the index turned to, the viewer stands on its side and the
  // crown's axis still points up the picture.
  const light::ViewFrame leaning = ViewOf(Pose{30, 0, 1}, 96);
  EXPECT_GT(leaning.toViewer.x, 0.0);
  EXPECT_LT(PicturePoint(leaning, geometry::Vec3d{0, 0, 0.1}).y, PicturePoint(leaning, geometry::Vec3d{0, 0, 0.2}).y);
}

TEST(View, FacetAtFindsEachFacingFacetAtItsCentreAndNothingOffTheStone) {
  for (const std::string& name : studio_test::kCatalogue) {
    LoadResult r = LoadDesign(studio_test::Xyz(name));
    ASSERT_TRUE(r.design) << r.error;
    const stone::StoneData& s = *r.design->stone;
    for (const Pose pose : {Pose{0, 0, 1}, Pose{25, 3, 1}, Pose{160, 7.5, 1}}) {
      const light::ViewFrame cam = ViewOf(pose, s.IndexGear);
      int facing = 0;
      for (const Outline& o : FacingOutlines(s, cam)) {
        Vec2 c{};
        for (const Vec2& p : o.points) c = {c.x + p.x, c.y + p.y};
        c = {c.x / o.points.size(), c.y / o.points.size()};
        // A facet seen nearly edge-on has no inside worth pointing at.
        if (PolygonArea(o.points) < 1e-6) continue;
        EXPECT_EQ(FacetAt(s, cam, c), o.facet) << name << " facet " << o.facet;
        ++facing;
      }
      EXPECT_GT(facing, 0);
      EXPECT_EQ(FacetAt(s, cam, {r.design->radius * 1.01, 0}), 0);
    }
  }
}

TEST(View, FacetAngleAndIndexFromNormals) {
  const double s = std::sqrt(0.5);
  struct Case {
    core::Vec3 n;
    double angle, index;
  };
  const Case cases[] = {{{0, 0, 1}, 0, 0},
                        {{0, 0, -1}, -0.0, 0},
                        {{1, 0, 0}, 90, 0},
                        {{0, 1, 0}, 90, 24},
                        {{static_cast<float>(s), 0, static_cast<float>(s)}, 45, 0},
                        {{0, static_cast<float>(-s), static_cast<float>(-s)}, -45, 72}};
  for (const Case& c : cases) {
    EXPECT_NEAR(FacetAngle(c.n), c.angle, 1e-4);
    EXPECT_NEAR(FacetIndex(c.n, 96), c.index, 1e-4);
  }
}

}  // namespace
}  // namespace studio
