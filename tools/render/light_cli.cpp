// facetlight-render --light / --tilt-curve / --compare / --materials.

#include "render/light_cli.h"
#include "render/usage.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "color/spots.h"
#include "core/command_line.h"
#include "core/files.h"
#include "core/parallel.h"
#include "core/text.h"
#include "design/light_objective.h"
#include "light/model.h"
#include "light/named_figures.h"
#include "models/models.h"
#include "light/settings.h"
#include "light/tilt.h"
#include "material/material.h"
#include "render/columns.h"
#include "render/fire_cli.h"
#include "render/light_draw.h"
#include "render/output_file.h"
#include "render/progress.h"

namespace render {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Thrown from any depth of this code and caught in LightMain, which prints the message and returns
// the code as the exit status. It does not derive from std::exception, so a handler for
// std::runtime_error does not see it and LightMain keeps one handler for each. A bare
// Failure{text} ends with kExitFailure; Usage() is for faults in the command line itself.
struct Failure {
  std::string message;
  int code = core::kExitFailure;
};

// A command line the program cannot act on.
Failure Usage(std::string message) { return {std::move(message), core::kExitUsage}; }

using design::kNamedFigures;
using design::NamedFigure;

// The command line as typed. DefineOptions binds the parser to these members, so an initial value
// here is what holds when the option is absent. Several help texts spell such a default out as a
// literal (640 pixels, chroma 20, 10 degrees) and have to change along with it.
struct Options {
  std::string stone;
  std::string view = "C 0 0";
  std::string lighting;
  double headShadow = 10.0;
  // Kept apart from the angle because the angle is used either way: the head shadow figures are
  // computed with 10 degrees even when nothing was given, while only an explicit --head-shadow
  // darkens the picture.
  bool headShadowGiven = false;
  std::string material;
  // 0 stands for not given; ChooseMedium then turns to the design's own index.
  double ri = 0.0;
  std::string png, svg, csv;
  std::vector<std::string> plots;
  std::string plotFigure = "iso";
  bool figures = false, json = false, quiet = false, materials = false;
  std::string tilt;
  std::string axes;
  std::vector<std::string> compare;
  // Taken from a default light::Options, as is the depth, so that the command line and the light
  // model cannot drift apart in their defaults.
  double threshold = light::Options{}.weightThreshold;
  int depth = light::Options{}.depthLimit;
  int threads = 0;  // all cores
  // Colour pictures and fire.
  std::string spots = "shop", pdf, frames;
  int size = 640, bands = 0;
  bool colour = false, outline = false;
  double exposure = 1.0, fireChroma = 20.0;
};

// What the stone is seen as.
struct Medium {
  std::string name;  // material name, or "n = 2.42"
  double index = 0.0;
  material::Material material;  // for a bare index: that index at every wavelength
  // False for a bare index, which is the same at every wavelength; MakeColourRequest then adds
  // "(no dispersion)" to the name it reports.
  bool named = false;
};

// The one way an unnamed medium is made, whether the number came from --ri, from --material or
// from the design.
Medium Bare(double index) { return {"n = " + Number(index), index, material::OfIndex(index), false}; }

// Settles the medium in a fixed order: --material, then --ri, then the index the design states.
// Whatever it returns has a usable index, since every other case throws, so ModelOptions takes the
// index without testing it again.
Medium ChooseMedium(const Options& o, float designIndex) {
  if (!o.material.empty() && o.ri > 0) throw Usage("give --material or --ri, not both");
  if (!o.material.empty()) {
    const std::optional<material::Medium> m = material::ParseMedium(o.material);
    if (!m) throw Usage("--material " + o.material + ": not a known material (see --materials) nor an index above 1");
    // --material also takes a number: "2.42" comes back unnamed and gets the same name and
    // constant index as --ri 2.42 would.
    if (!m->named) return Bare(m->material.nD);
    return {std::string(m->material.name), m->material.nD, m->material, true};
  }
  // Tested against 0 and not for being positive, so that a negative --ri reaches the range check
  // and is refused instead of being passed over. The negated range also turns away a NaN, for
  // which both comparisons are false.
  if (o.ri != 0.0) {
    if (!(o.ri > 1.0 && o.ri < 10.0)) throw Usage("--ri: give a refractive index greater than 1 and below 10");
    return Bare(o.ri);
  }
  // A design without an index leaves the 0 that LoadStone set, which fails here and in the next
  // test and so ends at the request for --material or --ri. A stated index of 12 also fails here,
  // but the next test catches it and names the number as the fault.
  if (designIndex > 1.0f && designIndex < 10.0f) return Bare(designIndex);
  if (designIndex > 1.0f || !std::isfinite(designIndex)) {
    throw Failure{"the design's refractive index " + Number(designIndex) +
                  " is not one (above 1, below 10); give --material NAME or --ri N"};
  }
  throw Usage("give --material NAME or --ri N (the stone says no index)");
}

// Reads the stone and hands back the index the design states through designIndex. That is zeroed
// first, so 0 means no index to ChooseMedium. A stone that cannot be read, or has no facets, ends
// as a Failure and not as a usage error, since the command line itself was sound.
light::Stone LoadStone(const std::string& path, std::ostream& err, float& designIndex) {
  designIndex = 0.0f;
  std::string fault;
  std::optional<light::Stone> read = ReadLightInput(path, designIndex, fault, err);
  if (!read) throw Failure{fault};
  light::Stone s = std::move(*read);
  if (s.facets.empty()) throw Failure{path + ": no facets with an area"};
  return s;
}

// "C 0 0", "p30 5", "c": side, angle from that side's axis, gear position.
light::ViewFrame ParseView(const std::string& text, int gear) {
  // Builds the message without throwing, so that each check reads as a throw and the compiler can
  // see that control ends there.
  const auto bad = [&]() {
    return Usage("--view \"" + text + "\": give C or P, an angle from 0 to 180 and an index from 0 to " +
                 std::to_string(gear) + ", such as \"C 0 0\"");
  };
  if (!TwoNumbersAfterSide(text)) throw bad();
  std::size_t k = 0;
  while (k < text.size() && text[k] == ' ') ++k;
  if (k == text.size()) throw bad();
  const char side = static_cast<char>(std::toupper(static_cast<unsigned char>(text[k])));
  if (side != 'C' && side != 'P') throw bad();
  // Numbers left out stay 0: "c" is C 0 0, and "C 20" is an angle of 20 at index 0.
  double numbers[2] = {0, 0};
  // Parsing goes on right behind the side letter, so "p30 5" needs no space after the p.
  const char* p = text.c_str() + k + 1;
  for (double& n : numbers) {
    while (*p == ' ') ++p;
    if (*p == '\0') break;
    char* end = nullptr;
    n = std::strtod(p, &end);
    // A number must end at a space or at the end of the text, which refuses "30x". strtod also
    // accepts "inf" and "nan", hence the test for a finite value.
    if (end == p || (*end != ' ' && *end != '\0') || !std::isfinite(n)) throw bad();
    p = end;
  }
  while (*p == ' ') ++p;
  // Anything still left after two numbers, such as a third one, is refused and not ignored.
  if (*p != '\0') throw bad();
  // Both ends are allowed: on a gear of 96, index 96 is accepted as well as 0. With a gear of 0
  // only index 0 passes.
  if (numbers[0] < 0 || numbers[0] > 180 || numbers[1] < 0 || numbers[1] > gear) throw bad();
  return light::ViewFromGear(side == 'P', numbers[0], numbers[1], gear);
}

// Reads just the side, from the first character that is not a space. It checks nothing else; a
// text without any letter counts as the crown side.
bool PavilionSide(const std::string& view) {
  for (char c : view) {
    if (c != ' ') return c == 'P' || c == 'p';
  }
  return false;
}

// The tilt directions: gear positions "0,12,24,36", as azimuths; the
// default, none given, is 0, 1/8, 1/4 and 3/8 of the gear.
std::vector<double> ParseAxes(const std::string& text, int gear) {
  if (text.empty()) return light::DefaultTiltAzimuths();
  std::vector<double> azimuths;
  std::size_t from = 0;
  // The bound includes the text's own length so that a trailing comma is noticed: in "0,12," the
  // last round starts at 5, finds an empty part and refuses it. After a proper last part, from
  // becomes the length plus one and the loop ends.
  while (from <= text.size()) {
    const std::size_t comma = std::min(text.find(',', from), text.size());
    const std::string part = text.substr(from, comma - from);
    char* end = nullptr;
    const double position = std::strtod(part.c_str(), &end);
    // The whole part must be consumed as a number. Writing the lower bound as a negated comparison
    // makes NaN fail too, and infinity fails against the gear.
    if (part.empty() || end != part.c_str() + part.size() || !(position >= 0) || position > gear) {
      throw Usage("--tilt-axes \"" + text + "\": give gear positions from 0 to " + std::to_string(gear) +
                  ", separated by commas, such as 0,12,24,36");
    }
    // On a gear of 96, position 12 becomes 360 * 12 / 96 = 45 degrees. With a gear of 0 only
    // position 0 passed the check above, and the test here avoids dividing by zero.
    azimuths.push_back(gear > 0 ? 360.0 * position / gear : 0.0);
    from = comma + 1;
  }
  if (azimuths.size() > 64) throw Usage("--tilt-axes: at most 64 axes");
  return azimuths;
}

// The most poses one curve traces (some 2.5 ms each for a round brilliant
// on one core: under a minute).
constexpr std::size_t kMostPoses = 20000;

// Beams all the traces of one run may take together (some 3 million a
// second a core): each pose's budget shrinks, down to kLeastPoseBeams, so
// that a run of many poses with a tiny --threshold and a deep --depth still
// ends. An ordinary pose takes a few thousand beams, far below.
constexpr double kMostRunBeams = 2e8;
// This floor wins over the share of the run: from 10,000 traces on (2e8 / 20,000) each one still
// gets 20,000 beams, so a very long run may take more than kMostRunBeams in total.
constexpr std::int64_t kLeastPoseBeams = 20000;

// Returns the options with the beam budget cut to one trace's share of the run. The caller has to
// count every trace: poses, times wavelengths for colour, times designs for a comparison. The
// default curve of 31 tilts about 4 axes is 124 traces, a share of about 1.6 million beams.
light::Options ForTraces(light::Options m, std::size_t traces) {
  const double share = kMostRunBeams / static_cast<double>(std::max<std::size_t>(traces, 1));
  // The budget already set is the upper bound, so a short run is never given more than an ordinary
  // trace. std::clamp needs its lower bound not to exceed the upper one, so the budget passed in
  // must be at least kLeastPoseBeams.
  m.beamBudget = std::clamp(static_cast<std::int64_t>(share), kLeastPoseBeams, m.beamBudget);
  return m;
}

// Turns A1:A2:STEP and the axes into the full list of tilts and azimuths, refusing what cannot be
// traced before any tracing starts. It needs the stone's gear for the axes, so the stone must have
// been read first.
light::TiltPlan ParsePlan(const std::string& spec, bool pavilion, const std::string& axes, int gear) {
  double v[3];
  std::size_t from = 0;
  for (int k = 0; k < 3; ++k) {
    // The third part runs to the end of the text, so a fourth value is not dropped: in "0:30:1:2"
    // the last part is "1:2", which fails as a number below.
    const std::size_t colon = k < 2 ? spec.find(':', from) : spec.size();
    if (colon == std::string::npos) throw Usage("--tilt-curve \"" + spec + "\": give A1:A2:STEP, such as 0:30:1");
    const std::string part = spec.substr(from, colon - from);
    char* end = nullptr;
    v[k] = std::strtod(part.c_str(), &end);
    if (part.empty() || end != part.c_str() + part.size()) {
      throw Usage("--tilt-curve \"" + spec + "\": \"" + part + "\" is not a number");
    }
    from = colon + 1;
  }
  std::string fault;
  light::TiltPlan plan;
  plan.tilts = light::TiltSeries(v[0], v[1], v[2], fault);
  // An empty series is the sign of a refused range; the reason is then in fault.
  if (plan.tilts.empty()) throw Usage("--tilt-curve \"" + spec + "\": " + fault);
  plan.azimuths = ParseAxes(axes, gear);
  // Every tilt is traced about every axis: 0:30:1 has 31 tilts, and about 4 axes makes 124 poses.
  const std::size_t poses = plan.tilts.size() * plan.azimuths.size();
  if (poses > kMostPoses) {
    throw Usage("--tilt-curve \"" + spec + "\": " + std::to_string(plan.tilts.size()) + " tilts about " +
                std::to_string(plan.azimuths.size()) + " axes make " + std::to_string(poses) + " poses, more than " +
                std::to_string(kMostPoses) + "; take a larger STEP or fewer --tilt-axes");
  }
  plan.pavilion = pavilion;
  return plan;
}

// Checks the limits shared by every kind of trace and fills in the model's options. The beam
// budget keeps its default here; a tilt curve or a comparison passes the result on to ForTraces,
// while a single view uses it as it is.
light::Options ModelOptions(const Options& o, double index) {
  if (const std::string fault = light::StoppingFault(o.threshold, o.depth); !fault.empty()) throw Usage(fault);
  if (const std::string fault = light::HeadShadowFault(o.headShadow); !fault.empty()) {
    throw Usage("--head-shadow: " + fault);
  }
  if (const std::string fault = core::ThreadsFault(o.threads); !fault.empty()) throw Usage("--threads: " + fault);
  light::Options m;
  m.refractiveIndex = index;
  m.weightThreshold = o.threshold;
  m.depthLimit = o.depth;
  m.headShadowDegrees = o.headShadow;
  m.threads = o.threads;
  return m;
}

Json FiguresJson(const light::Figures& f) {
  Json j;
  // The names and member pointers come from kNamedFigures, the same table that drives the text
  // report, the CSV columns and the curves. A figure added to that table therefore shows up in all
  // of them, in the same order.
  for (const NamedFigure& field : kNamedFigures) j[field.name] = f.*field.member;
  j["beams"] = f.beams;
  j["chain_steps"] = f.chainSteps;
  j["depth_limited"] = f.depthLimited;
  j["overflows"] = f.overflows;
  j["geometry_residual"] = f.geometryResidual;
  j["beam_budget_spent"] = f.budgetSpent;
  return j;
}

// What a trace was made with, as a report's JSON gives it.
Json TraceSettingsJson(const Options& o, const Medium& medium) {
  Json j;
  j["material"] = medium.name;
  j["refractive_index"] = medium.index;
  j["head_shadow_deg"] = o.headShadow;
  j["weight_threshold"] = o.threshold;
  j["depth_limit"] = o.depth;
  return j;
}

// Run before tracing, so that a wrong ending does not cost a whole trace. An empty path means the
// option was not given, and the standard output has no ending to check.
void CheckPictureName(const std::string& path, const char* option, bool svg) {
  if (path.empty() || path == core::kStandardOutput) return;
  if (svg ? !IsSvgPath(path) : !IsPngPath(path)) {
    throw Usage(std::string(option) + " " + path + ": the name must end in " + (svg ? ".svg" : ".png"));
  }
}

// The ending matters because WritePlots picks the format from it, path by path.
void CheckPlotFiles(const Options& o) {
  for (const std::string& p : o.plots) {
    if (p != core::kStandardOutput && !IsSvgPath(p) && !IsPngPath(p)) {
      throw Usage("--plot " + p + ": the name must end in .svg or .png (or be - for a PNG on the standard output)");
    }
  }
}

// CompareCommand relies on this check: it looks the figure up by name starting from a null member
// pointer, which would stay null for an unknown name.
void CheckPlotNames(const Options& o) {
  CheckPlotFiles(o);
  bool known = false;
  for (const NamedFigure& f : kNamedFigures) known = known || o.plotFigure == f.name;
  if (!known) throw Usage("--plot-figure " + o.plotFigure + ": not a figure (iso, cos, iso_head_shadow, ...)");
}

void PrintFigures(std::ostream& out, const light::Figures& f, double headShadow) {
  for (const NamedFigure& field : kNamedFigures) {
    char line[96];
    std::snprintf(line, sizeof line, "%-16s %.6f", field.name, f.*field.member);
    out << line;
    // Figures with "head" in their name, such as iso_head_shadow, depend on the angle of the
    // viewer's head, so the angle is printed beside them.
    if (std::string(field.name).find("head") != std::string::npos) out << "   (head shadow " << Number(headShadow) << " deg)";
    out << "\n";
  }
}

// --- colour and fire -------------------------------------------------------

bool WantsColour(const Options& o) { return o.lighting == "spots" || o.colour; }

bool EndsWithPdf(const std::string& path) {
  std::string e = fs::path(path).extension().string();
  // Lowered so that ".PDF" passes as well. The cast to unsigned char is needed because tolower is
  // undefined for a negative char.
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e == ".pdf";
}

// Gathers one design's colour request. The checks that need only the command line come first, so a
// bad option is reported before the stone is read. The stone in turn comes before the medium,
// which may fall back on the design's index, and before the view, which needs the gear. The tilts
// are left empty; for a curve, SetTilts adds them.
ColourRequest MakeColourRequest(const Options& o, const std::string& stonePath, std::ostream& err) {
  const models::Model* wide = models::Find(o.lighting);
  // wide may be null, either for "spots" or for an unknown name, so it is tested before it is
  // dereferenced.
  if (o.lighting != "spots" && !(wide && models::HasColourLighting(*wide))) {
    throw Usage("--colour: give --light spots, " + models::Names(models::HasColourLighting));
  }
  CheckPictureName(o.png, "--png", false);
  CheckPictureName(o.svg, "--svg", true);
  if (!o.pdf.empty() && o.pdf != core::kStandardOutput && !EndsWithPdf(o.pdf)) {
    throw Usage("--pdf " + o.pdf + ": the name must end in .pdf");
  }
  // A picture takes some 70 bytes a pixel while it is drawn: 1.1 GB at the most.
  if (o.size < 16 || o.size > kMostPictureWidth) {
    throw Usage("--size: give a width from 16 to " + std::to_string(kMostPictureWidth) + " pixels");
  }
  if (o.bands < 0 || o.bands == 1 || o.bands > 60) throw Usage("--bands: give from 2 to 60 bands (0: the Fraunhofer lines)");
  // Written as a negated comparison so that NaN is refused too; the finite test is there for
  // infinity. The chroma below is checked in the same way, but may be 0.
  if (!(o.exposure > 0) || !std::isfinite(o.exposure)) throw Usage("--exposure: give a factor greater than 0");
  if (!(o.fireChroma >= 0) || !std::isfinite(o.fireChroma)) throw Usage("--fire-chroma: give a chroma of 0 or more");
  ColourRequest r;
  float designIndex = 0.0f;
  r.stone = LoadStone(stonePath, err, designIndex);
  const Medium medium = ChooseMedium(o, designIndex);
  r.material = medium.material;
  r.mediumName = medium.named ? medium.name : medium.name + " (no dispersion)";
  r.viewText = o.view;
  r.view = ParseView(o.view, r.stone.gear);
  r.lighting = o.lighting;
  r.spots = o.spots;
  // Whether the lighting is darkened follows from the option having been given, not from the
  // angle, which always has a value.
  r.headShadow = o.headShadowGiven;
  r.headShadowDegrees = o.headShadow;
  // Runs after ChooseMedium because it takes the medium's single index, for a named material its
  // nD. The index per wavelength travels separately, in r.material.
  r.model = ModelOptions(o, medium.index);
  r.png = o.png;
  r.svg = o.svg;
  r.pdf = o.pdf;
  r.size = o.size;
  r.outline = o.outline;
  r.exposure = o.exposure;
  r.bands = o.bands;
  r.fireChroma = o.fireChroma;
  r.figures = o.figures;
  r.json = o.json;
  r.quiet = o.quiet;
  r.frames = o.frames;
  r.csv = o.csv;
  r.plots = o.plots;
  return r;
}

// Wavelengths traced per pose: the bands, or the five lines and none more.
std::size_t Wavelengths(const Options& o) { return o.bands > 0 ? static_cast<std::size_t>(o.bands) : 5; }

// A step of its own because the plan can only be parsed once the request holds the stone and with
// it the gear.
void SetTilts(ColourRequest& r, const light::TiltPlan& plan) {
  r.tilts = plan.tilts;
  r.azimuths = plan.azimuths;
  r.pavilion = plan.pavilion;
}

// --- one view ---------------------------------------------------------------

int OneView(const Options& o, std::ostream& out, std::ostream& err) {
  // Colour is settled first and leaves at once; all below is for the grey patch pictures. "spots"
  // must not get as far as the model tests, which do not accept it.
  if (WantsColour(o)) {
    // Asked before the stone is read, so that a command without any output ends at once.
    if (o.png.empty() && o.svg.empty() && o.pdf.empty() && !o.figures && !o.json) {
      throw Usage("nothing to do: give --png FILE, --svg FILE, --pdf FILE, --figures or --json");
    }
    return ColourView(MakeColourRequest(o, o.stone, err), out, err);
  }
  const models::Model* model = models::Find(o.lighting);
  // A separate test ahead of the general one so that the grey map gets advice on how to draw it
  // and not just a list of other names. An unknown name leaves model null and falls through to the
  // next test.
  if (model && model->needsTables) {
    throw Usage("--light " + o.lighting + ": the grey map is this program's own picture; give --view without --light");
  }
  if (!model || !models::ShowsPatches(*model)) {
    throw Usage("--light " + o.lighting + ": give " + models::Names(models::ShowsPatches));
  }
  CheckPictureName(o.png, "--png", false);
  CheckPictureName(o.svg, "--svg", true);
  if (!o.pdf.empty()) throw Usage("--pdf: only colour pictures are drawn as PDF; give --light spots or --colour");
  if (o.png.empty() && o.svg.empty() && !o.figures && !o.json) {
    throw Usage("nothing to do: give --png FILE, --svg FILE, --figures or --json");
  }
  float designIndex = 0.0f;
  const light::Stone stone = LoadStone(o.stone, err, designIndex);
  const Medium medium = ChooseMedium(o, designIndex);
  const light::ViewFrame view = ParseView(o.view, stone.gear);
  const light::Options options = ModelOptions(o, medium.index);

  LightPicture picture;
  picture.view = view;
  picture.model = model;
  picture.headShadow = o.headShadowGiven;
  picture.headShadowDegrees = o.headShadow;
  picture.title = stone.name + "   " + o.view + "   " + medium.name + "   " + o.lighting +
                  (model->headShadowShown && o.headShadowGiven ? ", head shadow " + Number(o.headShadow) + " deg" : "");
  picture.facets = FacingOutlines(stone, view);
  const bool drawing = !o.png.empty() || !o.svg.empty();
  // Without a file to draw, a null pointer goes in place of the picture, and the trace is run for
  // its figures alone.
  const light::Figures f =
      models::TracePatches(*model, stone, view, options, picture.headShadow, drawing ? &picture.picture : nullptr);
  // Comes before any file is written: figures from a trace that ran out of beams are incomplete,
  // so the command fails and leaves existing pictures as they were.
  if (f.budgetSpent) throw Failure{light::BudgetRefusal(options)};
  // The lambda has to write to the path it is handed, not to o.png, since the helper decides where
  // the new content goes first.
  if (!o.png.empty()) ReplaceFileOrThrow<Failure>(o.png, [&](const std::string& to) { return WriteLightPicture(to, false, picture); });
  if (!o.svg.empty()) ReplaceFileOrThrow<Failure>(o.svg, [&](const std::string& to) { return WriteLightPicture(to, true, picture); });
  if (o.json) {
    Json doc;
    doc["stone"] = stone.name;
    doc["view"] = o.view;
    // Merges the settings into the top level beside stone and view. The JSON type keeps keys in
    // the order they are added, so the order of these statements is the order of the report.
    doc.update(TraceSettingsJson(o, medium));
    doc["figures"] = FiguresJson(f);
    out << core::JsonText(doc);
  } else if (o.figures) {
    out << "stone " << stone.name << "   view " << o.view << "   " << medium.name << " (refractive index "
        << Number(medium.index) << ")\n";
    PrintFigures(out, f, o.headShadow);
    out << "beams " << f.beams << "   depth-limited " << f.depthLimited << "\n";
    // Goes to the error stream so that the figures on the other one can be processed without it.
    // The JSON branch prints no warning; its figures carry depth_limited and overflows.
    if (const std::string w = light::UnresolvedWarning(f, options); !w.empty()) err << w << "\n";
  }
  return 0;
}

// --- tilt curves ------------------------------------------------------------

light::TiltCurve TraceCurve(const light::Stone& stone, const light::TiltPlan& plan, const light::Options& options,
                            const Options& o, std::ostream& err) {
  // Traces one design's curve and reports progress under its name. --quiet is tested inside the
  // callback, so the trace runs the same way with or without progress.
  PoseProgress progress(err, stone.name);
  return light::TraceTiltCurve(stone, plan, options, [&](int done, int total) {
    if (!o.quiet) progress.Show(done, total);
  });
}

// When many poses shared the run's beams, why a pose's budget was small.
std::string RunShare(const light::Options& options) {
  // ForTraces only ever lowers the budget. If it still has its default, the number of poses had no
  // part in the refusal and nothing is added to the message.
  if (options.beamBudget >= light::Options{}.beamBudget) return {};
  return " (a run of many poses gives each a smaller budget: " + Number(kMostRunBeams) +
         " beams a run at most; fewer poses give each more)";
}

// A curve with a pose that ran out of its budget is refused whole.
void CheckBudget(const light::TiltCurve& c, const std::string& name, const light::Options& options) {
  int spent = 0;
  // Counted over all poses first so that the message can tell how widespread the trouble is, such
  // as "3 of 124 poses".
  for (const light::Figures& f : c.figures) spent += f.budgetSpent ? 1 : 0;
  if (spent > 0) {
    throw Failure{name + ": " + std::to_string(spent) + " of " + std::to_string(c.figures.size()) + " poses: " +
                  light::BudgetRefusal(options) + RunShare(options)};
  }
}

// The mean over the axes at each tilt.
std::vector<double> AxisMean(const light::TiltCurve& c, const light::TiltPlan& plan, double light::Figures::*member) {
  std::vector<double> y(plan.tilts.size(), 0.0);
  // Relies on the poses lying axis by axis, each axis holding all the tilts in order. With 31
  // tilts, poses 0, 31, 62 and 93 share the first tilt of four axes, and k % 31 sends them all to
  // y[0]. Another pose order would mix tilts without any error.
  for (std::size_t k = 0; k < c.poses.size(); ++k) y[k % plan.tilts.size()] += c.figures[k].*member;
  for (double& v : y) v /= static_cast<double>(plan.azimuths.size());
  return y;
}


// One row per pose. The axis column is the index into the plan's azimuths, and the azimuth is
// written out beside it so that a row can be read on its own. Header and rows both loop over
// kNamedFigures, which keeps the columns aligned.
std::string CurveCsv(const light::TiltCurve& c, const light::TiltPlan& plan, const std::string& stoneName) {
  std::string csv = "stone,axis,azimuth_deg,tilt_deg";
  for (const NamedFigure& f : kNamedFigures) csv += std::string(",") + f.name;
  csv += ",beams\n";
  for (std::size_t k = 0; k < c.poses.size(); ++k) {
    const light::Pose& p = c.poses[k];
    csv += CsvField(stoneName) + "," + std::to_string(p.axis) + "," + Number(plan.azimuths[p.axis]) + "," + Number(p.tilt, 9);
    for (const NamedFigure& f : kNamedFigures) csv += "," + Number(c.figures[k].*f.member, 9);
    csv += "," + std::to_string(c.figures[k].beams) + "\n";
  }
  return csv;
}

// Each pose names its axis by position in axes_azimuth_deg. The result has no stone or settings;
// TiltCurveCommand merges it into a document that has them.
Json CurveJson(const light::TiltCurve& c, const light::TiltPlan& plan) {
  Json j;
  j["tilts_deg"] = plan.tilts;
  j["axes_azimuth_deg"] = plan.azimuths;
  Json poses = Json::array();
  for (std::size_t k = 0; k < c.poses.size(); ++k) {
    Json p;
    p["axis"] = c.poses[k].axis;
    p["tilt_deg"] = c.poses[k].tilt;
    p["figures"] = FiguresJson(c.figures[k]);
    poses.push_back(std::move(p));
  }
  j["poses"] = std::move(poses);
  j["mean"] = FiguresJson(c.mean);
  return j;
}

void WritePlots(const Options& o, const Plot& plot) {
  for (const std::string& path : o.plots) {
    // The format is taken from the name the user gave, not from the path being written, which need
    // not have the same ending. A "-" is not an SVG name and so gives a PNG.
    ReplaceFileOrThrow<Failure>(path, [&](const std::string& to) { return WritePlot(to, IsSvgPath(path), plot); });
  }
}

// The way back from ParseAxes, so that the report speaks in gear positions: 45 degrees on a gear
// of 96 is 45 * 96 / 360 = 12.
std::string AxesText(const light::TiltPlan& plan, int gear) {
  std::string s;
  for (double a : plan.azimuths) s += (s.empty() ? "" : ", ") + Number(a * gear / 360.0);
  return s;
}

// A colour lighting is handed over to ColourTiltCurve; otherwise the curve is traced here and
// given as CSV, plots and a report. Without a colour lighting no --light is needed, since every
// named figure is reported anyway.
int TiltCurveCommand(const Options& o, std::ostream& out, std::ostream& err) {
  if (WantsColour(o)) {
    CheckPlotFiles(o);
    ColourRequest r = MakeColourRequest(o, o.stone, err);
    SetTilts(r, ParsePlan(o.tilt, PavilionSide(o.view), o.axes, r.stone.gear));
    // Each pose is traced once per wavelength, so these count too: 124 poses at the five lines are
    // 620 traces, and each gets about 322,000 beams at most.
    r.model = ForTraces(r.model, r.tilts.size() * r.azimuths.size() * Wavelengths(o));
    r.tilt = o.tilt;
    return ColourTiltCurve(r, out, err);
  }
  CheckPlotNames(o);
  if (!o.frames.empty()) throw Usage("--frames: the frames are colour pictures; give --light spots or --colour");
  if (!o.pdf.empty()) throw Usage("--pdf: a tilt curve has no picture; give --plot FILE");
  float designIndex = 0.0f;
  const light::Stone stone = LoadStone(o.stone, err, designIndex);
  const Medium medium = ChooseMedium(o, designIndex);
  // Called only for its refusal of a malformed view. The curve itself uses just the side, which
  // PavilionSide reads without checking the rest.
  ParseView(o.view, stone.gear);
  const light::TiltPlan plan = ParsePlan(o.tilt, PavilionSide(o.view), o.axes, stone.gear);
  const light::Options options = ForTraces(ModelOptions(o, medium.index), plan.tilts.size() * plan.azimuths.size());
  const light::TiltCurve curve = TraceCurve(stone, plan, options, o, err);
  // Placed before the first output so that a refused curve leaves no CSV or plot behind.
  CheckBudget(curve, stone.name, options);
  if (!o.csv.empty()) ReplaceWithTextOrThrow<Failure>(o.csv, CurveCsv(curve, plan, stone.name));
  Plot plot;
  plot.title = stone.name + " in " + medium.name + ": tilt curve, mean of " + std::to_string(plan.azimuths.size()) +
               " axes (head shadow " + Number(o.headShadow) + " deg)";
  plot.xLabel = "tilt (degrees)";
  plot.yLabel = "share of the projected area";
  // Plots every named figure, each averaged over the axes at every tilt; --plot-figure makes no
  // choice here.
  for (const NamedFigure& f : kNamedFigures) plot.curves.push_back({f.name, plan.tilts, AxisMean(curve, plan, f.member), f.name});
  WritePlots(o, plot);
  if (o.json) {
    Json doc;
    doc["stone"] = stone.name;
    doc.update(TraceSettingsJson(o, medium));
    doc.update(CurveJson(curve, plan));
    out << core::JsonText(doc);
  } else {
    out << "stone " << stone.name << "   " << medium.name << " (refractive index " << Number(medium.index)
        << ")\n";
    out << curve.poses.size() << " poses: tilts " << o.tilt << " about the axes at gear positions "
        << AxesText(plan, stone.gear) << "\n";
    out << "tilt-averaged figures:\n";
    PrintFigures(out, curve.mean, o.headShadow);
    if (const std::string w = light::UnresolvedWarning(curve.mean, options); !w.empty()) err << w << "\n";
  }
  return 0;
}

// Traces each design over the same tilts and sets their averages side by side. The work goes in
// stages, reading all designs, planning, tracing, then writing, so a fault in a later design shows
// before the outputs are touched.
int CompareCommand(const Options& o, std::ostream& out, std::ostream& err) {
  CheckPlotNames(o);
  std::vector<std::string> paths = o.compare;
  // A stone given by position counts as the first design, so "A.asc --compare B.asc" compares two.
  if (!o.stone.empty()) paths.insert(paths.begin(), o.stone);
  if (paths.size() < 2) throw Usage("--compare: give two or more designs");
  const std::string spec = o.tilt.empty() ? "0:30:1" : o.tilt;
  if (WantsColour(o)) {
    if (!o.frames.empty()) throw Usage("--frames: not with --compare");
    if (!o.plots.empty()) {
      throw Usage("--plot: a colour --compare gives text, --csv or --json; plot one design's fire with --tilt-curve");
    }
    std::vector<ColourRequest> designs;
    for (const std::string& p : paths) {
      designs.push_back(MakeColourRequest(o, p, err));
      SetTilts(designs.back(), ParsePlan(spec, PavilionSide(o.view), o.axes, designs.back().stone.gear));
      // The run's beams are shared among all designs: two of them at 124 poses and five lines make
      // 1240 traces, about 161,000 beams each.
      designs.back().model = ForTraces(designs.back().model, (paths.size() * designs.back().tilts.size() *
                                                              designs.back().azimuths.size() * Wavelengths(o)));
    }
    return ColourCompare(designs, spec, out, err);
  }
  // What is kept of a design once it is traced; plots, CSV, JSON and the table are all built from
  // these rows, in the order the designs were given.
  struct Row {
    std::string name, medium;
    double index;
    light::TiltCurve curve;
  };
  std::vector<Row> rows;
  // Every design is read before any is traced.
  std::vector<std::pair<light::Stone, Medium>> inputs;
  for (const std::string& p : paths) {
    float designIndex = 0.0f;
    light::Stone s = LoadStone(p, err, designIndex);
    // Chosen per design: without --material or --ri each one is seen at the index it states
    // itself.
    Medium m = ChooseMedium(o, designIndex);
    inputs.emplace_back(std::move(s), m);
  }
  // Each design's axes from its own gear; the tilts are the same for all.
  std::vector<light::TiltPlan> plans;
  // The same position can be a different direction on another gear: 12 is 45 degrees on a gear of
  // 96 and 60 degrees on one of 72.
  for (auto& [s, m] : inputs) plans.push_back(ParsePlan(spec, PavilionSide(o.view), o.axes, s.gear));
  // Stands for all designs wherever only the tilts or the number of axes count, as both come from
  // the same options. The azimuths may differ, so the traces below take plans[k].
  const light::TiltPlan& plan = plans.front();
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    const auto& [s, m] = inputs[k];
    const std::size_t traces = inputs.size() * plan.tilts.size() * plan.azimuths.size();
    // Built anew for each design because the index can differ; the share of beams is the same for
    // all.
    const light::Options options = ForTraces(ModelOptions(o, m.index), traces);
    rows.push_back({s.name, m.name, m.index, TraceCurve(s, plans[k], options, o, err)});
    // Checked straight after each trace, so a design that runs out of beams stops the command
    // before the remaining ones are traced.
    CheckBudget(rows.back().curve, s.name, options);
    if (!o.json) {
      if (const std::string w = light::UnresolvedWarning(rows.back().curve.mean, options); !w.empty()) {
        err << s.name << ": " << w << "\n";
      }
    }
  }
  // Always replaced by the loop, because CheckPlotNames has already refused a name that is not in
  // the table.
  double light::Figures::*plotted = nullptr;
  for (const NamedFigure& f : kNamedFigures) {
    if (o.plotFigure == f.name) plotted = f.member;
  }
  // One material for all goes in the title; otherwise each curve says its own.
  bool oneMedium = true;
  // Compares names and not indices, so two materials with equal nD still count as different.
  for (const Row& r : rows) oneMedium = oneMedium && r.medium == rows.front().medium;
  Plot plot;
  plot.title = o.plotFigure + " against tilt, mean of " + std::to_string(plan.azimuths.size()) + " axes" +
               (oneMedium ? ", " + rows.front().medium : std::string());
  plot.xLabel = "tilt (degrees)";
  plot.yLabel = o.plotFigure + " (share of the projected area)";
  for (const Row& r : rows) {
    // Only the index is added to the label; AxisMean can use the first design's plan because it
    // needs just the counts of tilts and axes.
    plot.curves.push_back(
        {oneMedium ? r.name : r.name + " (n " + Number(r.index) + ")", plan.tilts, AxisMean(r.curve, plan, plotted), ""});
  }
  WritePlots(o, plot);
  if (!o.csv.empty()) {
    // Holds the averages only, one row per design, unlike the CSV of a single tilt curve with its
    // row per pose.
    std::string csv = "stone,material,refractive_index";
    for (const NamedFigure& f : kNamedFigures) csv += std::string(",") + f.name;
    csv += "\n";
    for (const Row& r : rows) {
      csv += CsvField(r.name) + "," + CsvField(r.medium) + "," + Number(r.index);
      for (const NamedFigure& f : kNamedFigures) csv += "," + Number(r.curve.mean.*f.member, 9);
      csv += "\n";
    }
    ReplaceWithTextOrThrow<Failure>(o.csv, csv);
  }
  if (o.json) {
    Json doc;
    doc["tilts"] = spec;
    doc["head_shadow_deg"] = o.headShadow;
    Json designs = Json::array();
    for (const Row& r : rows) {
      Json d;
      d["stone"] = r.name;
      d["material"] = r.medium;
      d["refractive_index"] = r.index;
      d["mean"] = FiguresJson(r.curve.mean);
      designs.push_back(std::move(d));
    }
    doc["designs"] = std::move(designs);
    out << core::JsonText(doc);
  } else {
    out << "tilt-averaged figures over " << spec << " about " << plan.azimuths.size() << " axes (head shadow "
        << Number(o.headShadow) << " deg)\n";
    std::vector<std::string> names;
    for (const Row& r : rows) names.push_back(r.name);
    std::vector<FigureRow> table;
    // Turns the rows on their side: one line per figure with a value for each design. The values
    // must be pushed in the order of names, since nothing else ties a column to its heading.
    for (const NamedFigure& f : kNamedFigures) {
      table.push_back({f.name, {}});
      for (const Row& r : rows) table.back().values.push_back(r.curve.mean.*f.member);
    }
    PrintSideBySide(out, 18, names, table);
  }
  return 0;
}

// The widths in the heading and in the rows have to be changed together, or the columns no longer
// line up.
int ListMaterials(std::ostream& out) {
  char line[256];
  std::snprintf(line, sizeof line, "%-22s %-30s %7s %7s %7s %6s %-9s  %s\n", "key", "name", "nD", "B-G", "C-F", "SG",
                "n(l)", "source");
  out << line;
  for (const material::Material& m : material::All()) {
    // Key and name are printed with an explicit length, as their data need not end in a zero byte.
    // The precision of %.*s has to be an int, hence the casts.
    std::snprintf(line, sizeof line, "%-22.*s %-30.*s %7.4f %7.4f %7.4f %6.2f %-9s  ", static_cast<int>(m.key.size()),
                  m.key.data(), static_cast<int>(m.name.size()), m.name.data(), m.nD, m.dispersionBG,
                  m.dispersionCF, m.specificGravity, m.HasSellmeier() ? "Sellmeier" : "Cauchy");
    // The source is streamed and not formatted into the buffer, so its length is not bound by the
    // 256 bytes of line.
    out << line << m.source << "\n";
  }
  return 0;
}

// An exact match, capitals included. CheckOutputs takes any other value of --spots for a file of
// sources.
bool IsPreset(const std::string& spots) {
  for (std::string_view p : color::SpotPresetNames()) {
    if (p == spots) return true;
  }
  return false;
}

// Every output named is checked against every input before any is read.
void CheckOutputs(const Options& o) {
  std::vector<core::NamedOutput> outputs = {{"--png", o.png}, {"--svg", o.svg}, {"--pdf", o.pdf}, {"--csv", o.csv}};
  for (const std::string& p : o.plots) outputs.push_back({"--plot", p});
  std::vector<std::string> inputs = o.compare;
  inputs.push_back(o.stone);
  // A file of sources is an input like the stone, and an output of the same name would overwrite
  // it. LightMain has already renamed the lamps model to "spots", so this one comparison covers
  // both spellings.
  if (o.lighting == "spots" && !IsPreset(o.spots)) inputs.push_back(o.spots);
  const std::string fault = core::OutputsFault(outputs, inputs);
  if (!fault.empty()) throw Failure{fault};
  if (o.frames == core::kStandardOutput) throw Usage("--frames: give a folder (the frames are many files)");
}

// True when one of the outputs goes to the standard output.
bool OutputsToStandardOutput(const Options& o) {
  // --frames is not looked at because CheckOutputs refuses a "-" there.
  for (const std::string* p : {&o.png, &o.svg, &o.pdf, &o.csv}) {
    if (*p == core::kStandardOutput) return true;
  }
  for (const std::string& p : o.plots) {
    if (p == core::kStandardOutput) return true;
  }
  return false;
}

// The order of these tests decides which mode runs. --materials needs neither stone nor outputs;
// --compare comes before the demand for a stone, as its designs may all be in its own list; and
// --tilt-curve comes before the demand for --light, which a curve can do without.
int Run(const Options& o, std::ostream& out, std::ostream& err) {
  if (o.materials) return ListMaterials(out);
  CheckOutputs(o);
  if (!o.compare.empty()) return CompareCommand(o, out, err);
  if (o.stone.empty()) throw Usage("give a stone file or an .asc design");
  if (!o.tilt.empty()) return TiltCurveCommand(o, out, err);
  // Reached only without a tilt curve, where there are no poses to draw frames of.
  if (!o.frames.empty()) throw Usage("--frames: give it with --tilt-curve A1:A2:STEP");
  if (o.lighting.empty()) throw Usage("give --light " + models::Names(models::ShowsPatches, ", ") + " or spots");
  return OneView(o, out, err);
}

}  // namespace

// Looks at the raw arguments to tell whether this mode is meant, before any parser has run.
bool WantsLightModel(int argc, const char* const* argv) {
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    for (const char* option : {"--light", "--tilt-curve", "--compare", "--materials"}) {
      // Takes "--light iso" and "--light=iso" alike, but not a longer option that merely starts
      // with the same letters: the prefix has to include the equals sign.
      if (a == option || a.rfind(std::string(option) + "=", 0) == 0) return true;
    }
  }
  return false;
}

namespace {

const char* const kLightDescription =
    "The physical light model: Fresnel splitting at every surface, lighting fixed to the viewer, exact figures.\n"
    "  facetlight-render STONE --view V --light iso|cos|zones [--head-shadow 10] [--material NAME | --ri N]\n"
    "                    [--png FILE] [--svg FILE] [--figures] [--json]\n"
    "  facetlight-render STONE --tilt-curve A1:A2:STEP [--csv FILE] [--plot FILE.svg|.png] [--json]\n"
    "  facetlight-render --compare A.asc B.asc ... [--tilt-curve A1:A2:STEP] [--csv FILE] [--plot FILE]\n"
    "  facetlight-render STONE --view V --light spots [--spots shop|ring|shoulder|dome|FILE] --material NAME\n"
    "                    [--size W] [--png FILE] [--svg FILE] [--pdf FILE] [--figures] [--json]\n"
    "                    [--tilt A1:A2:STEP [--frames DIR]]   (colour and fire; see docs/fire.md)\n"
    "  facetlight-render --materials";

// The one definition of the options, used by LightHelp for the help text and by LightMain for
// parsing, so the two agree. The parser keeps references into o, which must therefore live until
// parsing is done.
void DefineOptions(CLI::App& app, Options& o) {
  app.add_option("stone", o.stone, "a stone file (.XYZ) or an .asc design")->type_name("STONE");
  app.add_option("--view", o.view, "C or P, the angle from that side's axis, the gear position (default \"C 0 0\")")
      ->type_name("TEXT");
  app.add_option("--light", o.lighting, models::Names(models::ShowsPatches, ", ") + " or spots (fire: the same): the lighting of the picture")->type_name("LIGHTING");
  app.add_option("--spots", o.spots, "--light spots: shoulder, ring, shop (default), dome, or a file of sources")
      ->type_name("SET");
  app.add_flag("--colour,--color", o.colour, "a colour picture traced per wavelength under iso or cos");
  app.add_option("--size", o.size, "colour pictures: width in pixels (default 640)")->type_name("W");
  app.add_option("--pdf", o.pdf, "colour pictures: the picture as a PDF")->type_name("FILE");
  app.add_flag("--outline", o.outline, "colour pictures: the facets' edges drawn over the picture");
  app.add_option("--exposure", o.exposure, "colour pictures: multiplies the light before it is shown (default 1)")
      ->type_name("X");
  app.add_option("--bands", o.bands, "colour: N equal bands over 400-700 nm instead of the five Fraunhofer lines")
      ->type_name("N");
  app.add_option("--fire-chroma", o.fireChroma, "chroma above which a part counts toward fire_area (default 20)")
      ->type_name("C");
  app.add_option("--frames", o.frames, "with --tilt-curve and a colour lighting: one picture per pose in this folder")
      ->type_name("DIR");
  // The callback runs only when the option is present, which is how an explicit 10 is told apart
  // from the default of 10.
  app.add_option("--head-shadow", o.headShadow,
                 "half-angle of the viewer's head, degrees (default 10; " + light::HeadShadowRange() +
                     "); given, it darkens iso and cos pictures too")
      ->type_name("DEG")
      ->each([&](const std::string&) { o.headShadowGiven = true; });
  app.add_option("--material", o.material, "a material by name (see --materials) or a bare index, as --ri")
      ->type_name("NAME|INDEX");
  app.add_option("--ri", o.ri, "refractive index (an .asc design's own I value when neither is given)")
      ->type_name("N");
  app.add_option("--png", o.png, "the picture as a PNG")->type_name("FILE");
  app.add_option("--svg", o.svg, "the picture as an SVG")->type_name("FILE");
  app.add_flag("--figures", o.figures, "print the figures");
  app.add_flag("--json", o.json, "print the figures (or the tilt curve, or the comparison) as JSON");
  app.add_option("--tilt-curve,--tilt", o.tilt, "tilts A1, A1+STEP, ... A2 degrees about 4 axes (gear 0, 1/8, 1/4, 3/8)")
      ->type_name("A1:A2:STEP");
  app.add_option("--tilt-axes", o.axes, "tilt directions as gear positions, such as 0,12,24,36 (default 0, 1/8, 1/4, 3/8 of the gear)")
      ->type_name("LIST");
  app.add_option("--csv", o.csv, "tilt curve: every pose's figures; compare: the tilt-averaged figures")
      ->type_name("FILE");
  app.add_option("--plot", o.plots, "tilt curve or comparison plot, .svg or .png (may be given twice)")
      ->type_name("FILE");
  app.add_option("--plot-figure", o.plotFigure, "the figure --compare plots (default iso)")->type_name("NAME");
  // Takes every name that follows, up to the next option. One is enough for the parser because the
  // other design may be given by position; CompareCommand counts them together and asks for two.
  app.add_option("--compare", o.compare, "designs to compare by their tilt-averaged figures")
      ->type_name("STONE")
      ->expected(1, -1);
  app.add_flag("--materials", o.materials, "list the materials");
  app.add_option("--threshold", o.threshold,
                 "share of all the light below which a beam is followed as one ray instead of split at the facets' "
                 "edges (default " + Number(light::Options{}.weightThreshold) + ")")
      ->type_name("SHARE");
  app.add_option("--depth", o.depth, "internal hits a path is followed for (default " +
                                         std::to_string(light::Options{}.depthLimit) + ")")
      ->type_name("N");
  app.add_flag("--quiet", o.quiet, "no progress on standard error");
  app.add_option("--threads", o.threads, "threads for a tilt curve's poses or one view's facets (default: all cores); the figures are the same")
      ->type_name("N");
}

}  // namespace

// Has DefineOptions fill an Options object only for the help text; no command line is parsed.
std::string LightHelp() { return ModeHelp<Options>(kLightDescription, DefineOptions); }

// Parses, settles where the report goes, runs the command and turns whatever was thrown into one
// line on err and an exit code.
int LightMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app{kLightDescription, "facetlight-render"};
  Conventions(app);
  Options o;
  DefineOptions(app, o);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 also reports a request for help by throwing a ParseError, so this path is not only for
    // mistakes.
    return ParseExit(app, e, out, err);
  }
  // The registry's model under the lamps (fire) is the colour picture under spots.
  if (const models::Model* m = models::Find(o.lighting); m && m->lamps) o.lighting = "spots";
  // With a file on the standard output the report stays off it (and
  // --figures or --json, which are nothing but that report, are refused).
  std::ostream discard(nullptr);
  // A stream made with a null buffer drops what is written to it, so the commands can print their
  // report without knowing whether it is wanted.
  const bool taken = OutputsToStandardOutput(o);
  if (taken && (o.json || o.figures)) {
    err << "facetlight-render: an output goes to the standard output (-); --json and --figures would too\n";
    return core::kExitUsage;
  }
  try {
    // The swap matters most for tilt curves and comparisons, which print a text report even
    // without --figures; on the standard output it would be mixed into the picture or CSV.
    return Run(o, taken ? discard : out, err);
  } catch (const Failure& f) {
    err << "facetlight-render: " << f.message << "\n";
    return f.code;
  } catch (const std::runtime_error& e) {
    // For errors raised outside this code's own Failure, such as those ColourView throws with a
    // message meant for the user.
    err << "facetlight-render: " << e.what() << "\n";
    return 1;
  }
}

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: 6" cut becomes "6"" cut". Other text comes back unchanged, so ordinary stone names stay
// plain.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace render
