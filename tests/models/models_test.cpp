#include "models/models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "models/engines.h"

namespace {

TEST(Models, FoundOnlyByTheirExactNames) {
  for (const models::Model& m : models::All()) {
    EXPECT_EQ(models::Find(m.name), &m) << m.name;
    EXPECT_NE(std::string(m.description), "") << m.name;
    // A model that shows patches has all it needs to; the others none of it.
    EXPECT_EQ(m.trace != nullptr, m.shade != nullptr) << m.name;
    EXPECT_EQ(m.trace != nullptr, m.legend != models::Model::Legend::kNone) << m.name;
  }
  for (const char* name : {"", "ISO", "iso ", "zone", "spots", "wireframe", "grey map"}) {
    EXPECT_EQ(models::Find(name), nullptr) << '"' << name << '"';
  }
  // The lists users are given when a name is refused, each from the table.
  EXPECT_EQ(models::Names(), "greymap, iso, cos, zones or fire");
  EXPECT_EQ(models::Names(models::ShowsPatches), "iso, cos or zones");
  EXPECT_EQ(models::Names(models::ShowsPatches, ", "), "iso, cos, zones");
  EXPECT_EQ(models::Names(models::HasColourLighting), "iso or cos");
}

// A patch worked by hand: a fifth of the light is glare, so the shares are
// of the 0.8 that got in.
TEST(Models, ShadePatchesByTheirOwnRule) {
  light::PatchLight l;
  l.zone = {0.1, 0.2, 0.1, 0.05};
  l.surface = 0.2;
  l.cosine = 0.3;
  l.cosineBlocked = 0.05;
  struct Case {
    const char* model;
    bool headShadow;
    double share;
  };
  for (const Case& c : {Case{"iso", false, 0.5}, Case{"iso", true, 0.375}, Case{"cos", false, 0.375},
                        Case{"cos", true, 0.3125}}) {
    const light::Shade s = models::Find(c.model)->shade(l, c.headShadow);
    const double e = light::EncodeDisplay(c.share);
    EXPECT_DOUBLE_EQ(s.r, e) << c.model << " " << c.headShadow;
    EXPECT_DOUBLE_EQ(s.g, e);
    EXPECT_DOUBLE_EQ(s.b, e);
  }
  const models::Model& zones = *models::Find("zones");
  const light::Shade mixed = light::ZonesShade(l);
  for (bool headShadow : {false, true}) {
    const light::Shade s = zones.shade(l, headShadow);
    EXPECT_EQ(s.r, mixed.r);
    EXPECT_EQ(s.g, mixed.g);
    EXPECT_EQ(s.b, mixed.b);
  }
  EXPECT_EQ(zones.legend, models::Model::Legend::kZones);
  EXPECT_FALSE(zones.headShadowShown);
}

// Iso's colour lighting is 1 within 90 degrees of the viewer and cos the
// cosine there, as the light models weigh directions.
TEST(Models, WideColourLightingsWeighAsTheirModels) {
  const std::unique_ptr<light::DirectionalLighting> iso = models::Find("iso")->colourLighting(0.0);
  const std::unique_ptr<light::DirectionalLighting> cos = models::Find("cos")->colourLighting(0.0);
  const double c60 = std::cos(M_PI / 3), s60 = std::sin(M_PI / 3);
  // The viewer looks along -z at the stone: toward the viewer is +z.
  EXPECT_DOUBLE_EQ(iso->LightFrom({s60, 0, c60}), 1.0);
  EXPECT_NEAR(cos->LightFrom({s60, 0, c60}), 0.5, 1e-12);
  EXPECT_EQ(iso->LightFrom({0, 0, -1}), 0.0);
  EXPECT_EQ(models::Find("zones")->colourLighting, nullptr);
}

// Every model draws into one picture type on one screen: at a tilted pose,
// whose outline is lopsided (crown one way, pavilion the other), each
// model's regions fill the same outline of the light model's projection.
TEST(Models, EveryModelDrawsTheSameFaceOnTheSameScreen) {
  stone::StoneData tables;
  std::string fault;
  ASSERT_TRUE(stone::ReadStoneFile(std::string(FACETLIGHT_DESIGNS_DIR) + "/XYZ/ROUND.XYZ", tables, fault)) << fault;
  const light::Stone solid = light::FromTables(tables, "ROUND");
  models::Scene scene;
  scene.solid = &solid;
  scene.tables = &tables;
  scene.tilt = -75.0;
  scene.turn = 2.0;
  scene.gear = solid.gear;
  scene.light.refractiveIndex = 2.42;
  scene.light.weightThreshold = 1e-3;
  scene.light.threads = 2;
  scene.faceUpArea = 1.0;
  double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
  const light::ViewFrame view = models::ViewOf(scene);
  for (const geometry::Vec3d& v : solid.vertices) {
    const geometry::Vec2d p = light::Project(view, v);
    lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x);
    lo[1] = std::min(lo[1], p.y), hi[1] = std::max(hi[1], p.y);
  }
  const double grid = 0.01 * (hi[0] - lo[0]);
  // A picture turned half a turn or mirrored would not fit this outline.
  ASSERT_GT(std::fabs(lo[1] + hi[1]), 5 * grid);
  for (const models::Model& m : models::All()) {
    const models::Result r = models::Render(m, scene);
    ASSERT_FALSE(r.picture.regions.empty()) << m.name;
    EXPECT_FALSE(r.picture.legend.empty()) << m.name;
    EXPECT_FALSE(r.figures.empty()) << m.name;
    // The regions fill the stone's outline and lie within it (the grey map
    // to its screen's grid).
    double rlo[2] = {1e300, 1e300}, rhi[2] = {-1e300, -1e300};
    for (const models::Region& g : r.picture.regions) {
      for (const geometry::Vec2d& p : g.outline) {
        rlo[0] = std::min(rlo[0], p.x), rhi[0] = std::max(rhi[0], p.x);
        rlo[1] = std::min(rlo[1], p.y), rhi[1] = std::max(rhi[1], p.y);
      }
    }
    for (int k = 0; k < 2; ++k) {
      EXPECT_NEAR(rlo[k], lo[k], grid) << m.name << " axis " << k;
      // The grey map paints where the viewer's tracer finds light leaving,
      // which at this pose is not the crown's upper edge.
      if (m.needsTables) {
        EXPECT_LT(rhi[k], hi[k] + grid) << m.name << " axis " << k;
      } else {
        EXPECT_NEAR(rhi[k], hi[k], grid) << m.name << " axis " << k;
      }
    }
  }
  // Without its tables the grey map shows nothing (the viewer's tracer takes
  // only those).
  scene.tables = nullptr;
  EXPECT_TRUE(models::Render(*models::Find("greymap"), scene).picture.regions.empty());
}

}  // namespace
