#include <algorithm>
#include <utility>

#include "color/color.h"
#include "color/spots.h"
#include "core/parallel.h"
#include "fire/lighting.h"
#include "fire/spectral.h"
#include "models/engines.h"

namespace models {

namespace {
constexpr int kRun = 1024;  // regions a task converts
}  // namespace

Result RenderFire(const Scene& scene, const Model&) {
  Result result;
  if (!scene.solid) return result;
  const material::Material medium =
      scene.material ? *scene.material : material::OfIndex(scene.light.refractiveIndex);
  fire::SpectralOptions options;
  options.light = scene.light;
  const fire::SpotsLighting lamps(color::SpotPreset(scene.spots));
  fire::SpectralPicture s = fire::TraceSpectral(*scene.solid, ViewOf(scene), medium, lamps, options);
  // The outlines are moved, not copied, and the colours made on the
  // threads: a tilted view has some 200,000 regions.
  const int n = static_cast<int>(s.regions.size());
  result.picture.regions.resize(s.regions.size());
  core::ForEach(scene.light.threads, 0, (n + kRun - 1) / kRun, [&](int b) {
    for (int i = b * kRun; i < std::min(n, (b + 1) * kRun); ++i) {
      fire::ColourRegion& r = s.regions[static_cast<std::size_t>(i)];
      const color::Rgb c = color::SrgbEncode(color::LinearSrgbFromXyz(r.xyz));
      result.picture.regions[static_cast<std::size_t>(i)] = {std::move(r.outline), {c.r, c.g, c.b}};
    }
  });
  const fire::FireFigures& g = s.figures;
  std::vector<Figure>& figures = result.figures;
  figures.push_back({"fire", "fire (mean chroma)", g.fire, "mean chroma (CIELAB)"});
  figures.push_back({"fire_area", "fire area", g.fireArea});
  figures.push_back({"spread", "spread (deg)", g.spread, "degrees"});
  figures.push_back({"luminance", "luminance", g.luminance});
  result.picture.legend.push_back({{1, 1, 1}, "lit by the lamps: " + scene.spots});
  result.picture.legend.push_back(
      {{0, 0, 0}, scene.material ? std::string(scene.material->name) : "free index, no dispersion"});
  return result;
}

}  // namespace models
