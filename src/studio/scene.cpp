#include "studio/scene.h"

#include <algorithm>
#include <cmath>

#include "core/parallel.h"
#include "material/material.h"

namespace studio {

namespace {

std::uint8_t Byte(double v) { return static_cast<std::uint8_t>(std::lround(255.0 * std::clamp(v, 0.0, 1.0))); }

Rgba ToRgba(const models::Colour& c) { return {Byte(c.r), Byte(c.g), Byte(c.b), 255}; }

// The light model's settings for a studio shading.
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

// Figures every model has: how much of the stone faces the viewer.
// The area as a cutter can judge it: a share of the stone's face-up outline.
void GeometryFigures(const std::vector<Outline>& facing, double faceUpArea, std::vector<Figure>& out) {
  double area = 0.0;
  for (const Outline& o : facing) area += PolygonArea(o.points);
  out.push_back({"facing_facets", "facets facing", static_cast<double>(facing.size()), "facets"});
  out.push_back({"seen_area", "area seen (% of face up)", faceUpArea > 0 ? 100.0 * area / faceUpArea : 0.0,
                 kPercentFaceUp});
}

}  // namespace

double PresetIndex(const std::string& key) {
  const material::Material* m = material::Find(key);
  return m ? m->nD : 0.0;
}

std::vector<std::string> AvailableModels() {
  std::vector<std::string> names{kWireframe};
  for (const models::Model& m : models::All()) names.push_back(m.name);
  return names;
}

bool KnownModel(const std::string& name) { return name == kWireframe || models::Find(name) != nullptr; }

bool Previews(const std::string& name) {
  const models::Model* m = models::Find(name);
  return m && m->previews;
}

Frame RenderFrame(const LoadedDesign& design, const Pose& pose, const Shading& shading) {
  Frame frame;
  if (!design.stone && !design.lightStone) return frame;
  const int gear = design.stone ? design.stone->IndexGear : design.lightStone->gear;
  const light::ViewFrame view = ViewOf(Normalized(pose, gear), gear);
  frame.picture.radius = design.radius;
  frame.picture.outlines =
      design.stone ? FacingOutlines(*design.stone, view) : FacingOutlines(*design.lightStone, view);
  GeometryFigures(frame.picture.outlines, design.faceUpArea, frame.figures);
  const models::Model* model = models::Find(shading.model);
  // The viewer's tracer takes only what a stone file holds.
  if (!model || (model->needsTables && !design.stone) || (!model->needsTables && !design.lightStone)) return frame;
  const Pose at = Normalized(pose, gear);
  models::Scene scene;
  scene.solid = design.lightStone.get();
  scene.tables = design.stone.get();
  scene.tilt = at.tilt;
  scene.turn = at.turn;
  scene.gear = gear;
  scene.material = material::Find(shading.material);
  scene.light = LightOptions(shading);
  scene.shadowInPicture = shading.shadowInPicture;
  scene.spots = shading.spots;
  scene.faceUpArea = design.faceUpArea;
  models::Result r = models::Render(*model, scene);
  // The registry's pictures are in the light model's screen, which the
  // picture turns back.
  // On the threads (a fire frame has some 200,000 regions), each region's
  // outline freed as soon as it is copied.
  const int n = static_cast<int>(r.picture.regions.size());
  constexpr int kRun = 1024;
  frame.picture.fills.resize(r.picture.regions.size());
  core::ForEach(shading.threads, 0, (n + kRun - 1) / kRun, [&](int b) {
    for (int i = b * kRun; i < std::min(n, (b + 1) * kRun); ++i) {
      models::Region& region = r.picture.regions[static_cast<std::size_t>(i)];
      Fill& f = frame.picture.fills[static_cast<std::size_t>(i)];
      f.points.reserve(region.outline.size());
      for (const geometry::Vec2d& p : region.outline) f.points.push_back(Unmirrored(p));
      f.colour = ToRgba(region.colour);
      std::vector<geometry::Vec2d>().swap(region.outline);
    }
  });
  for (const models::LegendEntry& e : r.picture.legend) frame.picture.legend.push_back({ToRgba(e.colour), e.text});
  for (Figure& f : r.figures) frame.figures.push_back(std::move(f));
  return frame;
}

const Frame& FrameCache::Get(const std::shared_ptr<const LoadedDesign>& design, const Pose& pose,
                             const Shading& shading) {
  Pose traced = pose;
  traced.zoom = pose_.zoom;
  if (!frame_ || design != design_ || !(traced == pose_) || !(shading == shading_)) {
    frame_ = RenderFrame(*design, pose, shading);
    design_ = design;
    pose_ = pose;
    shading_ = shading;
    ++traces_;
  }
  return *frame_;
}

TiltCurves ComputeTiltCurves(const LoadedDesign& design, double turn, const CurveRange& range,
                             const Shading& shading) {
  TiltCurves curves;
  curves.turn = turn;
  if (!design.stone && !design.lightStone) return curves;
  const double lo = std::clamp(std::min(range.start, range.end), -180.0, 180.0);
  const double hi = std::clamp(std::max(range.start, range.end), -180.0, 180.0);
  double step = std::isfinite(range.step) && range.step > 0.0 ? range.step : 1.0;
  step = std::max(step, (hi - lo) / kMaxCurvePoses);
  const int n = static_cast<int>(std::floor((hi - lo) / step + 1e-9)) + 1;
  // Poses traced side by side; each pose's figures are those RenderFrame gives it.
  std::vector<std::vector<Figure>> at(static_cast<std::size_t>(n));
  core::ForEach(0, 0, n, [&](int i) {
    Shading one = shading;
    one.threads = 1;
    at[static_cast<std::size_t>(i)] = RenderFrame(design, Pose{lo + step * i, turn, 1.0}, one).figures;
  });
  curves.figures = at.front();
  curves.values.assign(curves.figures.size(), {});
  for (int i = 0; i < n; ++i) {
    curves.tilts.push_back(lo + step * i);
    for (std::size_t k = 0; k < curves.values.size(); ++k) {
      curves.values[k].push_back(at[static_cast<std::size_t>(i)][k].value);
    }
  }
  return curves;
}

}  // namespace studio
