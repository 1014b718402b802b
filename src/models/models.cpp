#include "models/models.h"

#include <cstdio>

#include "fire/lighting.h"
#include "light/named_figures.h"
#include "models/engines.h"

namespace models {

namespace {

// --- the light model's patches -------------------------------------------

light::Figures TraceLight(const light::Stone& stone, const light::ViewFrame& view, const light::Options& options,
                          light::PatchSink* sink) {
  return light::TraceLight(stone, view, options, sink);
}

light::Shade IsoShade(const light::PatchLight& l, bool headShadow) { return light::ReturnedShade(l, false, headShadow); }
light::Shade CosShade(const light::PatchLight& l, bool headShadow) { return light::ReturnedShade(l, true, headShadow); }
light::Shade ZonesOf(const light::PatchLight& l, bool) { return light::ZonesShade(l); }

Colour Of(const light::Shade& s) { return {s.r, s.g, s.b}; }

class Collect : public light::PatchSink {
 public:
  Collect(light::Shade (*shade)(const light::PatchLight&, bool), bool headShadow, Picture& picture)
      : shade_(shade), headShadow_(headShadow), picture_(picture) {}
  void Patch(int, std::span<const geometry::Vec2d> outline, const light::PatchLight& l) override {
    picture_.regions.push_back({{outline.begin(), outline.end()}, Of(shade_(l, headShadow_))});
  }

 private:
  light::Shade (*shade_)(const light::PatchLight&, bool);
  bool headShadow_;
  Picture& picture_;
};

Result RenderPatches(const Scene& scene, const Model& model) {
  Result r;
  const light::Figures g = TracePatches(model, *scene.solid, ViewOf(scene), scene.light, scene.shadowInPicture, &r.picture);
  for (const light::NamedFigure& f : light::kNamedFigures) r.figures.push_back({f.name, f.label, g.*f.member});
  const double head = scene.light.headShadowDegrees;
  if (model.legend == Model::Legend::kZones) {
    char blocked[64], near[64];
    std::snprintf(blocked, sizeof blocked, "0-%g deg: the viewer's head", head);
    std::snprintf(near, sizeof near, "%g-45 deg", head);
    const std::string names[] = {blocked, near, "45-90 deg", "from behind (leak)", "unresolved"};
    for (int z = 0; z <= light::kZones; ++z) r.picture.legend.push_back({Of(light::ZoneShade(z)), names[z]});
  } else {
    r.picture.legend.push_back({Of(model.shade({}, false)), "returns nothing"});
    light::PatchLight all;
    all.zone[light::kNear] = 1.0;
    all.cosine = 1.0;
    r.picture.legend.push_back({Of(model.shade(all, false)), "returns all the light that entered"});
  }
  return r;
}

std::unique_ptr<light::DirectionalLighting> IsoLighting(double headShadow) {
  return std::make_unique<fire::WideLighting>(fire::WideLighting::kIso, headShadow);
}
std::unique_ptr<light::DirectionalLighting> CosLighting(double headShadow) {
  return std::make_unique<fire::WideLighting>(fire::WideLighting::kCos, headShadow);
}

// --- the table -------------------------------------------------------------

using L = Model::Legend;

// The menu's order: the viewer's own picture, the light model's, then fire.
constexpr Model kModels[] = {
    {.name = "greymap",
     .description = "the viewer's grey map: each exit patch in the grey of its leaving direction",
     .render = RenderGreyMap,
     .needsTables = true},
    {.name = "iso",
     .description = "the share of light returned from all directions in front alike",
     .render = RenderPatches,
     .previews = true,
     .trace = TraceLight,
     .shade = IsoShade,
     .legend = L::kReturnedShare,
     .headShadowShown = true,
     .colourLighting = IsoLighting},
    {.name = "cos",
     .description = "the share of light returned, each direction weighted by its cosine to the line of sight",
     .render = RenderPatches,
     .previews = true,
     .trace = TraceLight,
     .shade = CosShade,
     .legend = L::kReturnedShare,
     .headShadowShown = true,
     .colourLighting = CosLighting},
    {.name = "zones",
     .description = "where the light the viewer sees comes from, by its angle from the line of sight",
     .render = RenderPatches,
     .previews = true,
     .trace = TraceLight,
     .shade = ZonesOf,
     .legend = L::kZones},
    {.name = "fire",
     .description = "the light model traced per wavelength under small lamps: the colours of dispersion",
     .render = RenderFire,
     .previews = true,
     .lamps = true},
};

}  // namespace

std::span<const Model> All() { return kModels; }

const Model* Find(std::string_view name) {
  for (const Model& m : kModels) {
    if (name == m.name) return &m;
  }
  return nullptr;
}

std::string Names(bool (*which)(const Model&), std::string_view last) {
  std::vector<const char*> names;
  for (const Model& m : kModels) {
    if (!which || which(m)) names.push_back(m.name);
  }
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? last : ", ";
    out += names[i];
  }
  return out;
}

light::Figures TracePatches(const Model& model, const light::Stone& stone, const light::ViewFrame& view,
                            const light::Options& options, bool headShadow, Picture* picture) {
  if (!picture) return model.trace(stone, view, options, nullptr);
  Collect sink(model.shade, headShadow, *picture);
  return model.trace(stone, view, options, &sink);
}

light::ViewFrame ViewOf(const Scene& scene) {
  return light::ViewFromTurn(scene.tilt, scene.turn, scene.gear);
}

}  // namespace models
