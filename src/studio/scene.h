#pragma once

// One pose of one design under one lighting model, made into a picture and
// its figures; and the figures along a tilt. Pure functions of their values,
// safe to run on any thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "models/models.h"
#include "studio/design_file.h"
#include "studio/geometry.h"
#include "studio/picture.h"

namespace studio {

// The studio's models: the wireframe alone, or a model of the registry
// (models::All()) by its name.
inline constexpr const char* kWireframe = "wireframe";

// The index of a material preset at the D line; 0 for no such preset.
double PresetIndex(const std::string& key);

struct Shading {
  std::string model = kWireframe;
  std::string material = "diamond";  // a preset's key; empty for a free index
  double refractiveIndex = PresetIndex("diamond");  // the preset's own, so the two never disagree
  double headShadow = 10.0;  // degrees, half-angle of the viewer's head
  bool shadowInPicture = false;  // iso and cos pictures leave out the head's share
  std::string spots = "dome";    // the lamps fire is seen under (a preset); the dome lights the stone evenly
  int threads = 2;
  bool outline = true;       // facet outlines over a light picture
  // A first look while the user moves: the light model splits beams down to
  // a thousandth of the light and follows paths for 20 hits only, several
  // times faster than the converged defaults; a window then asks again
  // without it. Its figures are not the converged ones.
  bool preview = false;
  bool operator==(const Shading&) const = default;
};

// The menu: the wireframe, then the registry's models in its order.
std::vector<std::string> AvailableModels();
bool KnownModel(const std::string& name);
// The model first shown at a lower precision while the user moves.
bool Previews(const std::string& name);

using models::Figure;
using models::kPercentFaceUp;
using models::kShareUnit;

struct Frame {
  Picture picture;
  std::vector<Figure> figures;
};

Frame RenderFrame(const LoadedDesign& design, const Pose& pose, const Shading& shading);

// The frame of the design last asked for, traced again only when the design,
// the tilt, the turn or the shading changed: the zoom belongs to the window
// that draws the picture, and a picture is the same at every zoom. For one
// thread at a time.
class FrameCache {
 public:
  const Frame& Get(const std::shared_ptr<const LoadedDesign>& design, const Pose& pose, const Shading& shading);
  long traces() const { return traces_; }  // frames made so far

 private:
  std::shared_ptr<const LoadedDesign> design_;
  Pose pose_;
  Shading shading_;
  std::optional<Frame> frame_;
  long traces_ = 0;
};

struct CurveRange {
  double start = 0.0;
  double end = 40.0;
  double step = 1.0;
  bool operator==(const CurveRange&) const = default;
};

struct TiltCurves {
  double turn = 0.0;                       // the index the tilt leans toward
  std::vector<double> tilts;
  std::vector<Figure> figures;             // keys and labels; value unused
  std::vector<std::vector<double>> values; // [figure][tilt]
};

inline constexpr int kMaxCurvePoses = 2000;

// Figures at every tilt of the range at the given turn. A step that is not
// positive or a range of more than kMaxCurvePoses poses is cut to a sound one
// (the studio refuses such ranges before they get here).
TiltCurves ComputeTiltCurves(const LoadedDesign& design, double turn, const CurveRange& range,
                             const Shading& shading);

}  // namespace studio
