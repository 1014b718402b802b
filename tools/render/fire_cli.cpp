#include "render/fire_cli.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "color/spots.h"
#include "core/parallel.h"
#include "core/text.h"
#include "fire/lighting.h"
#include "fire/picture.h"
#include "fire/spectral.h"
#include "models/models.h"
#include "light/settings.h"
#include "light/tilt.h"
#include "paint/paint.h"
#include "render/columns.h"
#include "render/light_cli.h"
#include "render/light_draw.h"
#include "render/output_file.h"
#include "render/progress.h"

namespace render {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The lighting a request names, and what it keeps alive.
struct Lit {
  color::SpotLighting spots;
  std::unique_ptr<light::DirectionalLighting> lighting;
  std::string label;
};

Lit MakeLighting(const ColourRequest& r) {
  Lit l;
  const double shadow = r.headShadow ? r.headShadowDegrees : 0.0;
  if (r.lighting == "spots") {
    bool preset = false;
    for (std::string_view p : color::SpotPresetNames()) preset = preset || p == r.spots;
    try {
      l.spots = preset ? color::SpotPreset(r.spots) : color::LoadSpots(r.spots);
    } catch (const color::SpotFileError& e) {
      throw std::runtime_error(std::string("--spots: ") + e.what() + " (presets: shoulder, ring, shop, dome)");
    }
    l.lighting = std::make_unique<fire::SpotsLighting>(l.spots);
    l.label = "spots " + r.spots;
  } else {
    // A wide lighting: the light model of that name, traced per wavelength.
    const models::Model* wide = models::Find(r.lighting);
    if (!wide || !models::HasColourLighting(*wide)) {
      throw std::runtime_error("--light " + r.lighting + ": give spots, " + models::Names(models::HasColourLighting));
    }
    l.lighting = wide->colourLighting(shadow);
    l.label = r.lighting;
  }
  if (shadow > 0.0 && r.lighting != "spots") l.label += ", head shadow " + Number(shadow) + " deg";
  return l;
}

fire::SpectralOptions SpectralOptionsOf(const ColourRequest& r) {
  fire::SpectralOptions o;
  o.light = r.model;
  if (r.bands > 0) o.wavelengths = color::BandCentres(r.bands);
  o.fireChroma = r.fireChroma;
  return o;
}

// A face split into more regions of one colour than memory allows is an
// error, never a picture short of some wavelengths.
void CheckRegions(const fire::FireFigures& f, const ColourRequest& r) {
  if (!f.regionBudgetSpent) return;
  throw std::runtime_error("the colour picture would split the face into more than " +
                           std::to_string(fire::SpectralOptions{}.mostRegions / 1000000) +
                           " million regions of one colour; give fewer --bands" +
                           (r.bands > 0 ? " than " + std::to_string(r.bands) : std::string()) +
                           " (wide lightings split the face most)");
}

// A wavelength that ran out of its beam budget spoils every figure.
void CheckFinished(const fire::FireFigures& f, const light::Options& o) {
  for (const light::Figures& w : f.perWavelength) {
    if (w.budgetSpent) throw std::runtime_error(light::BudgetRefusal(o));
  }
}

// The light model's figures at the D line (or the middle band).
const light::Figures& MiddleFigures(const fire::FireFigures& f) { return f.perWavelength[f.perWavelength.size() / 2]; }

Json FireJson(const fire::FireFigures& f) {
  Json j;
  j["fire"] = f.fire;
  j["fire_area"] = f.fireArea;
  j["spread_deg"] = f.spread;
  j["luminance"] = f.luminance;
  const light::Figures& m = MiddleFigures(f);
  j["iso"] = m.iso;
  j["window"] = m.window;
  j["surface"] = m.surface;
  j["unresolved"] = m.unresolved;
  j["regions"] = f.regions;
  j["matched_paths"] = f.matchedPaths;
  j["slivers"] = f.slivers;
  return j;
}

void PrintFire(std::ostream& out, const fire::FireFigures& f, const ColourRequest& r) {
  char line[512];
  std::snprintf(line, sizeof line,
                "fire             %.6f   (mean CIELAB chroma over the face)\n"
                "fire_area        %.6f   (share with chroma above %g)\n"
                "spread           %.6f   (degrees between F and C beams of one path)\n"
                "luminance        %.6f   (mean Y of the returned light)\n",
                f.fire, f.fireArea, r.fireChroma, f.spread, f.luminance);
  out << line;
}

using PaintWriter = void (*)(const paint::Picture&, const std::string&);

// "" when written (beside, then renamed), else the message for the user.
std::string Replace(const std::string& path, const paint::Picture& p, PaintWriter writer) {
  try {
    writer(p, path);
    return "";
  } catch (const paint::Error& e) {
    return e.what();
  }
}

void WritePictures(const paint::Picture& p, const ColourRequest& r) {
  const std::pair<const std::string*, PaintWriter> outputs[] = {
      {&r.png, paint::WritePng}, {&r.svg, paint::WriteSvg}, {&r.pdf, paint::WritePdf}};
  for (const auto& [path, writer] : outputs) {
    if (path->empty()) continue;
    const std::string fault = Replace(*path, p, writer);
    if (!fault.empty()) throw std::runtime_error(fault);
  }
}

fire::PictureOptions PictureOptionsOf(const ColourRequest& r) {
  fire::PictureOptions po;
  po.width = r.size;
  po.outline = r.outline;
  return po;
}

}  // namespace

int ColourView(const ColourRequest& r, std::ostream& out, std::ostream& err) {
  const Lit lit = MakeLighting(r);
  const bool drawing = !r.png.empty() || !r.svg.empty() || !r.pdf.empty();
  models::Picture picture;
  const fire::FireFigures figures = models::TraceFire(r.stone, r.view, r.material, *lit.lighting, SpectralOptionsOf(r),
                                                      r.exposure, drawing ? &picture : nullptr);
  CheckRegions(figures, r);
  CheckFinished(figures, r.model);
  if (drawing) WritePictures(FacePicture(picture, r.stone, r.view, PictureOptionsOf(r)), r);
  if (r.json) {
    Json doc;
    doc["stone"] = r.stone.name;
    doc["view"] = r.viewText;
    doc["material"] = r.mediumName;
    doc["lighting"] = lit.label;
    doc["wavelengths_nm"] = SpectralOptionsOf(r).wavelengths;
    doc["fire_chroma_threshold"] = r.fireChroma;
    doc["figures"] = FireJson(figures);
    out << core::JsonText(doc);
  } else if (r.figures) {
    out << "stone " << r.stone.name << "   view " << r.viewText << "   " << r.mediumName << "   " << lit.label
        << "\n";
    PrintFire(out, figures, r);
    if (const std::string w = light::UnresolvedWarning(MiddleFigures(figures), r.model); !w.empty()) {
      err << w << "\n";
    }
  }
  return 0;
}

FireCurve TraceFireCurve(const ColourRequest& r, std::ostream& err) {
  const Lit lit = MakeLighting(r);
  light::TiltPlan plan;
  plan.tilts = r.tilts;
  plan.azimuths = r.azimuths;
  plan.pavilion = r.pavilion;
  FireCurve curve;
  curve.poses = light::PosesOf(plan);
  const std::vector<light::Pose>& poses = curve.poses;
  if (!r.frames.empty()) {
    std::error_code ec;
    if (!fs::is_directory(r.frames, ec)) throw std::runtime_error("--frames " + r.frames + ": not a folder");
  }
  const bool frames = !r.frames.empty();
  std::vector<fire::FireFigures>& figures = curve.figures;
  figures.resize(poses.size());
  std::vector<std::string> faults(poses.size());
  std::atomic<int> done{0};
  std::mutex shown;
  PoseProgress progress(err, r.stone.name);
  const int total = static_cast<int>(poses.size());
  // After one frame cannot be written (a full disk) no more are traced,
  // and the frames this run wrote are taken away again: a set of frames is
  // whole or not there.
  std::atomic<bool> failed{false};
  std::vector<char> written(poses.size(), 0);
  int threads = r.model.threads > 0 ? r.model.threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (frames) {
    const double perFrame = kBytesPerPixel * static_cast<double>(r.size) * r.size;
    threads = std::min(threads, std::max(1, static_cast<int>(kFramesBytes / perFrame)));
  }
  core::ForEach(threads, 0, total, [&](int pose) {
    const auto k = static_cast<std::size_t>(pose);
    if (failed.load()) return;
    fire::SpectralOptions one = SpectralOptionsOf(r);
    one.light.threads = 1;  // the poses share the threads
    models::Picture picture;
    fire::FireFigures f = models::TraceFire(r.stone, poses[k].view, r.material, *lit.lighting, std::move(one),
                                            r.exposure, frames ? &picture : nullptr);
    if (f.regionBudgetSpent) {
      try {
        CheckRegions(f, r);
      } catch (const std::runtime_error& e) {
        faults[k] = e.what();
        failed = true;
        return;
      }
    }
    figures[k] = std::move(f);
    for (const light::Figures& w : figures[k].perWavelength) {
      if (w.budgetSpent) faults[k] = light::BudgetRefusal(r.model);
    }
    if (frames && faults[k].empty()) {
      char name[32];
      std::snprintf(name, sizeof name, "frame-%04zu.png", k);
      const std::string path = (fs::path(r.frames) / name).string();
      fire::PictureOptions po = PictureOptionsOf(r);
      po.steady = true;  // one size for the whole video
      const paint::Picture p = FacePicture(picture, r.stone, poses[k].view, po);
      faults[k] = Replace(path, p, paint::WritePng);
      if (faults[k].empty()) {
        written[k] = 1;
      } else {
        failed = true;
      }
    }
    const int now = ++done;
    if (r.quiet) return;
    std::lock_guard<std::mutex> lock(shown);
    progress.Show(now, total);
  });
  for (const std::string& f : faults) {
    if (f.empty()) continue;
    for (std::size_t k = 0; k < poses.size(); ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "frame-%04zu.png", k);
      std::error_code ec;
      if (written[k]) fs::remove(fs::path(r.frames) / name, ec);
    }
    throw std::runtime_error(f + " (the frames of this run are removed)");
  }
  for (const fire::FireFigures& f : figures) {
    curve.mean.fire += f.fire / total;
    curve.mean.fireArea += f.fireArea / total;
    curve.mean.spread += f.spread / total;
    curve.mean.luminance += f.luminance / total;
  }
  return curve;
}

std::string LightingLabel(const ColourRequest& r) { return MakeLighting(r).label; }

int ColourTiltCurve(const ColourRequest& r, std::ostream& out, std::ostream& err) {
  const FireCurve curve = TraceFireCurve(r, err);
  const std::vector<light::Pose>& poses = curve.poses;
  const std::vector<fire::FireFigures>& figures = curve.figures;
  const fire::FireFigures& mean = curve.mean;
  const bool frames = !r.frames.empty();
  const std::string label = LightingLabel(r);
  if (!r.csv.empty()) {
    std::string csv = "stone,axis,azimuth_deg,tilt_deg,fire,fire_area,spread_deg,luminance,iso,window\n";
    for (std::size_t k = 0; k < poses.size(); ++k) {
      const fire::FireFigures& f = figures[k];
      csv += CsvField(r.stone.name) + "," + std::to_string(poses[k].axis) + "," + Number(r.azimuths[poses[k].axis]) + "," +
             Number(poses[k].tilt, 9) + "," + Number(f.fire, 9) + "," + Number(f.fireArea, 9) + "," +
             Number(f.spread, 9) + "," + Number(f.luminance, 9) + "," + Number(MiddleFigures(f).iso, 9) + "," +
             Number(MiddleFigures(f).window, 9) + "\n";
    }
    ReplaceWithTextOrThrow<std::runtime_error>(r.csv, csv);
  }
  if (!r.plots.empty()) {
    Plot plot;
    plot.title = r.stone.name + " in " + r.mediumName + " under " + label + ": fire, mean of " +
                 std::to_string(r.azimuths.size()) + " axes";
    plot.xLabel = "tilt (degrees)";
    plot.yLabel = "fire (mean CIELAB chroma)";
    Curve c{"fire", r.tilts, std::vector<double>(r.tilts.size(), 0.0), "fire"};
    for (std::size_t k = 0; k < poses.size(); ++k)
      c.y[k % r.tilts.size()] += figures[k].fire / static_cast<double>(r.azimuths.size());
    plot.curves.push_back(std::move(c));
    for (const std::string& path : r.plots) {
      ReplaceFileOrThrow<std::runtime_error>(path,
                                             [&](const std::string& to) { return WritePlot(to, IsSvgPath(path), plot); });
    }
  }
  if (r.json) {
    Json doc;
    doc["stone"] = r.stone.name;
    doc["material"] = r.mediumName;
    doc["lighting"] = label;
    doc["tilts_deg"] = r.tilts;
    doc["axes_azimuth_deg"] = r.azimuths;
    Json list = Json::array();
    for (std::size_t k = 0; k < poses.size(); ++k) {
      Json p;
      p["axis"] = poses[k].axis;
      p["tilt_deg"] = poses[k].tilt;
      p["figures"] = FireJson(figures[k]);
      list.push_back(std::move(p));
    }
    doc["poses"] = std::move(list);
    doc["mean"] = {{"fire", mean.fire}, {"fire_area", mean.fireArea}, {"spread_deg", mean.spread},
                   {"luminance", mean.luminance}};
    out << core::JsonText(doc);
  } else {
    out << "stone " << r.stone.name << "   " << r.mediumName << "   " << label << "\n"
        << poses.size() << " poses: tilts " << r.tilt << "\n"
        << "tilt-averaged fire figures:\n";
    PrintFire(out, mean, r);
    if (frames) out << poses.size() << " pictures in " << r.frames << " (frame-0000.png ...)\n";
  }
  return 0;
}

int ColourCompare(const std::vector<ColourRequest>& designs, const std::string& spec, std::ostream& out,
                  std::ostream& err) {
  std::vector<FireCurve> curves;
  for (const ColourRequest& r : designs) curves.push_back(TraceFireCurve(r, err));
  const ColourRequest& first = designs.front();
  if (!first.csv.empty()) {
    std::string csv = "stone,material,fire,fire_area,spread_deg,luminance\n";
    for (std::size_t k = 0; k < designs.size(); ++k) {
      const fire::FireFigures& m = curves[k].mean;
      csv += CsvField(designs[k].stone.name) + "," + CsvField(designs[k].mediumName) + "," + Number(m.fire, 9) + "," +
             Number(m.fireArea, 9) + "," + Number(m.spread, 9) + "," + Number(m.luminance, 9) + "\n";
    }
    ReplaceWithTextOrThrow<std::runtime_error>(first.csv, csv);
  }
  if (first.json) {
    Json doc;
    doc["tilts"] = spec;
    doc["lighting"] = LightingLabel(first);
    Json list = Json::array();
    for (std::size_t k = 0; k < designs.size(); ++k) {
      const fire::FireFigures& m = curves[k].mean;
      list.push_back({{"stone", designs[k].stone.name},
                      {"material", designs[k].mediumName},
                      {"mean", {{"fire", m.fire}, {"fire_area", m.fireArea}, {"spread_deg", m.spread},
                                {"luminance", m.luminance}}}});
    }
    doc["designs"] = std::move(list);
    out << core::JsonText(doc);
    return 0;
  }
  out << "tilt-averaged fire figures over " << spec << " about " << first.azimuths.size() << " axes under "
      << LightingLabel(first) << "\n";
  std::vector<std::string> names;
  for (const ColourRequest& r : designs) names.push_back(r.stone.name);
  const std::pair<const char*, double fire::FireFigures::*> figures[] = {{"fire", &fire::FireFigures::fire},
                                                                         {"fire_area", &fire::FireFigures::fireArea},
                                                                         {"spread_deg", &fire::FireFigures::spread},
                                                                         {"luminance", &fire::FireFigures::luminance}};
  std::vector<FigureRow> table;
  for (const auto& [name, member] : figures) {
    table.push_back({name, {}});
    for (const FireCurve& c : curves) table.back().values.push_back(c.mean.*member);
  }
  PrintSideBySide(out, 12, names, table);
  return 0;
}

}  // namespace render
