#include "studio/scene.h"

#include <algorithm>
#include <cmath>

#include "core/parallel.h"
#include "material/material.h"
#include "light/models.h"
#include "studio/firemap.h"
#include "studio/greymap.h"
#include "studio/lightmap.h"

namespace studio {

namespace {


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

std::vector<Model> AvailableModels() {
  return {Model::Wireframe, Model::GreyMap, Model::Iso, Model::Cos, Model::Zones, Model::Fire};
}

const char* ModelName(Model model) {
  switch (model) {
    case Model::Wireframe:
      return "wireframe";
    case Model::GreyMap:
      return "greymap";
    case Model::Iso:
      return "iso";
    case Model::Cos:
      return "cos";
    case Model::Zones:
      return "zones";
    case Model::Fire:
      return "fire";
  }
  return "?";
}

std::optional<Model> FindModel(const std::string& name) {
  for (Model m : AvailableModels()) {
    if (name == ModelName(m)) return m;
  }
  return std::nullopt;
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
  switch (shading.model) {
    case Model::Wireframe:
      break;
    case Model::GreyMap:
      // The viewer's tracer takes only what a stone file holds.
      if (design.stone) {
        GreyMap(*design.stone, pose, shading.refractiveIndex, shading.threads, design.faceUpArea, frame.picture,
                frame.figures);
      }
      break;
    case Model::Iso:
    case Model::Cos:
    case Model::Zones:
      // The studio's light models are the registry's, by name.
      LightMap(*design.lightStone, pose, shading, *light::FindLightModel(ModelName(shading.model)), frame.picture,
               frame.figures);
      break;
    case Model::Fire:
      FireMap(*design.lightStone, pose, shading, frame.picture, frame.figures);
      break;
  }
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
