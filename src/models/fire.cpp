#include "color/color.h"
#include "color/spots.h"
#include "fire/lighting.h"
#include "fire/spectral.h"
#include "models/engines.h"

namespace models {

Result RenderFire(const Scene& scene, const Model&) {
  Result result;
  if (!scene.solid) return result;
  const material::Material medium =
      scene.material ? *scene.material : material::OfIndex(scene.light.refractiveIndex);
  fire::SpectralOptions options;
  options.light = scene.light;
  const fire::SpotsLighting lamps(color::SpotPreset(scene.spots));
  const fire::SpectralPicture s = fire::TraceSpectral(*scene.solid, ViewOf(scene), medium, lamps, options);
  for (const fire::ColourRegion& r : s.regions) {
    const color::Rgb c = color::SrgbEncode(color::LinearSrgbFromXyz(r.xyz));
    result.picture.regions.push_back({r.outline, {c.r, c.g, c.b}});
  }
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
