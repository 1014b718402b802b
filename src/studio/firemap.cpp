#include "studio/firemap.h"

#include <algorithm>
#include <cmath>

#include "color/color.h"
#include "color/spots.h"
#include "fire/lighting.h"
#include "fire/spectral.h"
#include "material/material.h"
#include "studio/lightmap.h"
#include "studio/scene.h"

namespace studio {

namespace {

std::uint8_t Byte(double v) { return static_cast<std::uint8_t>(std::lround(255.0 * std::clamp(v, 0.0, 1.0))); }

}  // namespace

void FireMap(const light::Stone& stone, const Pose& pose, const Shading& shading, Picture& picture,
             std::vector<Figure>& figures) {
  // A free index has no dispersion: the same index at every wavelength.
  const material::Material* m = material::Find(shading.material);
  const material::Material free{"free", "free index", shading.refractiveIndex, 0.0, 0.0, 0.0, ""};
  fire::SpectralOptions options;
  options.light = LightOptions(shading);
  const fire::SpotsLighting lamps(color::SpotPreset(shading.spots));
  const fire::SpectralPicture s = fire::TraceSpectral(stone, ViewOf(Normalized(pose, stone.gear), stone.gear),
                                                      m ? *m : free, lamps, options);
  for (const fire::ColourRegion& r : s.regions) {
    Fill f;
    for (const geometry::Vec2d& p : r.outline) f.points.push_back(Unmirrored(p));
    const color::Rgb c = color::SrgbEncode(color::LinearSrgbFromXyz(r.xyz));
    f.colour = {Byte(c.r), Byte(c.g), Byte(c.b), 255};
    picture.fills.push_back(std::move(f));
  }
  const fire::FireFigures& g = s.figures;
  figures.push_back({"fire", "fire (mean chroma)", g.fire, "mean chroma (CIELAB)"});
  figures.push_back({"fire_area", "fire area", g.fireArea});
  figures.push_back({"spread", "spread (deg)", g.spread, "degrees"});
  figures.push_back({"luminance", "luminance", g.luminance});
  picture.legend.push_back({{255, 255, 255, 255}, "lit by the lamps: " + shading.spots});
  picture.legend.push_back({{0, 0, 0, 255}, m ? std::string(m->name) : "free index, no dispersion"});
}

}  // namespace studio
