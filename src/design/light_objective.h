#pragma once

// The light model's figures of a design, as objectives for the optimiser and
// the angle map, and as the table of the catalogue sheet.

#include <string>
#include <vector>

#include "design/design.h"
#include "design/optimise.h"
#include "light/model.h"
#include "light/named_figures.h"
#include "light/solid.h"
#include "light/tilt.h"

namespace design {

// The built design as the light model takes it, corners shared between
// facets, in the design's own units.
light::Stone LightStone(const BuildResult& built, int gear, const std::string& name);

// The built design as the renderer and the studio trace it, in the stone
// file's units (farthest corner at 0.95): from the stone tables when they
// hold it, as its stone file would be traced, else from the solid in double
// precision, for designs beyond the tables (any number of facets, corners
// and vertices).
light::Stone TracedStone(const BuildResult& built, const std::string& name);

// The figures by the names users give: the light models' table.
using light::kNamedFigures;
using light::NamedFigure;

// The figures that can be tuned for, by name: iso, cos, iso_head_shadow, ...
// Null when there is no such figure.
double light::Figures::*FigureNamed(const std::string& name);
std::vector<std::string> FigureNames();

// Reads "A1:A2:STEP" (degrees): false when the text is not of that form;
// otherwise `tilts` holds the series, empty with `fault` set when there is
// none.
bool ReadTiltSeries(const std::string& text, std::vector<double>& tilts, std::string& fault);

struct LightFigure {
  double light::Figures::*member = &light::Figures::isoHeadShadow;
  light::TiltPlan plan;  // the poses averaged over
  light::Options options;
};

// The figure averaged over the plan's poses, traced one pose after another
// on the calling thread (so several evaluations can run side by side).
double TiltAveraged(const BuildResult& built, int gear, const LightFigure& figure);
Objective LightObjective(const LightFigure& figure);

}  // namespace design
