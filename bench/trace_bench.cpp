// Time of one light-return picture, traced and replayed, for every bundled
// design (or the fixture stones while there are none), from C 0 0 and one
// tilted view at refractive indices 1.54 and 2.42. The counters tell what a
// trace did: patches painted, beams traced, clip calls, depth-limit drops and
// the deepest path.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "shell/screen.h"
#include "stone/stone.h"
#include "support/fixtures_trace.h"
#include "trace/cache.h"
#include "trace/raytrace.h"
#include "trace/stats.h"
#include "view/view.h"

namespace {

namespace fs = std::filesystem;

struct Stone {
  std::string name;
  stone::StoneData data;
};

struct View {
  const char* label;
  float angle;
  float index;
};

std::vector<Stone>& Stones() {
  static std::vector<Stone> stones;
  return stones;
}

platform::HeadlessBackend backend;

void Select(const Stone& s, const View& v, float refractiveIndex) {
  stone::InstallStone(s.data);
  stone::StoneName = s.name;
  view::ViewAngle = v.angle;
  view::ViewIndex = v.index;
  view::SetView(v.index, v.angle);
  trace::RefractiveIndex = refractiveIndex;
  platform::ResetGraphics();
  shell::DrawingViewport();
}

void Report(benchmark::State& state) {
  const trace::TraceStats& s = trace::Stats;
  state.counters["patches"] = static_cast<double>(s.patchesPainted);
  state.counters["beams"] = static_cast<double>(s.beamsTraced);
  state.counters["clips"] = static_cast<double>(s.clipCalls);
  state.counters["dropped"] = static_cast<double>(s.depthLimitDrops);
  state.counters["deepest"] = s.deepestPath;
}

// Traced each time: the cache file is written into a scratch folder and
// removed again outside the timing.
void Trace(benchmark::State& state, const Stone* s, View v, float n) {
  Select(*s, v, n);
  const std::string file = trace::CacheFileName();
  for (auto _ : state) {
    trace::Raytrace();
    state.PauseTiming();
    if (trace::Stats.replayed) state.SkipWithError("replayed instead of traced");
    fs::remove(file);
    state.ResumeTiming();
  }
  Report(state);
}

// Replayed each time from the file the first trace wrote.
void Replay(benchmark::State& state, const Stone* s, View v, float n) {
  Select(*s, v, n);
  fs::remove(trace::CacheFileName());
  trace::Raytrace();
  for (auto _ : state) {
    trace::Raytrace();
    if (!trace::Stats.replayed) state.SkipWithError("traced instead of replayed");
  }
  Report(state);
}

void LoadStones() {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(FACETLIGHT_DESIGNS, ec)) {
    std::string ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::toupper);
    if (e.is_regular_file() && ext == ".XYZ") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    Stone s;
    std::string fault;
    s.name = f.filename().string();
    if (stone::ReadStoneFile(f.string(), s.data, fault)) Stones().push_back(std::move(s));
  }
  if (Stones().empty()) {
    Stones().push_back({"PYR.XYZ", fixtures::TableOverPyramid()});
    Stones().push_back({"BOX.XYZ", fixtures::Box(0.3f, 0.2f, 0.5f)});
  }
}

}  // namespace

int main(int argc, char** argv) {
  LoadStones();
  platform::SetBackend(&backend);
  shell::SetScreenValues(639, 479, 15);
  std::string scratch = (fs::temp_directory_path() / "trace-bench-XXXXXX").string();
  if (mkdtemp(scratch.data()) == nullptr) return 1;
  trace::RaysFolder = scratch;

  const View views[] = {{"C0-0", 0, 0}, {"C40-3", 40, 3}};
  for (const Stone& s : Stones()) {
    for (const View& v : views) {
      for (float n : {1.54f, 2.42f}) {
        const std::string tail = s.name + "/" + v.label + "/" + std::to_string(n).substr(0, 4);
        benchmark::RegisterBenchmark(("Trace/" + tail).c_str(), Trace, &s, v, n)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Replay/" + tail).c_str(), Replay, &s, v, n)->Unit(benchmark::kMicrosecond);
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(scratch);
  return 0;
}
