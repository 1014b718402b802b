// The studio's frame work for every bundled design at its slowest pose, on 2
// threads: the trace and the picture's polygons (RenderFrame), per lighting
// model. The slowest pose is found first on a grid of tilts and index
// positions; the window's own painting and presenting are measured by
// facetlight-studio --measure, which needs a display. The search is made only
// for the benchmarks the filter picks. FireFrameOvalTilted is the slowest fire
// frame of the catalogue at a fixed pose, to set beside fire_bench's
// BM_ColourPicture5LinesOvalTilted (the same trace without the studio's part).

#include <benchmark/benchmark.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "studio/design_file.h"
#include "studio/scene.h"

namespace {

studio::Pose SlowestPose(const studio::LoadedDesign& d, const studio::Shading& s) {
  studio::Pose worst;
  double slowest = -1.0;
  for (double tilt = 0.0; tilt <= 85.0; tilt += 5.0) {
    for (int k = 0; k < 4; ++k) {
      const studio::Pose pose{tilt, d.stone->IndexGear / 32.0 * k, 1.0};
      const auto t0 = std::chrono::steady_clock::now();
      studio::RenderFrame(d, pose, s);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      if (ms > slowest) {
        slowest = ms;
        worst = pose;
      }
    }
  }
  return worst;
}

void Register(const std::string& filter) {
  const bool all = filter.empty() || filter == "all";
  const std::regex picked(all ? "." : filter);
  for (const char* name : {"EMERALD", "OVAL", "PRINCESS", "ROUND", "SHALLOW", "SINGLE", "TRILLION"}) {
    studio::LoadResult r = studio::LoadDesign(std::string(FACETLIGHT_DESIGNS) + "/" + name + ".XYZ");
    if (!r.design) continue;
    for (const std::string& m : studio::AvailableModels()) {
      const std::string label = std::string(name) + "/" + m;
      if (!std::regex_search(label, picked)) continue;
      studio::Shading s;
      s.model = m;
      s.refractiveIndex = 2.42;
      s.threads = 2;
      const studio::Pose pose = SlowestPose(*r.design, s);
      benchmark::RegisterBenchmark(label.c_str(), [design = r.design, pose, s](benchmark::State& state) {
        std::size_t fills = 0;
        for (auto _ : state) {
          studio::Frame f = studio::RenderFrame(*design, pose, s);
          fills = f.picture.fills.size();
          benchmark::DoNotOptimize(f);
        }
        state.counters["tilt"] = pose.tilt;
        state.counters["index"] = pose.turn;
        state.counters["patches"] = static_cast<double>(fills);
      })->Unit(benchmark::kMillisecond);
    }
  }
}

// The oval 30 degrees over at index 9 under the dome: about 182,000 pieces.
void FireFrameOvalTilted(benchmark::State& state) {
  static const studio::LoadResult r = studio::LoadDesign(std::string(FACETLIGHT_DESIGNS) + "/OVAL.XYZ");
  if (!r.design) std::abort();
  studio::Shading s;
  s.model = "fire";
  s.spots = "dome";
  s.threads = 2;
  const studio::Pose pose{30.0, 9.0, 1.0};
  std::size_t fills = 0;
  for (auto _ : state) {
    studio::Frame f = studio::RenderFrame(*r.design, pose, s);
    fills = f.picture.fills.size();
    benchmark::DoNotOptimize(f);
  }
  state.counters["patches"] = static_cast<double>(fills);
}
BENCHMARK(FireFrameOvalTilted)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Register(benchmark::GetBenchmarkFilter());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
