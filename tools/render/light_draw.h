#pragma once

// Pictures and plots of the physical light model, drawn with Cairo as
// vectors (SVG) or pixels (PNG) from the same drawing code.

#include <optional>
#include <string>
#include <vector>

#include "color/plot.h"
#include "fire/picture.h"
#include "light/model.h"
#include "models/models.h"
#include "light/tilt.h"

namespace render {

struct LightPicture {
  std::string title;
  light::ViewFrame view;
  const models::Model* model = models::Find("iso");  // a model of the light model's patches: its legend
  bool headShadow = false;  // iso and cos: leave out the light within the head shadow
  double headShadowDegrees = 10.0;
  models::Picture picture;  // the model's regions (models::TracePatches)
  std::vector<std::vector<geometry::Vec2d>> facets;  // outlines of the facets facing the viewer
};

// The outlines of the facets facing the viewer, in screen coordinates.
std::vector<std::vector<geometry::Vec2d>> FacingOutlines(const light::Stone& stone, const light::ViewFrame& view);

// Writes an SVG or a PNG; false when it cannot.
bool WriteLightPicture(const std::string& path, bool svg, const LightPicture& picture);

// A colour picture: the model's regions on black, the stone filling
// options.width with a small margin (fire::FaceFrame: steady framing, the
// facets' edges); options.exposure is the model's, already in the colours.
paint::Picture FacePicture(const models::Picture& picture, const light::Stone& stone, const light::ViewFrame& view,
                           const fire::PictureOptions& options);

struct Curve {
  std::string label;
  std::vector<double> x, y;
  std::string key;  // the figure's key, which gives its colour in every plot; empty: a colour by position
};
struct Plot {
  std::string title, xLabel, yLabel;
  std::vector<Curve> curves;
};
// The axes a plot is drawn on: from 0 (or below, for a negative value) up
// the side, the curves' span along, both ticked at round steps.
struct PlotAxes {
  color::Ticks x, y;
  std::vector<std::string> xLabels, yLabels;
};
PlotAxes PlanPlotAxes(const Plot& plot);
bool WritePlot(const std::string& path, bool svg, const Plot& plot);

// .svg or .png (any case); anything else is refused by the caller.
bool IsSvgPath(const std::string& path);
bool IsPngPath(const std::string& path);

}  // namespace render
