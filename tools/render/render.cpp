// facetlight-render: the program's own pictures without a window.

#include "render/render.h"
#include "render/light_cli.h"
#include "render/usage.h"
#include "render/output_file.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>

#include "core/command_line.h"
#include "core/parallel.h"
#include "core/files.h"
#include "core/temporaries.h"
#include "core/text.h"
#include "design/design.h"
#include "material/material.h"
#include "design/formats.h"
#include "design/light_objective.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/services.h"
#include "screen/prompt.h"
#include "screen/screen.h"
#include "stone/stone.h"
#include "trace/cache.h"
#include "trace/cache_temporaries.h"
#include "trace/fingerprint.h"
#include "trace/raytrace.h"
#include "trace/stats.h"
#include "view/view.h"

namespace render {

namespace {

namespace fs = std::filesystem;

// An error for the user: the message says what is wrong; exit code 1.
struct Failure {
  std::string message;
  int code = core::kExitFailure;
};

// A command line the program cannot act on.
Failure Usage(std::string message) { return {std::move(message), core::kExitUsage}; }

struct Options {
  std::string stone;
  std::string view;
  std::string ri;
  std::string material;  // a name or an index, as --ri
  std::string png;
  std::string svg;
  std::string rays;
  std::string tilt;
  int columns = 4;
  int threads = 0;  // all cores
  bool stats = false;
  bool json = false;
  bool outline = false;
  bool quiet = false;
};

// The stone's tables, and the design's own refractive index (0 when none).
struct LoadedStone {
  std::unique_ptr<stone::StoneData> data;  // null for a design beyond the stone tables
  float designIndex = 0.0f;
  design::BuildResult built;  // a design's solid, in double precision
};

// `anySize`: a design beyond the stone tables is taken (for the light
// model), with no tables.
LoadedStone ReadInput(const std::string& path, std::ostream& err, bool anySize = false) {
  LoadedStone loaded;
  design::LoadedFile file = design::LoadDesign(path);
  if (file.fault == design::LoadedFile::Fault::UnknownKind) {
    // Any other name is a stone file, as the viewer takes it.
    loaded.data = std::make_unique<stone::StoneData>();
    std::string fault;
    if (!stone::ReadStoneFile(path, *loaded.data, fault)) throw Failure{path + ": " + fault};
    return loaded;
  }
  if (file.stone) {
    // A stone file is traced as the viewer reads it, not rebuilt.
    loaded.data = std::move(file.stone);
    return loaded;
  }
  for (const std::string& w : file.design.warnings) err << path << ": warning: " << w << "\n";
  if (!file.ok) throw Failure{file.error};
  // Built in memory exactly as facetlight-design builds the stone file.
  design::BuildResult built = design::BuildSolid(file.design);
  for (const std::string& w : built.warnings) err << path << ": warning: " << w << "\n";
  if (!built.ok) throw Failure{path + ": " + built.error};
  if (!built.stone && !anySize) {
    throw Failure{path + ": too large for the viewer's stone tables (" + built.tablesFault +
                  "); the light model (--light, --spots, --tilt-curve) takes it"};
  }
  loaded.data = std::move(built.stone);
  loaded.designIndex = static_cast<float>(file.design.refractiveIndex);
  loaded.built = std::move(built);
  return loaded;
}

// The shortest text that reads back as this single, so 2.42f shows as 2.42.
std::string ShortText(float value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

double ShortValue(float value) { return std::strtod(ShortText(value).c_str(), nullptr); }

// A number as R reads it, with nothing after it.
float ParseIndexText(const std::string& text) {
  std::string rest = text;
  const float value = shell::ParseNumber(rest);
  shell::TrimLeading(rest);
  if (!rest.empty() || !(value > 1.0f && value < 10.0f)) {
    throw Usage("--ri \"" + text + "\": give a refractive index greater than 1 and below 10, such as 2.42");
  }
  return value;
}

double ParseReal(const std::string& text, const std::string& what) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  if (text.empty() || end != begin + text.size() || !std::isfinite(value)) {
    throw Usage("--tilt: " + what + " \"" + text + "\" is not a number");
  }
  return value;
}

// The angles A1, A1 + STEP, ... up to A2, as the texts that make their views.
std::vector<std::string> TiltAngles(const std::string& spec) {
  const std::size_t a = spec.find(':');
  const std::size_t b = a == std::string::npos ? a : spec.find(':', a + 1);
  if (b == std::string::npos || spec.find(':', b + 1) != std::string::npos) {
    throw Usage("--tilt \"" + spec + "\": give A1:A2:STEP, such as 0:40:10");
  }
  const double first = ParseReal(spec.substr(0, a), "A1");
  const double last = ParseReal(spec.substr(a + 1, b - a - 1), "A2");
  const double step = ParseReal(spec.substr(b + 1), "STEP");
  if (!(step > 0.0)) throw Usage("--tilt: STEP must be greater than 0");
  if (last < first) throw Usage("--tilt: A2 must not be below A1");
  if (first < 0.0 || last > 180.0) throw Usage("--tilt \"" + spec + "\": angles run from 0 to 180");
  // A step that lands on A2 up to rounding still reaches it.
  const double span = (last - first) / step;
  constexpr double kMostViews = 181;
  if (span + 1 > kMostViews) throw Usage("--tilt: more than 181 views; take a larger STEP");
  const int count = static_cast<int>(std::floor(span + 1e-9)) + 1;
  std::vector<std::string> angles;
  for (int k = 0; k < count; ++k) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", first + k * step);
    std::string t = text;
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
    if (t == "-0") t = "0";
    angles.push_back(t);
  }
  return angles;
}

// The program's screen on the headless backend for the life of the object.
class Screen {
 public:
  Screen() {
    platform::SetBackend(&backend_);
    platform::ResetGraphics();
    try {
      shell::InitScreen();
    } catch (...) {
      platform::SetBackend(nullptr);
      throw;
    }
  }
  ~Screen() {
    if (platform::GraphicsOpen()) platform::CloseGraph();
    platform::SetBackend(nullptr);
  }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

 private:
  platform::HeadlessBackend backend_;
};

// The lines DrawOutline is about to draw, walked the same way.
std::vector<Segment> OutlineLines() {
  std::vector<Segment> lines;
  platform::PointType pen{};  // selecting the drawing area puts the pen at 0, 0
  for (int f = 1; f <= stone::FacetCount; ++f) {
    if (!view::FacetVisible(f)) continue;
    view::WalkFacet(f, [&](platform::PointType p, bool move) {
      if (!move) lines.push_back({pen, p});
      pen = p;
    });
  }
  return lines;
}

// Why a picture did not get its cache name, from the writer's error; empty
// when another process stored the same picture first.
std::string NotStoredReason(const std::string& finalName, int error) {
  const std::string base = fs::path(finalName).filename().string();
  if (error != EEXIST) return std::strerror(error != 0 ? error : EIO);
  const std::string held = core::NotReplaceable(finalName);
  if (!held.empty()) return base + " " + held;
  if (!trace::FileExists(finalName)) return base + " is write-protected";
  if (trace::CacheIntact(finalName)) return {};
  return base + " was taken by another file meanwhile";
}

// The records of a cache file R replayed.
std::vector<Patch> ReadPatches(const std::string& cacheFile) {
  std::vector<Patch> patches;
  const bool whole = trace::ForEachCacheRecord(
      cacheFile, [&](int count, const platform::PointType* points, int colour) {
        patches.push_back(Patch{std::vector<platform::PointType>(points, points + count), colour});
      });
  if (!whole) throw Failure{"the picture's cache file " + cacheFile + " could not be read back"};
  return patches;
}

std::vector<Patch> TracedPatches(const trace::TracedPicture& traced) {
  std::vector<Patch> patches;
  patches.reserve(traced.patches.size());
  for (const trace::ExitPatch& p : traced.patches) {
    const auto points = traced.Points(p);
    patches.push_back(Patch{std::vector<platform::PointType>(points.begin(), points.end()), p.colour});
  }
  return patches;
}

// Stores the traced records under the cache folder's name, through the
// same writer and with the same rules as R storing them itself.
// When they are not stored, `reason` tells why.
bool StoreInFolder(const trace::CacheNames& names, const trace::TracedPicture& traced, float index,
                   std::string& stored, std::string& reason) {
  int error = 0;
  bool replace = false;
  const std::string finalName = trace::StoreName(names, replace);
  stored = finalName;
  if (trace::StoreTrace(traced, finalName, replace,
                        trace::PictureFingerprint(stone::Loaded(), view::ViewAngle, view::ViewIndex, index), &error)) return true;
  reason = NotStoredReason(finalName, error);
  return reason.empty();
}

struct Job {
  const Options& options;
  std::optional<float> index;  // trace at this refractive index
  std::ostream& err;
};

// The file of the --rays folder R would replay this picture from; empty when none.
std::string KeptFile(const Options& o, float angle, float gear, float index) {
  if (o.rays.empty()) return {};
  return trace::FileShowing(trace::CacheNamesOf(o.rays, stone::StoneName, angle, gear, index),
                            trace::PictureFingerprint(stone::Loaded(), angle, gear, index));
}


// True when, after its side letter, the text holds exactly two numbers as
// the prompt reads them: the view prompt would read "C abc" as C 0 0 and
// drop the "junk" of "C 0 0 junk", which a batch tool must not guess at.
}  // namespace

bool TwoNumbersAfterSide(const std::string& text) {
  std::string rest = text;
  shell::TrimLeading(rest);
  if (rest.empty()) return false;
  rest.erase(0, 1);
  for (int k = 0; k < 2; ++k) {
    shell::TrimLeading(rest);
    const std::string before = rest;
    shell::ParseNumber(rest);
    const std::string token = before.substr(0, before.size() - rest.size());
    char* end = nullptr;
    const double value = std::strtod(token.c_str(), &end);
    if (token.empty() || end != token.c_str() + token.size() || !std::isfinite(value)) return false;
  }
  shell::TrimLeading(rest);
  return rest.empty();
}

namespace {

// The view as the view prompt reads it, with nothing left unread; refused as a whole.
void CheckView(const std::string& text, float& angle, float& index) {
  if (!TwoNumbersAfterSide(text) || !view::ParseViewEntry(text, angle, index)) {
    throw Usage("--view \"" + text + "\": not a view; give C or P, an angle from 0 to 180 and an index from 0 to " +
                std::to_string(stone::IndexGear) + ", such as \"C 0 0\"");
  }
}

// One view exactly as the program makes it: the view entry, then R. A
// picture R would replay from --rays is replayed from there; any other is
// `traced` (or traced here when not given) and then stored where R would
// have stored it. No other file is written.
Picture RenderView(const Job& job, const std::string& viewText, const trace::TracedPicture* traced = nullptr) {
  Picture picture;
  picture.view = viewText;
  float angle = 0.0f, index = 0.0f;
  CheckView(viewText, angle, index);
  view::ShowView(angle, index);
  picture.outline = OutlineLines();
  picture.angle = view::ViewAngle;
  picture.index = view::ViewIndex;

  if (job.index) {
    picture.cacheName = trace::CacheBaseName(stone::StoneName, view::ViewAngle, view::ViewIndex, *job.index);
    const std::string kept = KeptFile(job.options, view::ViewAngle, view::ViewIndex, *job.index);
    shell::PromptViewport();
    if (!kept.empty()) {
      picture.cacheName = fs::path(kept).filename().string();
      trace::RaytracePicture(*job.index, job.options.rays);
      picture.patches = ReadPatches(kept);
    } else {
      trace::TraceResult own;
      if (traced == nullptr) {
        trace::TraceOptions options;
        options.threads = job.options.threads;
        trace::Trace(stone::Loaded(), trace::CurrentSetup(), *job.index, options, own);
        traced = &own;
      }
      trace::RaytracePicture(*job.index, job.options.rays, traced);
      picture.patches = TracedPatches(*traced);
      std::string reason;
      std::string stored;
      if (!job.options.rays.empty()) {
        const trace::CacheNames names =
            trace::CacheNamesOf(job.options.rays, stone::StoneName, view::ViewAngle, view::ViewIndex, *job.index);
        if (!StoreInFolder(names, *traced, *job.index, stored, reason)) {
          job.err << "note: the picture was not stored in " << job.options.rays << " (" << reason << ")\n";
        }
        picture.cacheName = fs::path(stored).filename().string();
      }
    }
    picture.traced = true;
    picture.stats = trace::Stats;
    picture.replayed = trace::Stats.replayed;
    if (trace::Stats.hitBudgetSpent) {
      job.err << "note: view " << viewText << ": the trace stopped at its limit of hits; the picture is incomplete\n";
    }
    if (job.options.outline) {
      view::DrawOutline();  // as the O command draws it
      picture.outlineOver = true;
    }
  }
  picture.screen = platform::Screen();
  return picture;
}

void WriteDrawingAreaPng(const std::string& path, const Picture& picture) {
  const int top = shell::PromptHeight + 1;
  const int rows = shell::ScreenHeight - top;
  ReplaceFileOrThrow<Failure>(path, [&](const std::string& to) {
    return platform::WritePngFile(to, picture.screen.data() + top * platform::kScreenWidth, shell::ScreenWidth,
                              rows, platform::kScreenWidth, platform::ShownColors());
  });
}

// The views side by side, row by row, each a whole screen whose prompt line
// carries its label; above them the grey legend R drew.
void WriteContactSheet(const std::string& path, const std::vector<Picture>& pictures,
                       const platform::FrameBuffer& legendScreen, bool legend, int columns) {
  constexpr int kGap = 4;
  constexpr int kLegendRows = 10;
  const int w = platform::kScreenWidth, h = platform::kScreenHeight;
  const int n = static_cast<int>(pictures.size());
  const int cols = std::min(n, columns);
  const int rows = (n + cols - 1) / cols;
  const int top = legend ? kLegendRows + kGap : 0;
  const int width = cols * w + (cols - 1) * kGap;
  const int height = top + rows * h + (rows - 1) * kGap;
  std::vector<std::uint8_t> sheet(static_cast<std::size_t>(width) * height, 15);
  auto blit = [&](const platform::FrameBuffer& screen, int fromRow, int rowCount, int x0, int y0) {
    for (int y = 0; y < rowCount; ++y) {
      std::copy_n(screen.data() + (fromRow + y) * w, w, sheet.data() + (y0 + y) * std::size_t(width) + x0);
    }
  };
  if (legend) {
    std::fill_n(sheet.begin(), static_cast<std::size_t>(width) * kLegendRows, 0);
    blit(legendScreen, 0, kLegendRows, 0, 0);
  }
  for (int i = 0; i < n; ++i) {
    blit(pictures[i].screen, 0, h, (i % cols) * (w + kGap), top + (i / cols) * (h + kGap));
  }
  ReplaceFileOrThrow<Failure>(path, [&](const std::string& to) {
    return platform::WritePngFile(to, sheet.data(), width, height, width, platform::ShownColors());
  });
}

using Json = nlohmann::ordered_json;

template <typename T>
Json OrNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

Json FiguresJson(const Picture& p, const Figures& f) {
  Json j;
  j["view"] = p.view;
  j["view_angle"] = ShortValue(p.angle);
  j["view_index"] = ShortValue(p.index);
  j["cache_file"] = p.cacheName;
  j["replayed"] = p.replayed;
  j["patches"] = f.patches;
  j["beams"] = OrNull(f.beams);
  j["depth_limit_drops"] = OrNull(f.depthLimitDrops);
  j["oversize_drops"] = OrNull(f.oversizeDrops);
  j["hit_budget_spent"] = OrNull(f.hitBudgetSpent);
  j["painted_area"] = f.paintedArea;
  j["grey_share"] = f.share;
  j["upward_share"] = OrNull(f.upwardShare);
  j["mean_grey"] = OrNull(f.meanGrey);
  return j;
}

void PrintFigures(std::ostream& out, const Picture& p, const Figures& f) {
  char line[160];
  out << "view " << p.view << (p.replayed ? ": replayed" : ": traced") << " (cache file " << p.cacheName << ")\n";
  out << "patches " << f.patches;
  if (f.beams) {
    out << "  beams " << *f.beams << "  depth-limit drops " << *f.depthLimitDrops << "  oversize drops "
        << *f.oversizeDrops << "\n";
    if (*f.hitBudgetSpent) out << "the trace stopped at its limit of hits: the picture is incomplete\n";
  } else {
    out << "  (beams and depth-limit drops are counted only when traced, not replayed)\n";
  }
  std::snprintf(line, sizeof line, "painted area %.1f square pixels\n", f.paintedArea);
  out << line;
  for (int k = 0; k < kGreys; ++k) {
    std::snprintf(line, sizeof line, "grey %2d  share %.4f\n", k, f.share[k]);
    out << line;
  }
  if (f.upwardShare) {
    std::snprintf(line, sizeof line, "upward_share %.4f\nmean grey %.3f\n", *f.upwardShare, *f.meanGrey);
    out << line;
  } else {
    out << "upward_share none\nmean grey none (nothing painted)\n";
  }
}

void CheckOptions(const Options& o) {
  if (o.columns < 1 || o.columns > 64) throw Usage("--columns: give a number from 1 to 64");
  if (const std::string fault = core::ThreadsFault(o.threads); !fault.empty()) throw Usage("--threads: " + fault);
  if (!o.tilt.empty() && !o.svg.empty()) throw Usage("--svg draws one view; it does not go with --tilt");
  if (!o.tilt.empty() && o.png.empty() && !o.stats) {
    throw Usage("--tilt makes a contact sheet: give --png FILE for it (or --stats)");
  }
  std::error_code ec;
  if (!o.rays.empty() && !fs::is_directory(o.rays, ec)) throw Failure{"--rays " + o.rays + ": no such folder"};
}

int Render(const Options& o, std::ostream& out, std::ostream& err) {
  CheckOptions(o);
  const std::string outputs = core::OutputsFault({{"--png", o.png}, {"--svg", o.svg}}, {o.stone});
  if (!outputs.empty()) throw Failure{outputs};
  if ((o.png == core::kStandardOutput || o.svg == core::kStandardOutput) && o.stats) {
    throw Failure{"an output goes to the standard output (-); --stats would too", core::kExitUsage};
  }
  LoadedStone input = ReadInput(o.stone, err);
  // After the stone: a stone that cannot be read says so first.
  if (o.png.empty() && o.svg.empty() && !o.stats && o.rays.empty()) {
    throw Usage("nothing to do: give --png FILE, --svg FILE, --stats or --rays DIR");
  }
  std::optional<float> index;
  if (!o.ri.empty() && !o.material.empty()) throw Usage("give --material or --ri, not both");
  if (!o.ri.empty()) {
    index = ParseIndexText(o.ri);
  } else if (!o.material.empty()) {
    const std::optional<material::Medium> medium = material::ParseMedium(o.material);
    if (!medium) throw Usage("--material " + o.material + ": not a known material (see --materials) nor an index above 1");
    index = static_cast<float>(medium->material.nD);
  } else if (input.designIndex > 1.0f && input.designIndex < 10.0f) {
    index = input.designIndex;
  } else if (input.designIndex > 1.0f || !std::isfinite(input.designIndex)) {
    throw Failure{o.stone + ": the design's refractive index " + ShortText(input.designIndex) +
                  " is not one (above 1, below 10); give --ri"};
  }
  if (!o.rays.empty()) trace::SweepStaleTemporaries(o.rays);
  if (o.stats && !index) throw Usage("--stats needs a light-return picture: give --ri");
  if (o.outline && !index) throw Usage("--outline draws over a light-return picture: give --ri");
  if (!o.rays.empty() && !index) throw Usage("--rays keeps light-return pictures: give --ri");

  Screen screen;
  stone::InstallStone(*input.data);
  // The cache name is made from the file's name, as the program makes it
  // from the name in its stone folder.
  stone::StoneName = fs::path(o.stone).filename().string();
  Job job{o, index, err};

  std::vector<Picture> pictures;
  platform::FrameBuffer legend{};
  if (o.tilt.empty()) {
    pictures.push_back(RenderView(job, o.view));
  } else {
    float angle = 0.0f, gear = 0.0f;
    CheckView(o.view, angle, gear);
    std::string side = o.view;
    shell::TrimLeading(side);
    side = side.substr(0, 1);
    if (side == "c") side = "C";
    if (side == "p") side = "P";
    // Every view is checked before any is traced.
    std::vector<std::string> views;
    for (const std::string& a : TiltAngles(o.tilt)) {
      views.push_back(side + " " + a + " " + ShortText(gear));
      CheckView(views.back(), angle, gear);
    }
    // The views R would trace are traced at once, shared among the threads.
    std::vector<trace::TraceResult> traced;
    std::vector<std::size_t> tracedAt(views.size(), views.size());
    if (index) {
      std::vector<trace::ViewSetup> setups;
      for (std::size_t k = 0; k < views.size(); ++k) {
        CheckView(views[k], angle, gear);
        if (!KeptFile(o, angle, gear, *index).empty()) continue;
        tracedAt[k] = setups.size();
        setups.push_back(trace::ViewSetup{view::MakeViewValues(stone::IndexGear, angle, gear), view::CurrentScreen()});
      }
      trace::TraceOptions options;
      options.threads = o.threads;
      traced = trace::TraceViews(stone::Loaded(), setups, *index, options);
    }
    for (std::size_t k = 0; k < views.size(); ++k) {
      Picture p = RenderView(job, views[k], tracedAt[k] < traced.size() ? &traced[tracedAt[k]] : nullptr);
      if (k == 0) legend = p.screen;
      shell::PromptViewport();
      platform::ClearViewPort();
      platform::OutText(p.view + (index ? "   refractive index " + ShortText(*index) : std::string()));
      p.screen = platform::Screen();
      if (!o.quiet) {
        err << "[" << k + 1 << "/" << views.size() << "] " << p.view;
        if (p.traced) err << ": " << (p.replayed ? "replayed, " : "traced, ") << p.patches.size() << " patches";
        err << "\n";
      }
      pictures.push_back(std::move(p));
    }
  }

  if (!o.png.empty()) {
    if (o.tilt.empty()) {
      WriteDrawingAreaPng(o.png, pictures.front());
    } else {
      WriteContactSheet(o.png, pictures, legend, index.has_value(), o.columns);
    }
  }
  if (!o.svg.empty()) {
    const std::string svg = SvgDocument(pictures.front());
    ReplaceWithTextOrThrow<Failure>(o.svg, svg);
  }
  if (o.stats) {
    Json views = Json::array();
    for (std::size_t k = 0; k < pictures.size(); ++k) {
      const Figures f = ComputeFigures(pictures[k].patches, pictures[k].stats);
      if (o.json) {
        views.push_back(FiguresJson(pictures[k], f));
      } else {
        if (k == 0) out << "stone " << stone::StoneName << "  refractive index " << ShortText(*index) << "\n";
        if (k > 0) out << "\n";
        PrintFigures(out, pictures[k], f);
      }
    }
    if (o.json) {
      Json doc;
      doc["stone"] = stone::StoneName;
      doc["refractive_index"] = ShortValue(*index);
      if (o.tilt.empty()) {
        doc.update(views[0]);
      } else {
        doc["views"] = views;
      }
      out << core::JsonText(doc);
    }
  }
  return 0;
}

}  // namespace

namespace {

const char* const kRenderDescription =
    "Renders a stone's wireframe and light-return picture as the viewer shows it, without a window.\n"
    "  facetlight-render STONE --view \"C 0 0\" [--ri 2.42] [--png FILE] [--svg FILE] [--stats [--json]]\n"
    "                    [--rays DIR] [--tilt A1:A2:STEP [--columns N]] [--outline] [--threads N]\n"
    "facetlight-render has three modes, picked by their options: this one, the viewer's own picture;\n"
    "the physical light model (--light, --tilt-curve, --compare, --materials); and the catalogue of a\n"
    "folder (--catalogue). Each mode's options follow in turn.";

void DefineOptions(CLI::App& app, Options& o) {
  app.add_option("stone", o.stone, "a stone file (.XYZ), or an .asc design built in memory as facetlight-design builds it")
      ->required()
      ->type_name("STONE");
  app.add_option("--view", o.view, "the view, read as the view prompt reads it: C or P, angle, index (\"C 0 0\")")
      ->required()
      ->type_name("TEXT");
  app.add_option("--ri", o.ri,
                 "refractive index to raytrace at, as R reads it (an .asc design's own I value when not given)")
      ->type_name("INDEX");
  app.add_option("--material", o.material, "raytrace at this material's index (see --materials), or an index as --ri")
      ->type_name("NAME|INDEX");
  app.add_option("--png", o.png, "write the drawing area as a PNG (with --tilt: the contact sheet)")->type_name("FILE");
  app.add_option("--svg", o.svg, "write the picture as an SVG: one polygon per painted patch, the outline as lines")
      ->type_name("FILE");
  app.add_flag("--stats", o.stats, "print the share of painted area per grey, upward_share, mean grey and counts");
  app.add_flag("--json", o.json, "print the figures as JSON (implies --stats)");
  app.add_option("--rays", o.rays, "cache folder: replay the pictures stored there, store new ones there")
      ->type_name("DIR");
  app.add_option("--tilt", o.tilt, "render the views of --view's side and index at angles A1, A1+STEP, ... A2")
      ->type_name("A1:A2:STEP");
  app.add_option("--columns", o.columns, "views per row of the contact sheet (default 4)")->type_name("N");
  app.add_flag("--outline", o.outline, "draw the outline over the light-return picture, as the O command does");
  app.add_flag("--quiet", o.quiet, "no progress on standard error");
  app.add_option("--threads", o.threads, "threads to trace with (default: all cores; 1: one thread); the pictures are the same")
      ->type_name("N");
}

}  // namespace

int RenderMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app{kRenderDescription, "facetlight-render"};
  Conventions(app);
  Options o;
  DefineOptions(app, o);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // The other modes are the same program: one --help lists them all.
    out << app.help() << "\n" << LightHelp() << "\n" << CatalogueHelp();
    return 0;
  } catch (const CLI::ParseError& e) {
    return ParseExit(app, e, out, err);
  }
  if (o.json) o.stats = true;
  try {
    return Render(o, out, err);
  } catch (const Failure& f) {
    err << "facetlight-render: " << f.message << "\n";
    return f.code;
  } catch (const platform::ProgramEnd& end) {
    err << "facetlight-render: the drawing stopped unexpectedly\n";
    return end.code == 0 ? 1 : end.code;
  }
}

}  // namespace render

namespace render {

std::optional<light::Stone> ReadLightInput(const std::string& path, float& designIndex, std::string& fault,
                                           std::ostream& err) {
  try {
    LoadedStone loaded = ReadInput(path, err, true);
    designIndex = loaded.designIndex;
    const std::string name = fs::path(path).filename().string();
    if (loaded.data) return light::FromTables(*loaded.data, name);
    return design::TracedStone(loaded.built, name);
  } catch (const Failure& f) {
    fault = f.message;
    return std::nullopt;
  }
}

std::unique_ptr<stone::StoneData> ReadStoneInput(const std::string& path, float& designIndex, std::string& fault,
                                                 std::ostream& err) {
  try {
    LoadedStone loaded = ReadInput(path, err);
    designIndex = loaded.designIndex;
    return std::move(loaded.data);
  } catch (const Failure& f) {
    fault = f.message;
    return nullptr;
  }
}

}  // namespace render
