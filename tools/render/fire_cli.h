#pragma once

// facetlight-render's colour pictures and fire figures: the light model
// traced per wavelength, under spot lighting or a wide one.

#include <ostream>
#include <string>
#include <vector>

#include "fire/spectral.h"
#include "light/model.h"
#include "light/tilt.h"
#include "light/solid.h"
#include "material/material.h"

namespace render {

// The widest colour picture (--size), and the memory the pictures of
// --frames drawn at once may take together: fewer threads draw frames when
// each is large.
inline constexpr int kMostPictureWidth = 4000;
inline constexpr double kFramesBytes = 1.2e9;
inline constexpr double kBytesPerPixel = 70;

struct ColourRequest {
  light::Stone stone;
  std::string viewText;
  light::ViewFrame view;
  material::Material material;  // with --ri: that index at every wavelength
  std::string mediumName;
  std::string lighting;  // spots, or a model with a colour lighting (models.h: iso, cos)
  std::string spots;     // a preset or a file of sources
  bool headShadow = false;
  double headShadowDegrees = 10.0;
  light::Options model;
  std::string png, svg, pdf;
  int size = 640;
  bool outline = false;
  double exposure = 1.0;
  int bands = 0;  // 0: the five Fraunhofer lines
  double fireChroma = 20.0;
  bool figures = false, json = false, quiet = false;
  // Tilt curves.
  std::string tilt;  // A1:A2:STEP, already checked by the caller
  std::vector<double> tilts, azimuths;
  bool pavilion = false;
  std::string frames, csv;
  std::vector<std::string> plots;
};

// One view: the colour picture and the fire figures. Throws
// std::runtime_error with the message for the user.
int ColourView(const ColourRequest& request, std::ostream& out, std::ostream& err);
// Every pose of a tilt curve: fire figures per pose and their means, plots,
// and with `frames` one numbered picture per pose.
int ColourTiltCurve(const ColourRequest& request, std::ostream& out, std::ostream& err);

struct FireCurve {
  std::vector<light::Pose> poses;
  std::vector<fire::FireFigures> figures;  // one per pose
  fire::FireFigures mean;                  // fire, fire_area, spread and luminance over the poses
};
// Traces every pose in parallel, progress on `err`, frames when asked.
FireCurve TraceFireCurve(const ColourRequest& request, std::ostream& err);

// Several designs' tilt-averaged fire figures side by side (text, or the
// first request's --json and --csv).
int ColourCompare(const std::vector<ColourRequest>& designs, const std::string& spec, std::ostream& out,
                  std::ostream& err);

}  // namespace render
