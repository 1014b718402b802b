#pragma once

// Tilt curves: the figures as the stone rocks about several axes, and their
// means, the single numbers designs are compared by.

#include <functional>
#include <string>
#include <vector>

#include "light/model.h"
#include "light/symmetry.h"

namespace light {

struct TiltPlan {
  std::vector<double> tilts;     // degrees, signed: the far side of the axis below 0
  std::vector<double> azimuths;  // degrees from +x, one tilt direction each
  bool pavilion = false;         // tilts about the pavilion's axis instead of the crown's
};

// A1, A1 + STEP, ... up to A2 (a last step that lands on A2 up to rounding
// still reaches it). Empty, with `fault` set, when the numbers make no series.
std::vector<double> TiltSeries(double first, double last, double step, std::string& fault);

// The default tilt directions: the gear positions at 0, 1/8, 1/4 and 3/8
// of the gear, as azimuths.
std::vector<double> DefaultTiltAzimuths();

struct Pose {
  int axis = 0;  // into TiltPlan::azimuths
  double tilt = 0.0;
  ViewFrame view;
};
std::vector<Pose> PosesOf(const TiltPlan& plan);

struct TiltCurve {
  std::vector<Pose> poses;
  std::vector<Figures> figures;  // one per pose
  Figures mean;                  // over the poses (see MeanFigures)
  int traced = 0;                // poses traced; the others were a symmetry's images of them
};

// For each pose, the first pose (itself when none) that the symmetry takes
// its view direction to: the figures depend on nothing else of the view.
std::vector<int> FirstAlike(const std::vector<Pose>& poses, const AxisSymmetry& symmetry);

// Traces every pose, in parallel, each that is a symmetry's image of an
// earlier one once: it takes that pose's figures (and counts). `progress`
// (may be empty) is called with the number of poses done so far, one call
// at a time, from any thread.
TiltCurve TraceTiltCurve(const Stone& stone, const TiltPlan& plan, const Options& options,
                         const std::function<void(int done, int total)>& progress = {});

// Mean of several figures (the counts summed; budgetSpent when any spent it).
Figures MeanFigures(const std::vector<Figures>& figures);

}  // namespace light
