#include <algorithm>
#include <array>
#include <cmath>

#include "models/engines.h"
#include "trace/trace.h"
#include "view/projection.h"

namespace models {

namespace {

constexpr int kGreys = 16;

// A screen like the program's but with square pixels and eight times the
// resolution: the same trace, its corners rounded to a finer grid.
const view::ScreenValues& FineScreen() {
  static const view::ScreenValues screen = view::MakeScreenValues(5119, 3849, kGreys - 1);
  return screen;
}

double Area(const std::vector<geometry::Vec2d>& p) {
  double twice = 0.0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const geometry::Vec2d& a = p[i];
    const geometry::Vec2d& b = p[(i + 1) % p.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return std::fabs(twice) / 2.0;
}

}  // namespace

Colour Grey(int colour) {
  // The viewer's palette: 6-bit levels 60 - 4 * colour.
  const int level = std::clamp(60 - 4 * colour, 0, 63);
  const double v = ((level * 255 + 31) / 63) / 255.0;
  return {v, v, v};
}

Result RenderGreyMap(const Scene& scene, const Model&) {
  Result result;
  if (!scene.tables) return result;
  const stone::StoneData& stone = *scene.tables;
  const double gear = scene.gear > 0 ? scene.gear : 1.0;
  // The viewer's kind of view: a tilt 0 to 180 and an index; a negative
  // tilt is traced as the opposite index, whose picture is the pose's turned
  // half a turn.
  const bool lean = scene.tilt < 0.0;
  const double angle = lean ? -scene.tilt : scene.tilt;
  const double index = lean ? std::fmod(scene.turn + gear / 2.0, gear) : scene.turn;
  trace::ViewSetup setup = trace::MakeViewSetup(stone, static_cast<float>(angle), static_cast<float>(index));
  setup.screen = FineScreen();
  trace::TraceOptions options;
  options.threads = scene.light.threads;
  const trace::TraceResult r = trace::Trace(stone, setup, static_cast<float>(scene.light.refractiveIndex), options);

  const double flip = lean ? -1.0 : 1.0;
  const view::ScreenValues& s = setup.screen;
  std::array<double, kGreys> area{};
  double total = 0.0;
  for (const trace::ExitPatch& p : r.patches) {
    Region f;
    for (const platform::PointType& q : r.Points(p)) {
      // The tracer's screen is the light model's, its y down.
      f.outline.push_back({flip * (q.x - s.CenterX) / s.ScaleX, -flip * (q.y - s.CenterY) / s.ScaleY});
    }
    f.colour = Grey(p.colour);
    const double a = Area(f.outline);
    if (p.colour >= 0 && p.colour < kGreys) area[static_cast<std::size_t>(p.colour)] += a;
    total += a;
    result.picture.regions.push_back(std::move(f));
  }
  double up = 0.0, mean = 0.0;
  for (int g = 0; g < kGreys; ++g) {
    if (g < kGreys / 2) up += area[static_cast<std::size_t>(g)];
    mean += g * area[static_cast<std::size_t>(g)];
  }
  const double faceUp = scene.faceUpArea;
  std::vector<Figure>& figures = result.figures;
  figures.push_back({"upward_share", "upward share (greys 0-7)", total > 0 ? up / total : 0.0});
  figures.push_back({"mean_grey", "mean grey (0 light, 15 dark)", total > 0 ? mean / total : 0.0, "grey (0 light, 15 dark)"});
  figures.push_back({"painted_area", "painted area (% of face up)", faceUp > 0 ? 100.0 * total / faceUp : 0.0,
                     kPercentFaceUp});
  figures.push_back({"patches", "patches", static_cast<double>(r.patches.size()), "patches"});
  figures.push_back({"depth_drops", "beams dropped at depth 10", static_cast<double>(r.stats.depthLimitDrops), "beams"});
  // A grey is the exit direction's angle from the crown axis, 12 degrees a step.
  std::vector<LegendEntry>& legend = result.picture.legend;
  legend.push_back({Grey(0), "leaves along the crown axis"});
  legend.push_back({Grey(4), "leaves 48 degrees from it"});
  legend.push_back({Grey(8), "leaves sideways, a little down"});
  legend.push_back({Grey(15), "leaves straight down"});
  return result;
}

}  // namespace models
