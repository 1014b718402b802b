#pragma once

// The light models by name, over the three engines that make pictures: the
// viewer's tracer (the grey map of exit angles), the light model (iso, cos,
// zones) and fire (the light model per wavelength). Every front end finds a
// model here and gets one kind of picture and its named figures from it, so
// a new model is one entry in the table (models.cpp).

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fire/spectral.h"
#include "geometry/vec.h"
#include "light/model.h"
#include "light/shade.h"
#include "light/solid.h"
#include "material/material.h"
#include "stone/stone.h"

namespace models {

// Encoded sRGB, each part 0..1.
struct Colour {
  double r = 0.0, g = 0.0, b = 0.0;
};

// Part of the face in one colour, in the light model's screen coordinates
// (light::Project: the viewer's screen, mirrored as the viewer draws it).
struct Region {
  std::vector<geometry::Vec2d> outline;
  Colour colour;
};

struct LegendEntry {
  Colour colour;
  std::string text;
};

// What a model shows of one pose: regions in painting order, and the key to
// their colours.
struct Picture {
  std::vector<Region> regions;
  std::vector<LegendEntry> legend;
};

// The unit every share of the light is given in; a plot puts these figures on
// one axis from 0 to 1.
inline constexpr const char* kShareUnit = "share (0 to 1)";
inline constexpr const char* kPercentFaceUp = "% of the face-up area";

struct Figure {
  std::string key;    // as exported
  std::string label;  // as shown
  double value = 0.0;
  std::string unit = kShareUnit;  // what an axis of the figure is labelled; figures of one unit share it
};

struct Result {
  Picture picture;
  std::vector<Figure> figures;
};

// One pose of one stone under one model's settings.
struct Scene {
  // The light model's solid (iso, cos, zones, fire); the stone tables when
  // the stone has them (the grey map: the viewer's tracer takes only those).
  const light::Stone* solid = nullptr;
  const stone::StoneData* tables = nullptr;
  // Where the viewer stands, in range: tilt in degrees from the crown axis,
  // -180 to 180 (a negative tilt leans toward the opposite index); turn in
  // index positions of the gear, 0 up to the gear.
  double tilt = 0.0;
  double turn = 0.0;
  int gear = 1;
  // The index is light.refractiveIndex; fire takes the material's
  // dispersion, or none (that index at every wavelength) without one.
  const material::Material* material = nullptr;
  light::Options light;
  bool shadowInPicture = false;  // iso and cos leave out the head's share
  std::string spots = "dome";    // the lamps fire is seen under (a preset)
  double faceUpArea = 0.0;       // the grey map's areas are shares of it
};

// The lighting a colour picture traced per wavelength is seen under.
using ColourLighting = std::unique_ptr<light::DirectionalLighting> (*)(double headShadowDegrees);

// An entry of the table; a model leaves out what it does not have.
struct Model {
  const char* name = "";
  const char* description = "";
  Result (*render)(const Scene& scene, const Model& self) = nullptr;  // through Render
  bool needsTables = false;  // only a stone with stone tables can be shown
  bool previews = false;     // a first look at a lower precision is much quicker (Options::weightThreshold)
  bool lamps = false;        // seen under the scene's lamps (Scene::spots)
  // The models that show the light model's patches (iso, cos, zones): one
  // view's figures and patches, a patch's colour (headShadow: without the
  // light within it) and how the picture is keyed; null for the others.
  light::Figures (*trace)(const light::Stone& stone, const light::ViewFrame& view, const light::Options& options,
                          light::PatchSink* sink) = nullptr;
  light::Shade (*shade)(const light::PatchLight& light, bool headShadow) = nullptr;
  enum class Legend { kNone, kReturnedShare, kZones } legend = Legend::kNone;
  bool headShadowShown = false;  // the head shadow changes the picture
  // The same lighting for a colour picture (iso and cos); null when there is none.
  ColourLighting colourLighting = nullptr;
};

std::span<const Model> All();
// Null when no model has that name.
const Model* Find(std::string_view name);
// The names as a user reads them, of the models `which` accepts (all when
// null): "greymap, iso, cos, zones or fire" (`last` before the last name).
std::string Names(bool (*which)(const Model&) = nullptr, std::string_view last = " or ");
// The kinds a front end asks for.
inline bool ShowsPatches(const Model& m) { return m.trace != nullptr; }
inline bool HasColourLighting(const Model& m) { return m.colourLighting != nullptr; }

// A patch model's trace of one view: its figures, and with `picture` each
// patch as a region in the model's colour (headShadow: without the light
// within it). For front ends that report more of the trace than the named
// figures: the renderer and the catalogue.
light::Figures TracePatches(const Model& model, const light::Stone& stone, const light::ViewFrame& view,
                            const light::Options& options, bool headShadow, Picture* picture);

// Fire's trace of one view, for front ends that report more of it than the
// named figures (the renderer): the whole fire figures, and with `picture`
// each region of the face in the colour of the light it returns times
// `exposure`. options.keepRegions follows `picture`. The fire entry's render
// is this trace under the scene's lamps.
fire::FireFigures TraceFire(const light::Stone& stone, const light::ViewFrame& view, const material::Material& medium,
                            const light::DirectionalLighting& lighting, fire::SpectralOptions options,
                            double exposure, Picture* picture);

// The model's picture and figures of the scene.
inline Result Render(const Model& model, const Scene& scene) { return model.render(scene, model); }

// The light model's view of a scene's pose.
light::ViewFrame ViewOf(const Scene& scene);

}  // namespace models
