#include "studio/lightmap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "light/model.h"
#include "light/shade.h"
#include "studio/scene.h"

namespace studio {

namespace {

std::uint8_t Byte(double v) { return static_cast<std::uint8_t>(std::lround(255.0 * std::clamp(v, 0.0, 1.0))); }

Rgba ToRgba(const light::Shade& c) { return {Byte(c.r), Byte(c.g), Byte(c.b), 255}; }

class Collect : public light::PatchSink {
 public:
  Collect(const Shading& s, const light::LightModel& model, Picture& picture) : s_(s), model_(model), picture_(picture) {}
  void Patch(int, std::span<const geometry::Vec2d> outline, const light::PatchLight& l) override {
    Fill f;
    for (const geometry::Vec2d& p : outline) f.points.push_back(Unmirrored(p));
    f.colour = ToRgba(model_.shade(l, s_.shadowInPicture));
    picture_.fills.push_back(std::move(f));
  }

 private:
  const Shading& s_;
  const light::LightModel& model_;
  Picture& picture_;
};

}  // namespace

light::Options LightOptions(const Shading& s) {
  light::Options o;
  o.refractiveIndex = s.refractiveIndex;
  o.headShadowDegrees = s.headShadow;
  o.threads = s.threads;  // one pose spread over them
  if (s.preview) {
    o.weightThreshold = std::max(o.weightThreshold, 1e-3);
    o.depthLimit = std::min(o.depthLimit, 20);
  }
  return o;
}

namespace {

void Push(const light::Figures& g, std::vector<Figure>& out) {
  for (const light::NamedFigure& f : light::kNamedFigures) out.push_back({f.name, f.label, g.*f.member});
}

}  // namespace

void LightMap(const light::Stone& stone, const Pose& pose, const Shading& shading, const light::LightModel& model,
              Picture& picture, std::vector<Figure>& figures) {
  Collect sink(shading, model, picture);
  const light::Figures g =
      model.trace(stone, ViewOf(Normalized(pose, stone.gear), stone.gear), LightOptions(shading), &sink);
  Push(g, figures);
  if (model.legend == light::Legend::kZones) {
    char head[64], near[64];
    std::snprintf(head, sizeof head, "0-%g deg: the viewer's head", shading.headShadow);
    std::snprintf(near, sizeof near, "%g-45 deg", shading.headShadow);
    const std::string names[] = {head, near, "45-90 deg", "from behind (leak)", "unresolved"};
    for (int z = 0; z <= light::kZones; ++z) picture.legend.push_back({ToRgba(light::ZoneShade(z)), names[z]});
  } else {
    picture.legend.push_back({ToRgba(model.shade({}, false)), "returns nothing"});
    light::PatchLight all;
    all.zone[light::kNear] = 1.0;
    all.cosine = 1.0;
    picture.legend.push_back({ToRgba(model.shade(all, false)),
                              "returns all the light that entered"});
  }
}

}  // namespace studio
