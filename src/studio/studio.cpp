#include "studio/studio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "color/spots.h"
#include "design/formats.h"
#include "design/meets.h"
#include "light/settings.h"
#include "material/material.h"
#include "studio/export.h"

namespace studio {

namespace fs = std::filesystem;

namespace {

constexpr double kZoomPerWheelStep = 1.1;
constexpr double kBlinkHz = 3.0;

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

}  // namespace

Studio::Studio(const std::string& folder) {
  if (!OpenFolder(folder)) return;
  for (const BrowserEntry& e : entries_) {
    if (Open(e.path)) break;
  }
}

void Studio::Tell(std::string text, bool error) {
  message_ = std::move(text);
  messageIsError_ = error;
}

bool Studio::OpenFolder(const std::string& folder) {
  std::string error;
  std::vector<BrowserEntry> found = ListDesigns(folder, error);
  if (!error.empty()) {
    Tell(error, true);
    return false;
  }
  folder_ = folder;
  entries_ = std::move(found);
  Tell(entries_.empty() ? folder + " holds no .asc or .XYZ design."
                        : std::to_string(entries_.size()) + " designs in " + folder + ".",
       entries_.empty());
  return true;
}

bool Studio::Open(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    if (!OpenFolder(path)) return false;
    for (const BrowserEntry& e : entries_) {
      if (Open(e.path)) return true;
    }
    return !entries_.empty();
  }
  LoadResult r = LoadDesign(path);
  if (!r.design) {
    Tell(r.error + (current_ ? " Still showing " + current_->fileName + "." : ""), true);
    return false;
  }
  Adopt(std::move(r.design));
  tuned_ = false;
  opened_ = current_;
  Tell("Opened " + current_->fileName + ".", false);
  for (const std::string& w : current_->warnings) {
    Tell(message_ + " " + w, false);
    break;  // the first one; the panel lists them all
  }
  return true;
}

void Studio::Adopt(std::shared_ptr<const LoadedDesign> design) {
  current_ = std::move(design);
  pose_ = Normalized(pose_, gear());
  hovered_ = 0;
  if (blink_ > FacetCount(*current_)) blink_ = 0;
  // The design's own index holds until the user picks one; one that is no
  // refractive index (1e300 in a damaged file) leaves the index as it was.
  const double own = current_->design.refractiveIndex;
  if (current_->fromAsc && own > 1.0 && own < 10.0 && !tuned_ && !indexChosen_) {
    shading_.refractiveIndex = own;
    shading_.material.clear();
  }
  ++curveVersion_;
}

int Studio::gear() const {
  const int teeth = !current_ ? 0 : current_->stone ? current_->stone->IndexGear : current_->lightStone->gear;
  return teeth > 0 ? teeth : 96;
}

void Studio::SetPose(const Pose& pose) {
  // A pose the user takes ends a look along the curves.
  poseBeforeCurves_.reset();
  Place(pose);
}

void Studio::Place(const Pose& pose) {
  const double turn = pose_.turn;
  pose_ = Normalized(pose, gear());
  if (pose_.turn != turn) ++curveVersion_;
}

void Studio::SetTurn(double turn) {
  Pose p = pose_;
  p.turn = turn;
  SetPose(p);
}

void Studio::Drag(double tiltDegrees, double turnDegrees) {
  Pose p = pose_;
  p.tilt += tiltDegrees;
  p.turn += turnDegrees / (360.0 / gear());
  SetPose(p);
}

void Studio::Zoom(double wheelSteps) {
  // Whole wheel steps from 1 within the limits, so that steps back always
  // come back to 1.00, however far past a limit the wheel went.
  const double most = std::floor(std::log(kMaxZoom) / std::log(kZoomPerWheelStep) + 1e-9);
  const double least = std::ceil(std::log(kMinZoom) / std::log(kZoomPerWheelStep) - 1e-9);
  const double now = std::round(std::log(pose_.zoom) / std::log(kZoomPerWheelStep));
  Pose p = pose_;
  p.zoom = std::pow(kZoomPerWheelStep, std::clamp(now + wheelSteps, least, most));
  Place(p);
}

void Studio::StepTilt(int steps) {
  Pose p = pose_;
  p.tilt = std::round(p.tilt) + steps;
  SetPose(p);
}

void Studio::StepIndex(int steps) { SetTurn(std::round(pose_.turn) + steps); }

void Studio::FaceUp() { SetPose(Pose{}); }

void Studio::Hover(std::optional<Vec2> point) {
  hovered_ = point && current_ ? FacetUnder(*current_, ViewOf(pose_, gear()), *point) : 0;
}

std::optional<FacetLabel> Studio::hoveredLabel() const {
  if (!current_ || hovered_ == 0) return std::nullopt;
  return LabelFacet(*current_, hovered_);
}

void Studio::Click(Vec2 point, double now) {
  if (!current_) return;
  blink_ = FacetUnder(*current_, ViewOf(pose_, gear()), point);
  blinkStart_ = now;
}

bool Studio::Blinking(double now) const {
  const double t = now - blinkStart_;
  return blink_ != 0 && t >= 0.0 && t < kBlinkSeconds;
}

bool Studio::BlinkLit(double now) const {
  if (blink_ == 0) return false;
  const double t = now - blinkStart_;
  if (t < 0.0 || t >= kBlinkSeconds) return false;
  return std::fmod(t * kBlinkHz, 1.0) < 0.5;
}

bool Studio::SetModel(const std::string& name) {
  if (!KnownModel(name)) {
    Tell("no model \"" + name + "\": give " + kWireframe + ", " + models::Names(), true);
    return false;
  }
  if (shading_.model == name) return true;
  shading_.model = name;
  ++curveVersion_;
  return true;
}

bool Studio::SetMaterial(const std::string& key) {
  const std::optional<material::Medium> m = material::ParseMedium(key);
  if (!m) {
    Tell("No material called " + key + ".", true);
    return false;
  }
  if (!m->named) {
    SetRefractiveIndex(m->material.nD);
    return true;
  }
  indexChosen_ = true;
  shading_.material = std::string(m->material.key);
  shading_.refractiveIndex = m->material.nD;
  ++curveVersion_;
  return true;
}

void Studio::SetRefractiveIndex(double n) {
  if (!std::isfinite(n)) return;
  n = std::clamp(n, 1.0, 5.0);
  if (shading_.refractiveIndex == n && shading_.material.empty()) return;
  indexChosen_ = true;
  shading_.refractiveIndex = n;
  shading_.material.clear();
  ++curveVersion_;
}

void Studio::SetHeadShadow(double degrees) {
  if (!std::isfinite(degrees)) return;
  degrees = std::clamp(degrees, 0.0, std::nextafter(light::kHeadShadowBelowDegrees, 0.0));
  if (shading_.headShadow == degrees) return;
  shading_.headShadow = degrees;
  ++curveVersion_;
}

void Studio::SetOutline(bool on) { shading_.outline = on; }

void Studio::SetShadowInPicture(bool on) { shading_.shadowInPicture = on; }

bool Studio::SetSpots(const std::string& preset) {
  for (std::string_view name : color::SpotPresetNames()) {
    if (name == preset) {
      if (shading_.spots != preset) ++curveVersion_;
      shading_.spots = preset;
      return true;
    }
  }
  Tell("No lamps called " + preset + ".", true);
  return false;
}

bool Studio::Tune(const design::Design& changed) {
  LoadResult r = Rebuild(*current_, changed);
  if (!r.design) {
    Tell(r.error + " Keeping the last stone that could be built.", true);
    return false;
  }
  // A tier that moves into the girdle narrows the outline seen face up and
  // leaves flats where the girdle was: built, but said.
  auto built = std::make_shared<LoadedDesign>(*r.design);
  const double before = opened_ ? opened_->faceUpArea : 0.0;
  std::string said;
  if (before > 0.0 && built->faceUpArea < before * (1.0 - 1e-6)) {
    said = "The tiers now cut into the girdle: the outline face up is " +
           Number(std::round(1000.0 * built->faceUpArea / before) / 10.0) + "% of the design's.";
    built->warnings.push_back(said);
  }
  tuned_ = true;
  Adopt(std::move(built));
  Tell(said, false);
  return true;
}

bool Studio::SetTierAngle(int tier, double degrees) {
  if (!tunable() || tier < 0 || tier >= static_cast<int>(current_->design.tiers.size())) {
    return false;
  }
  if (!std::isfinite(degrees)) return false;
  design::Design d = current_->design;
  design::Tier& t = d.tiers[static_cast<std::size_t>(tier)];
  // The slider sets the size; the tier stays on its side of the girdle.
  const double a = std::clamp(std::fabs(degrees), 0.0, 90.0);
  const double was = std::fabs(t.angle);
  if (keepMeets_ && was > 1e-9 && was < 90.0 - 1e-9) {
    const design::MeetPlan plan = design::PlanMeets(d);
    design::ReangleResult r = design::ReangleWithMeets(d, plan, {tier}, {a});
    if (r.ok) return Tune(r.design);
    // A slider dragged past where the meets can follow stops at the last
    // angle they hold, found by halving the step from the tier's own angle.
    const std::string why = r.check.fault.empty() ? r.error : r.check.fault;
    double good = was, bad = a;
    design::Design best;
    for (int k = 0; k < 24 && std::fabs(bad - good) > 1e-6; ++k) {
      const double mid = 0.5 * (good + bad);
      design::ReangleResult m = design::ReangleWithMeets(d, plan, {tier}, {mid});
      if (m.ok) {
        good = mid;
        best = std::move(m.design);
      } else {
        bad = mid;
      }
    }
    const bool moved = !best.tiers.empty() && Tune(best);
    char stop[32];
    std::snprintf(stop, sizeof stop, "%.3f", good);
    Tell(design::TierLabel(d, tier) + (moved ? " stops at " : " stays at ") + stop +
             " deg, where its meets still hold; beyond it " + why + ".",
         true);
    return moved;
  }
  t.angle = t.pavilion ? -a : a;
  if (t.pavilion && a == 0.0) t.angle = -0.0;
  return Tune(d);
}

bool Studio::SetTierDistance(int tier, double distance) {
  if (!tunable() || tier < 0 || tier >= static_cast<int>(current_->design.tiers.size())) {
    return false;
  }
  if (!std::isfinite(distance) || distance <= 0.0) return false;
  design::Design d = current_->design;
  design::Tier& t = d.tiers[static_cast<std::size_t>(tier)];
  t.distance = t.distance < 0.0 ? -distance : distance;
  return Tune(d);
}

bool Studio::SaveAsc(const std::string& path) {
  if (!tunable()) {
    Tell("Only a design with tiers (.asc, .gem) can be saved as .asc.", true);
    return false;
  }
  // The saved design says it was tuned, from what, and carries the index its
  // figures were seen with.
  design::Design saved = current_->design;
  saved.refractiveIndex = shading_.refractiveIndex;
  const std::string title = current_->title + " (tuned)";
  if (saved.headings.empty()) {
    saved.headings.push_back(title);
  } else if (saved.headings[0] != title) {
    saved.headings[0] = title;
  }
  std::string changes;
  const design::Design* was = opened_ && opened_->fromAsc ? &opened_->design : nullptr;
  for (std::size_t i = 0; was && i < saved.tiers.size() && i < was->tiers.size(); ++i) {
    const design::Tier &a = was->tiers[i], &b = saved.tiers[i];
    const std::string name = b.names.empty() || b.names[0].empty() ? "tier " + std::to_string(i + 1) : b.names[0];
    if (a.angle != b.angle) changes += "; " + name + " angle " + Number(a.angle) + " to " + Number(b.angle);
    if (a.distance != b.distance) {
      changes += "; " + name + " distance " + Number(a.distance) + " to " + Number(b.distance);
    }
  }
  if (was && was->refractiveIndex != saved.refractiveIndex) {
    changes += "; index " + Number(was->refractiveIndex) + " to " + Number(saved.refractiveIndex);
  }
  saved.footnotes.push_back("Tuned in the studio from " + current_->fileName +
                            (changes.empty() ? ": nothing changed." : ": " + changes.substr(2) + "."));
  std::string error;
  if (!WriteTextFile(path, design::WriteAsc(saved), error)) {
    Tell(error + ".", true);
    return false;
  }
  Tell("Saved " + path + ".", false);
  return true;
}

void Studio::Pin() {
  if (!current_) return;
  pinned_ = current_;
  ++curveVersion_;
  Tell("Pinned " + pinned_->fileName + "; open another design to compare.", false);
}

void Studio::Unpin() {
  if (pinned_) ++curveVersion_;
  pinned_.reset();
}

bool Studio::SetCurveRange(const CurveRange& r) {
  auto refuse = [&](const std::string& why) {
    Tell("Tilt curves kept from " + Number(range_.start) + " to " + Number(range_.end) + " by " +
             Number(range_.step) + ": " + why,
         true);
    return false;
  };
  if (!std::isfinite(r.start) || !std::isfinite(r.end) || !std::isfinite(r.step)) {
    return refuse("the range needs numbers.");
  }
  if (r.start < -180.0 || r.end > 180.0) return refuse("tilts lie from -180 to 180 degrees.");
  if (!(r.end > r.start)) return refuse("the last tilt must lie above the first.");
  if (!(r.step > 0.0)) return refuse("the step must be above 0.");
  if ((r.end - r.start) / r.step > kMaxCurvePoses) {
    return refuse("a step of " + Number(r.step) + " makes more than " + std::to_string(kMaxCurvePoses) + " poses.");
  }
  if (r == range_) return true;
  range_ = r;
  ++curveVersion_;
  return true;
}

bool Studio::FigureShown(const std::string& key) const {
  auto it = hidden_.find(key);
  if (it != hidden_.end()) return !it->second;
  // The counts of the outline stay out of the way of a light model's curves.
  return shading_.model == kWireframe || (key != "facing_facets" && key != "seen_area");
}

void Studio::ShowFigure(const std::string& key, bool on) { hidden_[key] = !on; }

void Studio::HoverCurvePoint(const TiltCurves& curves, std::size_t point) {
  if (point >= curves.tilts.size()) return;
  if (!poseBeforeCurves_) poseBeforeCurves_ = pose_;
  Pose p = pose_;
  p.tilt = curves.tilts[point];
  p.turn = curves.turn;
  Place(p);
}

void Studio::LeaveCurves() {
  if (!poseBeforeCurves_) return;
  Pose p = *poseBeforeCurves_;
  p.zoom = pose_.zoom;  // a zoom taken meanwhile stays
  poseBeforeCurves_.reset();
  Place(p);
}

Frame Studio::CurrentFrame() const {
  if (!current_) return {};
  return RenderFrame(*current_, pose_, shading_);
}

std::optional<Frame> Studio::PinnedFrame() const {
  if (!pinned_) return std::nullopt;
  return RenderFrame(*pinned_, pose_, shading_);
}

TiltCurves Studio::CurrentCurves() const {
  if (!current_) return {};
  return ComputeTiltCurves(*current_, pose_.turn, range_, shading_);
}

std::optional<TiltCurves> Studio::PinnedCurves() const {
  if (!pinned_) return std::nullopt;
  return ComputeTiltCurves(*pinned_, pose_.turn, range_, shading_);
}

std::vector<std::string> Studio::Export(const std::string& folder) {
  std::vector<std::string> written;
  if (!current_) {
    Tell("No design to export.", true);
    return written;
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  const std::string base = (fs::path(folder) / fs::path(current_->fileName).stem()).string();
  Frame frame = CurrentFrame();
  if (!shading_.outline && !frame.picture.fills.empty()) frame.picture.outlines.clear();
  const TiltCurves curves = CurrentCurves();
  const std::optional<TiltCurves> pinnedCurves = PinnedCurves();
  const TiltCurves* pinnedPlot = pinnedCurves ? &*pinnedCurves : nullptr;
  // The plot shows the figures switched on; the tables keep them all.
  const auto shown = [this](const std::string& key) { return FigureShown(key); };
  std::vector<NamedFigures> table{{current_->fileName, frame.figures}};
  if (auto pinned = PinnedFrame()) table.push_back({pinned_->fileName + " (pinned)", pinned->figures});
  const material::Material* m = material::Find(shading_.material);
  char index[32];
  std::snprintf(index, sizeof index, "n %.4f", shading_.refractiveIndex);
  const std::string title = current_->title + " - " + shading_.model + ", " +
                            (m ? std::string(m->name) + " (" + index + ")" : std::string(index));
  std::string error;
  auto step = [&](bool ok, const std::string& path) {
    if (ok) written.push_back(path);
    return ok;
  };
  const bool ok = step(WritePicturePng(base + ".png", frame.picture, pose_.zoom, 800, error), base + ".png") &&
                  step(WritePictureSvg(base + ".svg", frame.picture, pose_.zoom, 800, error), base + ".svg") &&
                  step(WriteFiguresCsv(base + "-figures.csv", table, error), base + "-figures.csv") &&
                  step(WriteFiguresJson(base + "-figures.json", table, error), base + "-figures.json") &&
                  step(WriteCurvesCsv(base + "-curves.csv", curves, error), base + "-curves.csv") &&
                  step(WriteCurvesJson(base + "-curves.json", current_->fileName, curves, error),
                       base + "-curves.json") &&
                  step(WriteCurvesPlot(base + "-curves.svg", title, curves, pinnedPlot, shown, error),
                       base + "-curves.svg") &&
                  step(WriteCurvesPlot(base + "-curves.png", title, curves, pinnedPlot, shown, error),
                       base + "-curves.png");
  if (!ok) {
    Tell("Export stopped: " + error + ".", true);
    return {};
  }
  Tell("Exported " + std::to_string(written.size()) + " files to " + folder + ".", false);
  return written;
}

}  // namespace studio
