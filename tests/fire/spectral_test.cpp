#include "fire/spectral.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "catalogue.h"
#include "color/spots.h"
#include "fire/lighting.h"
#include "fire/picture.h"
#include "geometry/polygon.h"
#include "reference_tracer.h"

namespace {

using geometry::Vec3d;

constexpr double kDeg = std::numbers::pi / 180.0;

const material::Material& Mat(const char* key) {
  const material::Material* m = material::Find(key);
  EXPECT_NE(m, nullptr) << key;
  return *m;
}

// A material without dispersion: the same index at every wavelength.
const material::Material kFlat{"flat", "No dispersion", 2.42, 0.0, 0.0, 3.5, "test"};

// A triangular prism along y: apex angle A between its two refracting faces,
// a base below. Outlines are ordered to run counter-clockwise from outside.
light::Stone Prism(double apexDegrees) {
  const double b = std::tan(0.5 * apexDegrees * kDeg), L = 5.0;
  std::vector<Vec3d> v = {{-b, -L, 0}, {b, -L, 0}, {0, -L, 1}, {-b, L, 0}, {b, L, 0}, {0, L, 1}};
  std::vector<std::vector<int>> faces = {{0, 3, 5, 2}, {1, 2, 5, 4}, {0, 1, 4, 3}, {0, 2, 1}, {3, 4, 5}};
  const Vec3d centre{0, 0, 1.0 / 3.0};
  for (auto& f : faces) {
    std::vector<Vec3d> pts;
    Vec3d mid;
    for (int i : f) pts.push_back(v[i]), mid += v[i];
    mid = mid / static_cast<double>(f.size());
    if (geometry::Dot(geometry::TwiceAreaVector(pts), mid - centre) < 0.0) std::reverse(f.begin(), f.end());
  }
  return light::MakeStone(v, faces, 4);
}

int FacetFacing(const light::Stone& s, Vec3d n) {
  for (std::size_t i = 0; i < s.facets.size(); ++i)
    if (geometry::Dot(s.facets[i].plane.normal, n) > 1.0 - 1e-12) return static_cast<int>(i);
  return -1;
}

fire::SpectralPicture Trace(const light::Stone& s, const light::ViewFrame& v, const material::Material& m,
                            const light::DirectionalLighting& l, fire::SpectralOptions o = {}) {
  return fire::TraceSpectral(s, v, m, l, o);
}

// Light through one face and out of the other bends by Snell's law at each;
// the F and C lines leave the second face at angles worked by hand from the
// standard prism formula, and the traced beams must part by just that.
TEST(Spectral, PrismPartsTheLinesAsSnellsLawSays) {
  struct Case {
    const char* material;
    double apex, incidence;
  };
  const Case cases[] = {{"diamond", 30.0, 40.0}, {"crown-glass", 60.0, 50.0}, {"moissanite", 20.0, 30.0},
                        {"rutile", 15.0, 10.0}};
  const fire::WideLighting iso(fire::WideLighting::kIso);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.material);
    const material::Material& m = Mat(c.material);
    const light::Stone prism = Prism(c.apex);
    const double h = 0.5 * c.apex * kDeg;
    const int in = FacetFacing(prism, {-std::cos(h), 0, std::sin(h)});
    const int out = FacetFacing(prism, {std::cos(h), 0, std::sin(h)});
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    const light::ViewFrame view = light::ViewFromAngles(90.0 - 0.5 * c.apex + c.incidence, 180.0);
    const fire::SpectralPicture p = Trace(prism, view, m, iso);
    const auto leaving = [&](double nm) {
      const double n = m.IndexAt(nm);
      const double r1 = std::asin(std::sin(c.incidence * kDeg) / n);
      return std::asin(n * std::sin(c.apex * kDeg - r1)) / kDeg;
    };
    const double expected = std::abs(leaving(material::kLineF) - leaving(material::kLineC));
    int found = 0;
    for (const fire::MatchedPair& pair : p.matched) {
      if (pair.entryFacet != in || pair.exitFacet != out || pair.depth != 1) continue;
      ++found;
      EXPECT_NEAR(pair.angleDegrees, expected, 1e-6);
      EXPECT_GT(pair.weightArea, 0.0);
    }
    EXPECT_EQ(found, 1);
    EXPECT_GT(expected, 0.1);  // a real parting, not two zeros agreeing
  }
}

// The look-up by tilt must find every source the plain scan finds: over the
// whole sphere, and just inside and just outside every disc's rim, all the
// way round (where a look-up that passes over a disc it should try shows).
TEST(Spectral, SpotLookUpLightsAsTheSourcesDo) {
  for (std::string_view name : color::SpotPresetNames()) {
    color::SpotLighting set = color::SpotPreset(name);
    set.spots.push_back(color::MakeSpot(0, 0, 0, 9.0));       // lights nothing
    set.spots.push_back(color::MakeSpot(170, 10, 20, 0.25));  // from behind
    set.spots.push_back(color::MakeSpot(1, 30, 3, 0.5));      // over the pole
    set.spots.push_back(color::MakeSpot(88, 181, 4, 2.0));    // astride the azimuths' seam
    const fire::SpotsLighting lookUp(set);
    for (double tilt = 0.0; tilt <= 180.0; tilt += 0.37) {
      for (double az = 0.0; az < 360.0; az += 1.9) {
        const color::Dir d = color::DirFromTiltAzimuth(tilt, az);
        ASSERT_EQ(lookUp.LightFrom({d.x, d.y, d.z}), set.LightFrom(d)) << name << " " << tilt << " " << az;
      }
    }
    int lit = 0;
    for (const color::Spot& s : set.spots) {
      const geometry::Vec3d c{s.centre.x, s.centre.y, s.centre.z};
      const geometry::Vec3d u = geometry::Normalized(geometry::Cross(c, std::abs(c.z) < 0.9 ? geometry::Vec3d{0, 0, 1}
                                                                                            : geometry::Vec3d{1, 0, 0}));
      const geometry::Vec3d v = geometry::Cross(c, u);
      for (double f : {1.0 - 1e-7, 1.0 + 1e-7}) {
        const double rho = f * s.radiusDeg * std::numbers::pi / 180.0;
        for (int k = 0; k < 72; ++k) {
          const double b = k * std::numbers::pi / 36.0;
          const geometry::Vec3d d = std::cos(rho) * c + std::sin(rho) * (std::cos(b) * u + std::sin(b) * v);
          const double want = set.LightFrom({d.x, d.y, d.z});
          ASSERT_EQ(lookUp.LightFrom(d), want) << name << " rim of " << s.radiusDeg << " at " << k;
          if (want > 0.0) ++lit;
        }
      }
    }
    EXPECT_GT(lit, 0) << name;  // the rims were really met
  }
}

light::ViewFrame View(double tilt, double azimuth) { return light::ViewFromAngles(tilt, azimuth); }

TEST(Spectral, NoDispersionNoFireAndAGreyPicture) {
  const light::Stone round = catalogue::Load("ROUND.XYZ");
  const color::SpotLighting ring = color::SpotPreset("ring");
  const fire::SpotsLighting spots(ring);
  const fire::WideLighting iso(fire::WideLighting::kIso);
  for (const light::DirectionalLighting* l : {static_cast<const light::DirectionalLighting*>(&spots),
                                              static_cast<const light::DirectionalLighting*>(&iso)}) {
    for (const light::ViewFrame& v : {View(0, 0), View(12, 20)}) {
      const fire::SpectralPicture p = Trace(round, v, kFlat, *l);
      EXPECT_LT(p.figures.fire, 1e-9);
      EXPECT_EQ(p.figures.fireArea, 0.0);
      EXPECT_EQ(p.figures.spread, 0.0);
      EXPECT_GT(p.figures.matchedPaths, 0);
      EXPECT_GT(p.figures.luminance, 0.0);
      fire::PictureOptions po;
      po.width = 200;
      const paint::Image img = paint::Rasterise(fire::ColourPicture(p, round, v, po));
      int lit = 0;
      for (std::uint32_t px : img.rgb) {
        ASSERT_EQ(px >> 16, (px >> 8) & 0xFF);
        ASSERT_EQ((px >> 8) & 0xFF, px & 0xFF);
        lit += px != 0;
      }
      EXPECT_GT(lit, 100);
    }
  }
}

// Under a few small lamps a view's fire hangs on which beams happen to meet
// one (the shop's 24 put cubic zirconia below diamond at three of four views
// tried); under the dome's 400 it is the stone's own, and rises with the
// dispersion at every view. The spread needs no lamps at all.
TEST(Spectral, FireRisesWithDispersion) {
  const light::Stone round = catalogue::Load("ROUND.XYZ");
  const color::SpotLighting dome = color::SpotPreset("dome");
  const fire::SpotsLighting spots(dome);
  const char* order[] = {"corundum", "diamond", "cubic-zirconia", "moissanite"};
  for (const light::ViewFrame& v : {View(0, 0), View(10, 10), View(20, 20), View(30, 30), View(10, 30), View(25, 5)}) {
    double previousFire = 0.0, previousSpread = 0.0;
    for (const char* key : order) {
      SCOPED_TRACE(key);
      fire::SpectralOptions o;
      o.keepRegions = false;
      const fire::FireFigures f = Trace(round, v, Mat(key), spots, o).figures;
      EXPECT_GT(f.fire, previousFire);
      EXPECT_GT(f.spread, previousSpread);
      previousFire = f.fire;
      previousSpread = f.spread;
    }
  }
}

// The regions tile the face and carry each wavelength's light unchanged: the
// picture's luminance is the colour-matching weighted sum of the
// wavelengths' own figures, and their areas add up to the face.
TEST(Spectral, RegionsKeepEveryWavelengthsLight) {
  const light::Stone round = catalogue::Load("ROUND.XYZ");
  const color::SpotLighting shoulder = color::SpotPreset("shoulder");
  const fire::SpotsLighting spots(shoulder);
  fire::SpectralOptions o;
  o.wavelengths = color::BandCentres(8);
  const light::ViewFrame v = View(15, 10);
  const fire::SpectralPicture p = Trace(round, v, Mat("diamond"), spots, o);
  const color::SpectralWeights w(o.wavelengths);
  double expected = 0.0, area = 0.0;
  for (std::size_t k = 0; k < o.wavelengths.size(); ++k) expected += w.WeightOf(static_cast<int>(k)).y * p.figures.perWavelength[k].directional;
  for (const fire::ColourRegion& r : p.regions) area += std::abs(geometry::SignedArea(r.outline));
  EXPECT_GT(expected, 0.0);
  EXPECT_NEAR(p.figures.luminance, expected, 1e-9);
  EXPECT_NEAR(area / p.projectedArea, 1.0, 1e-9);
  EXPECT_GT(p.figures.fire, 0.0);
}

// The wavelengths are laid on in runs of pieces shared among the threads:
// the picture, piece for piece, and the figures are those of one thread.
// Every beam is split exactly (no threshold, shallow), so the traces
// themselves are the same whatever the threads.
TEST(Spectral, ThePictureIsTheSameOnAnyNumberOfThreads) {
  const light::Stone round = catalogue::Load("ROUND.XYZ");
  const color::SpotLighting dome = color::SpotPreset("dome");
  const fire::SpotsLighting spots(dome);
  fire::SpectralOptions o;
  o.light.weightThreshold = 0.0;
  o.light.depthLimit = 5;
  o.light.threads = 1;
  const fire::SpectralPicture one = Trace(round, View(17, 8), Mat("diamond"), spots, o);
  ASSERT_GT(one.regions.size(), 1000u);
  for (int threads : {2, 5}) {
    o.light.threads = threads;
    const fire::SpectralPicture many = Trace(round, View(17, 8), Mat("diamond"), spots, o);
    ASSERT_EQ(many.regions.size(), one.regions.size()) << threads;
    for (std::size_t i = 0; i < one.regions.size(); ++i) {
      const fire::ColourRegion &a = one.regions[i], &b = many.regions[i];
      ASSERT_EQ(a.entryFacet, b.entryFacet) << i;
      ASSERT_EQ(a.outline.size(), b.outline.size()) << i;
      for (std::size_t k = 0; k < a.outline.size(); ++k) {
        ASSERT_EQ(a.outline[k].x, b.outline[k].x) << i;
        ASSERT_EQ(a.outline[k].y, b.outline[k].y) << i;
      }
      ASSERT_EQ(a.xyz.x, b.xyz.x) << i;
      ASSERT_EQ(a.xyz.y, b.xyz.y) << i;
      ASSERT_EQ(a.xyz.z, b.xyz.z) << i;
    }
    EXPECT_EQ(many.figures.fire, one.figures.fire);
    EXPECT_EQ(many.figures.fireArea, one.figures.fireArea);
    EXPECT_EQ(many.figures.luminance, one.figures.luminance);
    EXPECT_EQ(many.figures.spread, one.figures.spread);
    EXPECT_EQ(many.figures.slivers, one.figures.slivers);
  }
}

// A face split into more regions than allowed lays on no more wavelengths
// and says so; the regions left still tile the face.
TEST(Spectral, TheRegionBudgetStopsTheSplittingAndSaysSo) {
  const light::Stone round = catalogue::Load("ROUND.XYZ");
  const color::SpotLighting shoulder = color::SpotPreset("shoulder");
  const fire::SpotsLighting spots(shoulder);
  fire::SpectralOptions o;
  o.wavelengths = color::BandCentres(8);
  const fire::SpectralPicture whole = Trace(round, View(15, 10), Mat("diamond"), spots, o);
  ASSERT_FALSE(whole.figures.regionBudgetSpent);
  o.mostRegions = whole.figures.regions / 4;
  const fire::SpectralPicture cut = Trace(round, View(15, 10), Mat("diamond"), spots, o);
  EXPECT_TRUE(cut.figures.regionBudgetSpent);
  EXPECT_LT(cut.figures.perWavelength.size(), o.wavelengths.size());
  double area = 0.0;
  for (const fire::ColourRegion& r : cut.regions) area += std::abs(geometry::SignedArea(r.outline));
  EXPECT_NEAR(area / cut.projectedArea, 1.0, 1e-9);
}

// One ray per point, traced on its own at each wavelength through the same
// tree (no threshold, a shallow depth limit, so both trace every branch),
// must show the colour of the region its point falls in.
TEST(Spectral, RegionsShowWhatSingleRaysSee) {
  const light::Stone round = catalogue::Load("ROUND.XYZ");
  const color::SpotLighting shop = color::SpotPreset("shop");
  const fire::SpotsLighting spots(shop);
  fire::SpectralOptions o;
  o.light.weightThreshold = 0.0;
  o.light.sliverShare = 0.0;
  o.light.depthLimit = 4;
  const material::Material& m = Mat("moissanite");
  const color::SpectralWeights w(o.wavelengths);
  for (const light::ViewFrame& v : {View(0, 0), View(17, 8)}) {
    const fire::SpectralPicture p = Trace(round, v, m, spots, o);
    int checked = 0, lit = 0;
    for (const fire::ColourRegion& r : p.regions) {
      // A point well inside: the corners' mean, nudged to the centre.
      geometry::Vec2d c{0, 0};
      for (const geometry::Vec2d& q : r.outline) c = c + q;
      c = (1.0 / r.outline.size()) * c;
      const double area = std::abs(geometry::SignedArea(r.outline));
      if (area < 1e-6 * p.projectedArea) continue;
      color::Xyz ray;
      for (std::size_t k = 0; k < o.wavelengths.size(); ++k) {
        light::Options lo = o.light;
        lo.refractiveIndex = m.IndexAt(o.wavelengths[k]);
        lo.directional = &spots;
        const double value = reference::TraceRay(round, v, lo, c).light.directional;
        const color::Xyz wk = w.WeightOf(static_cast<int>(k));
        ray = {ray.x + wk.x * value, ray.y + wk.y * value, ray.z + wk.z * value};
      }
      EXPECT_NEAR(r.xyz.x, ray.x, 1e-9);
      EXPECT_NEAR(r.xyz.y, ray.y, 1e-9);
      EXPECT_NEAR(r.xyz.z, ray.z, 1e-9);
      ++checked;
      lit += ray.y > 0.0;
    }
    EXPECT_GT(checked, 50);
    EXPECT_GT(lit, 5);
  }
}

TEST(Spectral, SpotsCoveringTheHemisphereGiveIso) {
  const light::Stone round = catalogue::Load("ROUND.XYZ");
  color::SpotLighting wide = color::SpotPreset("ring");
  wide.spots.push_back(color::MakeSpot(0, 0, 90));
  const fire::SpotsLighting spots(wide);
  const color::SpotLighting none{"points", {color::MakeSpot(0, 0, 0), color::MakeSpot(30, 45, 0)}};
  const fire::SpotsLighting dark(none);
  for (const light::ViewFrame& v : {View(0, 0), View(25, 40)}) {
    const fire::SpectralPicture p = Trace(round, v, Mat("diamond"), spots);
    for (const light::Figures& f : p.figures.perWavelength) {
      EXPECT_GT(f.iso, 0.3);
      EXPECT_NEAR(f.directional, f.iso, 1e-12);
    }
    const fire::SpectralPicture d = Trace(round, v, Mat("diamond"), dark);
    EXPECT_EQ(d.figures.luminance, 0.0);
    EXPECT_EQ(d.figures.fire, 0.0);
    for (const light::Figures& f : d.figures.perWavelength) EXPECT_EQ(f.directional, 0.0);
  }
}

}  // namespace
