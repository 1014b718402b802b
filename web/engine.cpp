// The engine as the page calls it: designs from the bytes of a file, a pose
// under a model and material made into patches and figures, tilt curves.
// Only the hand-over to JavaScript lives here; every picture and figure is
// the studio's own (src/studio), the same code the native programs run.

#include <emscripten/bind.h>
#include <emscripten/val.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "color/spots.h"
#include "light/settings.h"
#include "material/material.h"
#include "studio/design_file.h"
#include "studio/scene.h"

namespace {

using emscripten::val;

// The design readers take a path; a dropped file's bytes go into the
// module's in-memory file system under the file's own name (its last path
// part) so that every message names the file the user gave.
std::string StagingPath(const std::string& name) {
  std::string base = name.substr(name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
  if (base.empty() || base == "." || base == "..") base = "design";
  return "/staging/" + base;
}

val Floats(const std::vector<double>& v) {
  return val::global("Float64Array").new_(emscripten::typed_memory_view(v.size(), v.data()));
}

val Strings(const std::vector<std::string>& v) {
  val out = val::array();
  for (const std::string& s : v) out.call<void>("push", s);
  return out;
}

val Failure(const std::string& message) {
  val out = val::object();
  out.set("ok", false);
  out.set("error", message);
  return out;
}

// The page's settings: {model, material, ri, headShadow, spots,
// shadowInPicture}. Empty `error` when they make a shading.
studio::Shading ReadShading(const val& s, std::string& error) {
  studio::Shading shading;
  shading.threads = 1;
  const std::string model = s["model"].isUndefined() ? "wireframe" : s["model"].as<std::string>();
  if (!studio::KnownModel(model)) {
    error = "no model named \"" + model + "\"";
    return shading;
  }
  shading.model = model;
  const std::string materialKey = s["material"].isUndefined() ? "" : s["material"].as<std::string>();
  if (!materialKey.empty()) {
    const material::Material* found = material::Find(materialKey);
    if (!found) {
      error = "no material named \"" + materialKey + "\"";
      return shading;
    }
    shading.material = std::string(found->key);
    shading.refractiveIndex = found->nD;
  } else {
    const double ri = s["ri"].isUndefined() ? 0.0 : s["ri"].as<double>();
    if (!(ri > 1.0) || !std::isfinite(ri)) {
      error = "give a material or a refractive index greater than 1";
      return shading;
    }
    shading.material.clear();
    shading.refractiveIndex = ri;
  }
  if (!s["headShadow"].isUndefined()) {
    const double h = s["headShadow"].as<double>();
    if (const std::string fault = light::HeadShadowFault(h); !fault.empty()) {
      error = "head shadow: " + fault;
      return shading;
    }
    shading.headShadow = h;
  }
  if (!s["shadowInPicture"].isUndefined()) shading.shadowInPicture = s["shadowInPicture"].as<bool>();
  if (!s["spots"].isUndefined()) {
    const std::string spots = s["spots"].as<std::string>();
    bool known = false;
    for (std::string_view name : color::SpotPresetNames()) known = known || name == spots;
    if (!known) {
      error = "no lamps named \"" + spots + "\"";
      return shading;
    }
    shading.spots = spots;
  }
  return shading;
}

val FiguresOf(const std::vector<studio::Figure>& figures, bool withValues) {
  val out = val::array();
  for (const studio::Figure& f : figures) {
    val one = val::object();
    one.set("key", f.key);
    one.set("label", f.label);
    if (withValues) one.set("value", f.value);
    out.call<void>("push", one);
  }
  return out;
}

// Fills as one array: per fill its corner count, red, green, blue (0..255),
// then the corners (x, y in stone units, y up). Outlines likewise: facet
// number, corner count, corners.
val PictureOf(const studio::Picture& p) {
  std::vector<double> fills, outlines;
  for (const studio::Fill& f : p.fills) {
    fills.insert(fills.end(), {static_cast<double>(f.points.size()), static_cast<double>(f.colour.r),
                               static_cast<double>(f.colour.g), static_cast<double>(f.colour.b)});
    for (const studio::Vec2& q : f.points) fills.insert(fills.end(), {q.x, q.y});
  }
  for (const studio::Outline& o : p.outlines) {
    outlines.insert(outlines.end(), {static_cast<double>(o.facet), static_cast<double>(o.points.size())});
    for (const studio::Vec2& q : o.points) outlines.insert(outlines.end(), {q.x, q.y});
  }
  val out = val::object();
  out.set("radius", p.radius);
  out.set("fills", Floats(fills));
  out.set("outlines", Floats(outlines));
  val legend = val::array();
  for (const studio::LegendEntry& e : p.legend) {
    val one = val::object();
    one.set("rgb", val::array(std::vector<int>{e.colour.r, e.colour.g, e.colour.b}));
    one.set("text", e.text);
    legend.call<void>("push", one);
  }
  out.set("legend", legend);
  return out;
}

// The designs the page holds, by number. One engine per page.
class Engine {
 public:
  Engine() { mkdir("/staging", 0700); }

  // {ok, slot, title, fileName, facets, vertices, gear, tiers, designIndex,
  // warnings} or {ok: false, error}.
  val Load(const std::string& name, const std::string& bytes) {
    const std::string path = StagingPath(name);
    {
      std::ofstream staged(path, std::ios::binary | std::ios::trunc);
      staged.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      if (!staged) return Failure(name + " could not be taken in.");
    }
    studio::LoadResult r = studio::LoadDesign(path);
    std::remove(path.c_str());
    if (!r.design) return Failure(r.error);
    const int slot = next_++;
    designs_[slot] = r.design;
    const studio::LoadedDesign& d = *r.design;
    val out = val::object();
    out.set("ok", true);
    out.set("slot", slot);
    out.set("title", d.title);
    out.set("fileName", d.fileName);
    out.set("facets", static_cast<int>(d.stone->FacetCount));
    out.set("vertices", static_cast<int>(d.stone->VertexCount));
    out.set("gear", static_cast<int>(d.stone->IndexGear));
    out.set("fromDesign", d.fromAsc);
    out.set("tiers", d.fromAsc ? static_cast<int>(d.design.tiers.size()) : 0);
    out.set("designIndex", d.fromAsc ? d.design.refractiveIndex : 0.0);
    out.set("warnings", Strings(d.warnings));
    return out;
  }

  void Release(int slot) { designs_.erase(slot); }

  // {ok, figures: [{key, label, value}], picture} for a pose {tilt, turn}.
  val Render(int slot, double tilt, double turn, const val& settings) const {
    const studio::LoadedDesign* d = Find(slot);
    if (!d) return Failure("no design in slot " + std::to_string(slot));
    std::string error;
    const studio::Shading shading = ReadShading(settings, error);
    if (!error.empty()) return Failure(error);
    const studio::Frame frame = studio::RenderFrame(*d, studio::Pose{tilt, turn, 1.0}, shading);
    val out = val::object();
    out.set("ok", true);
    out.set("figures", FiguresOf(frame.figures, true));
    out.set("picture", PictureOf(frame.picture));
    return out;
  }

  // {ok, turn, tilts, figures: [{key, label}], values: [figure][tilt]}.
  val TiltCurve(int slot, double turn, double start, double end, double step, const val& settings) const {
    const studio::LoadedDesign* d = Find(slot);
    if (!d) return Failure("no design in slot " + std::to_string(slot));
    std::string error;
    const studio::Shading shading = ReadShading(settings, error);
    if (!error.empty()) return Failure(error);
    const studio::TiltCurves c = studio::ComputeTiltCurves(*d, turn, {start, end, step}, shading);
    val out = val::object();
    out.set("ok", true);
    out.set("turn", c.turn);
    out.set("tilts", Floats(c.tilts));
    out.set("figures", FiguresOf(c.figures, false));
    val values = val::array();
    for (const std::vector<double>& v : c.values) values.call<void>("push", Floats(v));
    out.set("values", values);
    return out;
  }

  // The facet under a point of the picture (stone units): {number, tier,
  // angle, index}, number 0 when none.
  val FacetAt(int slot, double tilt, double turn, double x, double y) const {
    val out = val::object();
    const studio::LoadedDesign* d = Find(slot);
    const int gear = d ? d->stone->IndexGear : 0;
    const int facet =
        d ? studio::FacetAt(*d->stone, studio::ViewOf(studio::Normalized({tilt, turn, 1.0}, gear), gear), {x, y}) : 0;
    const studio::FacetLabel label = d && facet > 0 ? studio::LabelFacet(*d, facet) : studio::FacetLabel{};
    out.set("number", label.number);
    out.set("tier", label.tier);
    out.set("angle", label.angle);
    out.set("index", label.index);
    return out;
  }

 private:
  const studio::LoadedDesign* Find(int slot) const {
    const auto it = designs_.find(slot);
    return it == designs_.end() ? nullptr : it->second.get();
  }

  std::map<int, std::shared_ptr<const studio::LoadedDesign>> designs_;
  int next_ = 1;
};

val Materials() {
  val out = val::array();
  for (const material::Material& m : material::All()) {
    val one = val::object();
    one.set("key", std::string(m.key));
    one.set("name", std::string(m.name));
    one.set("nD", m.nD);
    one.set("dispersionBG", m.dispersionBG);
    one.set("specificGravity", m.specificGravity);
    out.call<void>("push", one);
  }
  return out;
}

val Models() {
  return Strings(studio::AvailableModels());
}

val Lamps() {
  std::vector<std::string> names;
  for (std::string_view n : color::SpotPresetNames()) names.emplace_back(n);
  return Strings(names);
}

}  // namespace

EMSCRIPTEN_BINDINGS(facetlight) {
  emscripten::class_<Engine>("Engine")
      .constructor<>()
      .function("load", &Engine::Load)
      .function("release", &Engine::Release)
      .function("render", &Engine::Render)
      .function("tiltCurve", &Engine::TiltCurve)
      .function("facetAt", &Engine::FacetAt);
  emscripten::function("materials", &Materials);
  emscripten::function("models", &Models);
  emscripten::function("lamps", &Lamps);
}
