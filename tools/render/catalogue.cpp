// The catalogue sheet: each design of a folder traced face-up for its
// picture and over a tilt series for its figures.

#include "render/catalogue.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/files.h"
#include "core/temporaries.h"
#include "core/text.h"
#include "design/formats.h"
#include "design/light_objective.h"
#include "design/mesh.h"
#include "design/proportions.h"
#include "light/model.h"
#include "light/named_figures.h"
#include "models/models.h"
#include "light/settings.h"
#include "light/tilt.h"
#include "material/material.h"
#include "paint/canvas.h"
#include "render/light_cli.h"
#include "render/usage.h"
#include "render/light_draw.h"
#include "render/output_file.h"

namespace render {

namespace {

namespace fs = std::filesystem;

struct Options {
  std::string folder, png, csv, json, lighting = "iso", material, tilts = "-30:30:10";
  std::string meshes;      // a folder for one STL per design, when given
  double meshWidth = 10.0;  // millimetres across the girdle
  double headShadow = 10.0;
  double threshold = light::Options{}.weightThreshold;
  int depth = light::Options{}.depthLimit;
  int columns = 3;
  bool quiet = false;
};

struct Entry {
  std::string file;
  std::string error;  // empty when traced
  design::Design design;
  design::Proportions p;
  light::Figures mean;
  double index = 0;
  std::vector<std::vector<geometry::Vec2d>> outlines;  // face-up wireframe
  std::string picture;                                 // the lit picture, a PNG in the scratch folder
};

std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string Csv(const std::vector<Entry>& entries) {
  std::string out =
      "file,title,index,facets,length_to_width,table_percent,crown_height_percent,pavilion_depth_percent,"
      "girdle_percent,total_depth_percent,crown_main_deg,pavilion_main_deg,volume_per_width_cubed";
  const std::vector<std::string> figures = design::FigureNames();
  for (const std::string& f : figures) out += "," + f;
  out += ",error\n";
  for (const Entry& e : entries) {
    out += CsvField(e.file) + ",";
    if (!e.error.empty()) {
      out += std::string(12 + figures.size(), ',') + CsvField(e.error) + "\n";
      continue;
    }
    const design::Proportions& p = e.p;
    out += CsvField(p.title) + "," + Fixed(e.index, 4) + "," + std::to_string(p.facets) + "," +
           Fixed(p.lengthToWidth, 4) + "," + Fixed(p.table, 2) + "," + Fixed(p.crownHeight, 2) + "," +
           Fixed(p.pavilionDepth, 2) + "," + Fixed(p.girdle, 2) + "," + Fixed(p.totalDepth, 2) + "," +
           (p.crownMain ? Fixed(p.crownMain->angle, 3) : "") + "," +
           (p.pavilionMain ? Fixed(p.pavilionMain->angle, 3) : "") + "," + Fixed(p.volumePerWidthCubed, 5);
    for (const std::string& f : figures) out += "," + Fixed(e.mean.*design::FigureNamed(f), 5);
    out += ",\n";
  }
  return out;
}

std::string Json(const std::vector<Entry>& entries, const Options& o) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Entry& e : entries) {
    nlohmann::ordered_json j;
    j["file"] = e.file;
    if (!e.error.empty()) {
      j["error"] = e.error;
      list.push_back(j);
      continue;
    }
    j["proportions"] = nlohmann::ordered_json::parse(design::ProportionsJson(e.design, e.p, std::nullopt));
    j["index"] = e.index;
    nlohmann::ordered_json figures;
    for (const std::string& f : design::FigureNames()) figures[f] = e.mean.*design::FigureNamed(f);
    j["figures"] = figures;
    list.push_back(j);
  }
  nlohmann::ordered_json doc;
  doc["folder"] = o.folder;
  doc["tilts"] = o.tilts;
  doc["designs"] = list;
  return core::JsonText(doc);
}

// Paints the outlines scaled into the box.
void Wireframe(paint::Canvas& canvas, const std::vector<std::vector<geometry::Vec2d>>& outlines, double x, double y, double side) {
  const paint::Placing at = paint::PlaceInSquare(outlines, x, y, side);
  canvas.Colour(0.1, 0.1, 0.35);
  canvas.LineWidth(0.8);
  for (const auto& f : outlines) {
    canvas.Outline(f, at.scale, at.ox, at.oy);
    canvas.Stroke();
  }
}

constexpr double kSide = 220, kPad = 12, kLabel = 46;
constexpr double kCellW = 2 * kSide + 3 * kPad, kCellH = kSide + kLabel + kPad;

int SheetHeight(int rows) { return static_cast<int>(rows * kCellH + 40); }

bool Sheet(const std::string& path, const std::vector<Entry>& entries, const Options& o) {
  const int columns = std::max(1, o.columns);
  const int rows = (static_cast<int>(entries.size()) + columns - 1) / columns;
  const double side = kSide, pad = kPad;
  const double cellW = kCellW, cellH = kCellH;
  const int width = static_cast<int>(columns * cellW), height = SheetHeight(rows);
  paint::Canvas canvas = paint::Canvas::Image(width, height, false);
  canvas.Colour(1, 1, 1);
  canvas.Paint();
  canvas.Font(15);
  canvas.Colour(0, 0, 0);
  const std::string heading = o.folder + ": face-up wireframe and " + o.lighting + " picture; tilts " + o.tilts;
  canvas.MoveTo(pad, 26);
  canvas.TextHere(heading);
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const Entry& e = entries[k];
    const double x = (static_cast<int>(k) % columns) * cellW + pad, y = 40 + (static_cast<int>(k) / columns) * cellH;
    canvas.Colour(0, 0, 0);
    canvas.FontSize(12);
    std::string first = core::ValidUtf8(e.file + (e.p.title.empty() ? "" : ": " + e.p.title));
    if (first.size() > 60) first = first.substr(0, core::Utf8Prefix(first, 57)) + "...";
    canvas.MoveTo(x, y + side + 18);
    canvas.TextHere(first);
    std::string second = e.error.empty()
                             ? "iso_head_shadow " + Fixed(e.mean.isoHeadShadow, 3) + "   window " + Fixed(e.mean.window, 3) +
                                   "   depth " + Fixed(e.p.totalDepth, 1) + " %"
                             : core::ValidUtf8(e.error);
    second.resize(core::Utf8Prefix(second, 70));
    canvas.MoveTo(x, y + side + 34);
    canvas.TextHere(second);
    if (!e.error.empty()) continue;
    Wireframe(canvas, e.outlines, x, y, side);
    // The lit picture without its title and legend: the square below the title.
    const paint::PngImage lit(e.picture);
    if (lit.width() > 0) {
      const double scale = side / lit.width(), top = 34;
      canvas.Save();
      canvas.Rectangle(x + side + pad, y, side, side);
      canvas.Clip();
      canvas.Translate(x + side + pad, y - top * scale);
      canvas.Scale(scale);
      canvas.PaintImage(lit, 0, 0);
      canvas.Restore();
    }
  }
  return canvas.WritePng(path).empty();
}

}  // namespace

bool WantsCatalogue(int argc, const char* const* argv) {
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "--catalogue" || a.rfind("--catalogue=", 0) == 0) return true;
  }
  return false;
}

namespace {

const char* const kCatalogueDescription =
    "Every design of a folder at a glance: a contact sheet and a table of proportions and figures.\n"
    "  facetlight-render --catalogue FOLDER [--png SHEET.png] [--csv FILE] [--json]\n"
    "                    [--lighting iso|cos|zones] [--material NAME | INDEX] [--tilts A1:A2:STEP]";

void DefineOptions(CLI::App& app, Options& o) {
  app.add_option("--catalogue", o.folder, "the folder of designs (.asc, .gem, .XYZ)")->required();
  app.add_option("--png", o.png, "the contact sheet")->type_name("FILE");
  app.add_option("--csv", o.csv, "the table as CSV")->type_name("FILE");
  // --json means one thing in every mode: the report as JSON on the standard
  // output. The catalogue's older form, --json FILE, still writes FILE.
  app.add_option("--json", o.json, "print the table as JSON (as in every mode; --json FILE, deprecated, writes FILE)")
      ->expected(0, 1)
      ->type_name("");
  app.add_option("--lighting,--light", o.lighting, "the pictures' lighting: iso (default), cos or zones");
  app.add_option("--material", o.material, "trace every design at this material's index (or this index)");
  app.add_option("--tilts", o.tilts, "tilts the figures are averaged over (default -30:30:10, 4 axes)");
  app.add_option("--head-shadow", o.headShadow, "head-shadow angle in degrees (default 10)")->check(kFinite)->check(kHeadShadow);
  app.add_option("--threshold", o.threshold, "the light model's split threshold (see --light --help)")->type_name("SHARE");
  app.add_option("--depth", o.depth, "internal hits a path is followed for (see --light --help)")->type_name("N");
  app.add_option("--columns", o.columns, "designs per row of the sheet (default 3)")->check(CLI::Range(1, 20));
  app.add_option("--meshes", o.meshes, "also write each design as a 3D mesh, FOLDER/NAME.stl")->type_name("FOLDER");
  app.add_option("--mesh-width", o.meshWidth, "the meshes' width across the girdle in millimetres (default 10)")
      ->check(CLI::PositiveNumber);
  app.add_flag("--quiet", o.quiet, "no progress on standard error");
}

}  // namespace

std::string CatalogueHelp() { return ModeHelp<Options>(kCatalogueDescription, DefineOptions); }

int CatalogueMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app{kCatalogueDescription, "facetlight-render"};
  Conventions(app);
  Options o;
  DefineOptions(app, o);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    std::ostringstream help, fault;
    const int code = app.exit(e, help, fault);
    out << help.str();
    err << fault.str();
    return code == 0 ? 0 : kUsageError;
  }
  auto fail = [&](const std::string& message, int code = core::kExitFailure) {
    err << "facetlight-render: " << message << "\n";
    return code;
  };
  if (app.count("--json") > 0 && (o.json.empty() || o.json == core::kStandardOutput)) {
    o.json = core::kStandardOutput;
  } else if (!o.json.empty()) {
    err << "facetlight-render: --json " << o.json << ": a file after --json is deprecated; --json alone prints the "
        << "table as JSON, as in every mode (give --json > " << o.json << "); " << o.json << " is written this time\n";
  }
  if (o.png.empty() && o.csv.empty() && o.json.empty() && o.meshes.empty()) {
    return fail("--catalogue: give --png, --csv, --json or --meshes", core::kExitUsage);
  }
  if (const std::string fault = light::StoppingFault(o.threshold, o.depth); !fault.empty()) {
    return fail(fault, core::kExitUsage);
  }
  const models::Model* model = models::Find(o.lighting);
  if (!model || !models::ShowsPatches(*model)) {
    return fail("--lighting " + o.lighting + ": " + models::Names(models::ShowsPatches), core::kExitUsage);
  }
  double given = 0;
  if (!o.material.empty()) {
    const std::optional<material::Medium> medium = material::ParseMedium(o.material);
    if (!medium) return fail("no material '" + o.material + "'", core::kExitUsage);
    given = medium->material.nD;
  }
  light::TiltPlan plan;
  {
    std::string fault;
    if (!design::ReadTiltSeries(o.tilts, plan.tilts, fault)) {
      return fail("--tilts " + o.tilts + ": give A1:A2:STEP, such as -30:30:10", core::kExitUsage);
    }
    if (plan.tilts.empty()) return fail("--tilts " + o.tilts + ": " + fault, core::kExitUsage);
    plan.azimuths = light::DefaultTiltAzimuths();
    // As for a tilt curve: each design is traced at every pose.
    constexpr std::size_t kMostPoses = 20000;
    if (plan.tilts.size() * plan.azimuths.size() > kMostPoses) {
      return fail("--tilts " + o.tilts + ": " + std::to_string(plan.tilts.size() * plan.azimuths.size()) +
                      " poses a design, more than " + std::to_string(kMostPoses) + "; take a larger STEP",
                  core::kExitUsage);
    }
  }

  std::error_code ec;
  if (!fs::is_directory(o.folder, ec)) return fail(o.folder + " is not a folder");
  std::vector<std::string> files;
  for (const fs::directory_entry& d : fs::directory_iterator(o.folder, ec)) {
    const std::string ext = Lower(d.path().extension().string());
    if ((ext == ".asc" || ext == ".gem" || ext == ".xyz") && d.is_regular_file(ec)) files.push_back(d.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) return fail(o.folder + " holds no design (.asc, .gem or .XYZ)");

  {
    std::vector<std::string> inputs;
    for (const std::string& f : files) inputs.push_back((fs::path(o.folder) / f).string());
    const std::string fault = core::OutputsFault({{"--png", o.png}, {"--csv", o.csv}, {"--json", o.json}}, inputs);
    if (!fault.empty()) return fail(fault);
  }
  // Cairo draws no picture higher or wider than this.
  constexpr int kMostPixels = 32767;
  const int rows = static_cast<int>((files.size() + static_cast<std::size_t>(o.columns) - 1) / static_cast<std::size_t>(o.columns));
  if (!o.png.empty() && SheetHeight(rows) > kMostPixels) {
    return fail("--png: a sheet of " + std::to_string(files.size()) + " designs in " + std::to_string(o.columns) +
                    " columns would be " + std::to_string(SheetHeight(rows)) +
                    " pixels high, more than a PNG drawn here can be (" + std::to_string(kMostPixels) +
                    "); give more --columns (up to 20), or split the folder",
                core::kExitUsage);
  }

  // The lit pictures go through a scratch folder of this process's own,
  // made afresh under a name no one can know beforehand.
  std::string scratchFault;
  const fs::path scratch = core::MakeScratchFolder("facetlight-catalogue.", scratchFault);
  core::TemporaryMark mark(scratch.string(), core::TemporaryMark::Kind::Folder);
  if (scratch.empty() && !o.png.empty()) return fail(scratchFault);

  std::vector<Entry> entries;
  std::vector<std::string> meshFaults;
  for (std::size_t k = 0; k < files.size(); ++k) {
    Entry e;
    e.file = files[k];
    if (!o.quiet) err << "facetlight-render: " << k + 1 << " of " << files.size() << ": " << e.file << "\n";
    design::ParseResult parsed = design::LoadDesign((fs::path(o.folder) / e.file).string());
    design::BuildResult built;
    if (parsed.ok) built = design::BuildSolid(parsed.design);
    e.index = given > 0 ? given : parsed.design.refractiveIndex;
    if (!parsed.ok) {
      e.error = parsed.error;
    } else if (!built.ok) {
      e.error = built.error;
    } else if (!(e.index > 1)) {
      e.error = "the design gives no index; give --material";
    } else if (!(e.index < 10)) {
      e.error = "the design's index " + Fixed(e.index, 3) + " is not a refractive index (above 1, below 10); give --material";
    }
    if (!e.error.empty()) {
      entries.push_back(std::move(e));
      continue;
    }
    e.design = std::move(parsed.design);
    if (!o.meshes.empty()) {
      // NAME.stl beside the others, sub-folders kept apart in the name.
      std::string name = fs::path(e.file).replace_extension(".stl").string();
      for (char& c : name) c = c == '/' ? '_' : c;
      fs::create_directories(o.meshes, ec);
      const std::string fault = ReplaceWithText((fs::path(o.meshes) / name).string(),
                                                design::WriteStl(design::MakeMesh(built, o.meshWidth), e.file));
      if (!fault.empty()) meshFaults.push_back(fault);
    }
    e.p = design::Measure(e.design, built);
    const light::Stone stone = design::LightStone(built, std::abs(e.design.teeth), e.file);
    light::Options options;
    options.refractiveIndex = e.index;
    options.headShadowDegrees = o.headShadow;
    options.weightThreshold = o.threshold;
    options.depthLimit = o.depth;
    e.mean = light::TraceTiltCurve(stone, plan, options).mean;  // the poses in parallel
    if (e.mean.budgetSpent) {
      e.error = light::BudgetRefusal(options);
      entries.push_back(std::move(e));
      continue;
    }
    LightPicture picture;
    picture.title = e.file;
    picture.view = light::ViewFromAngles(0, 0);
    picture.model = model;
    picture.headShadowDegrees = o.headShadow;
    picture.facets = FacingOutlines(stone, picture.view);
    e.outlines = picture.facets;
    if (!o.png.empty()) {
      models::TracePatches(*model, stone, picture.view, options, picture.headShadow, &picture.picture);
      e.picture = (scratch / (std::to_string(k) + ".png")).string();
      if (!WriteLightPicture(e.picture, false, picture)) e.picture.clear();
    }
    entries.push_back(std::move(e));
  }

  int code = 0;
  auto report = [&](const std::string& fault) {
    if (!fault.empty()) {
      err << "facetlight-render: " << fault << "\n";
      code = 1;
    }
  };
  if (!o.png.empty()) report(ReplaceFile(o.png, [&](const std::string& to) { return Sheet(to, entries, o); }));
  if (!o.csv.empty()) report(ReplaceWithText(o.csv, Csv(entries)));
  if (!o.json.empty()) report(ReplaceWithText(o.json, Json(entries, o)));
  for (const std::string& fault : meshFaults) report(fault);
  if (!scratch.empty()) fs::remove_all(scratch, ec);
  mark.Release();
  int traced = 0;
  for (const Entry& e : entries) traced += e.error.empty();
  const bool taken = o.png == core::kStandardOutput || o.csv == core::kStandardOutput || o.json == core::kStandardOutput;
  (taken ? err : out) << o.folder << ": " << traced << " of " << entries.size() << " designs traced\n";
  if (traced == 0) code = 1;
  for (const Entry& e : entries) {
    if (!e.error.empty()) err << "facetlight-render: " << e.file << ": " << e.error << "\n";
  }
  return code;
}

}  // namespace render
