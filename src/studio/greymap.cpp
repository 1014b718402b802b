#include "studio/greymap.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "studio/scene.h"
#include "trace/trace.h"
#include "view/projection.h"

namespace studio {

namespace {

constexpr int kGreys = 16;

// A screen like the program's but with square pixels and eight times the
// resolution: the same trace, its corners rounded to a finer grid.
const view::ScreenValues& FineScreen() {
  static const view::ScreenValues screen = view::MakeScreenValues(5119, 3849, kGreys - 1);
  return screen;
}

}  // namespace

Rgba Grey(int colour) {
  // The viewer's palette: 6-bit levels 60 - 4 * colour.
  const int level = std::clamp(60 - 4 * colour, 0, 63);
  const auto v = static_cast<std::uint8_t>((level * 255 + 31) / 63);
  return {v, v, v, 255};
}

void GreyMap(const stone::StoneData& stone, const Pose& pose, double refractiveIndex, int threads, double faceUpArea,
             Picture& picture, std::vector<Figure>& figures) {
  const ViewerView vv = AsViewerView(pose, stone.IndexGear);
  trace::ViewSetup setup =
      trace::MakeViewSetup(stone, static_cast<float>(vv.angle), static_cast<float>(vv.index));
  setup.screen = FineScreen();
  trace::TraceOptions options;
  options.threads = threads;
  const trace::TraceResult r = trace::Trace(stone, setup, static_cast<float>(refractiveIndex), options);

  // A negative tilt is traced as the opposite index, whose picture is the
  // pose's turned half a turn.
  const double flip = Normalized(pose, stone.IndexGear).tilt < 0.0 ? -1.0 : 1.0;
  const view::ScreenValues& s = setup.screen;
  std::array<double, kGreys> area{};
  double total = 0.0;
  for (const trace::ExitPatch& p : r.patches) {
    Fill f;
    for (const platform::PointType& q : r.Points(p)) {
      // The tracer's screen mirrors, as the viewer's does; the picture does not.
      f.points.push_back({-flip * (q.x - s.CenterX) / s.ScaleX, -flip * (q.y - s.CenterY) / s.ScaleY});
    }
    f.colour = Grey(p.colour);
    const double a = PolygonArea(f.points);
    if (p.colour >= 0 && p.colour < kGreys) area[static_cast<std::size_t>(p.colour)] += a;
    total += a;
    picture.fills.push_back(std::move(f));
  }
  double up = 0.0, mean = 0.0;
  for (int g = 0; g < kGreys; ++g) {
    if (g < kGreys / 2) up += area[static_cast<std::size_t>(g)];
    mean += g * area[static_cast<std::size_t>(g)];
  }
  figures.push_back({"upward_share", "upward share (greys 0-7)", total > 0 ? up / total : 0.0});
  figures.push_back({"mean_grey", "mean grey (0 light, 15 dark)", total > 0 ? mean / total : 0.0, "grey (0 light, 15 dark)"});
  figures.push_back({"painted_area", "painted area (% of face up)",
                     faceUpArea > 0 ? 100.0 * total / faceUpArea : 0.0, kPercentFaceUp});
  figures.push_back({"patches", "patches", static_cast<double>(r.patches.size()), "patches"});
  figures.push_back({"depth_drops", "beams dropped at depth 10", static_cast<double>(r.stats.depthLimitDrops), "beams"});
  // A grey is the exit direction's angle from the crown axis, 12 degrees a step.
  picture.legend.push_back({Grey(0), "leaves along the crown axis"});
  picture.legend.push_back({Grey(4), "leaves 48 degrees from it"});
  picture.legend.push_back({Grey(8), "leaves sideways, a little down"});
  picture.legend.push_back({Grey(15), "leaves straight down"});
}

}  // namespace studio
