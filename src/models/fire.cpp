#include <algorithm>
#include <utility>

#include "color/color.h"
#include "color/spots.h"
#include "core/parallel.h"
#include "fire/lighting.h"
#include "fire/spectral.h"
#include "models/engines.h"

namespace models {

fire::FireFigures TraceFire(const light::Stone& stone, const light::ViewFrame& view, const material::Material& medium,
                            const light::DirectionalLighting& lighting, fire::SpectralOptions options,
                            double exposure, Picture* picture) {
  options.keepRegions = picture != nullptr;
  fire::SpectralPicture s = fire::TraceSpectral(stone, view, medium, lighting, options);
  if (picture) {
    // The outlines are moved, not copied, and the colours made on the
    // threads: a tilted view has some 200,000 regions.
    constexpr int kRun = 1024;  // regions a task converts
    const std::size_t first = picture->regions.size();
    const int n = static_cast<int>(s.regions.size());
    picture->regions.resize(first + s.regions.size());
    core::ForEach(options.light.threads, 0, (n + kRun - 1) / kRun, [&](int b) {
      for (int i = b * kRun; i < std::min(n, (b + 1) * kRun); ++i) {
        fire::ColourRegion& r = s.regions[static_cast<std::size_t>(i)];
        const color::Rgb c = fire::ShownColour(r, exposure);
        picture->regions[first + static_cast<std::size_t>(i)] = {std::move(r.outline), {c.r, c.g, c.b}};
      }
    });
  }
  return std::move(s.figures);
}

Result RenderFire(const Scene& scene, const Model&) {
  Result result;
  if (!scene.solid) return result;
  const material::Material medium =
      scene.material ? *scene.material : material::OfIndex(scene.light.refractiveIndex);
  fire::SpectralOptions options;
  options.light = scene.light;
  const fire::SpotsLighting lamps(color::SpotPreset(scene.spots));
  const fire::FireFigures g = TraceFire(*scene.solid, ViewOf(scene), medium, lamps, options, 1.0, &result.picture);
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
