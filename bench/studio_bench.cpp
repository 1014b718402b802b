// The studio's frame work for every bundled design at its slowest pose, on 2
// threads: the trace and the picture's polygons (RenderFrame), per lighting
// model. The slowest pose is found first on a grid of tilts and index
// positions; the window's own painting and presenting are measured by
// facetlight-studio --measure, which needs a display.

#include <benchmark/benchmark.h>

#include <chrono>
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

void Register() {
  for (const char* name : {"EMERALD", "OVAL", "PRINCESS", "ROUND", "SHALLOW", "SINGLE", "TRILLION"}) {
    studio::LoadResult r = studio::LoadDesign(std::string(FACETLIGHT_DESIGNS) + "/" + name + ".XYZ");
    if (!r.design) continue;
    for (const std::string& m : studio::AvailableModels()) {
      studio::Shading s;
      s.model = m;
      s.refractiveIndex = 2.42;
      s.threads = 2;
      const studio::Pose pose = SlowestPose(*r.design, s);
      const std::string label = std::string(name) + "/" + m;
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

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
