// The physical light model's speed: one face-up view with every figure
// (its entry facets spread over the threads), and tilt curves of 124 and
// 724 poses (run under taskset -c 0 and taskset -c 0,1 for the one- and
// two-core figures).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "light/model.h"
#include "light/planes.h"
#include "light/tilt.h"
#include "stone/stone.h"

namespace {

const light::Stone& Round() {
  static const light::Stone stone = [] {
    stone::StoneData data;
    std::string fault;
    if (!stone::ReadStoneFile(std::string(FACETLIGHT_DESIGNS) + "/ROUND.XYZ", data, fault)) std::abort();
    return light::FromTables(data, "ROUND.XYZ");
  }();
  return stone;
}

light::Options Diamond() {
  light::Options o;
  o.refractiveIndex = 2.417;
  return o;
}

// 0: the defaults; 1: followed far further (--threshold 1e-7 --depth 400),
// the converged run the defaults are measured against.
void BM_FaceUpRoundAsDiamond(benchmark::State& state) {
  const light::ViewFrame view = light::ViewFromAngles(0, 0);
  light::Options o = Diamond();
  if (state.range(0) == 1) {
    o.weightThreshold = 1e-7;
    o.depthLimit = 400;
  }
  light::Figures f;
  for (auto _ : state) {
    f = light::TraceLight(Round(), view, o);
    benchmark::DoNotOptimize(f);
  }
  state.counters["beams"] = static_cast<double>(f.beams);
  state.counters["chain_steps"] = static_cast<double>(f.chainSteps);
  state.counters["iso"] = f.iso;
  state.counters["unresolved"] = f.unresolved;
}
BENCHMARK(BM_FaceUpRoundAsDiamond)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with its picture: every patch told to a sink that adds up their
// corners; 0 face up, 1 tilted 20 degrees in a mirror's plane.
void BM_RoundPictureAsDiamond(benchmark::State& state) {
  struct Corners : light::PatchSink {
    void Patch(int, std::span<const geometry::Vec2d> outline, const light::PatchLight&) override {
      corners += static_cast<std::int64_t>(outline.size());
    }
    std::int64_t corners = 0;
  };
  const light::ViewFrame view = light::ViewFromAngles(state.range(0) == 0 ? 0 : 20, 0);
  const light::Options o = Diamond();
  light::Figures f;
  for (auto _ : state) {
    Corners sink;
    f = light::TraceLight(Round(), view, o, &sink);
    benchmark::DoNotOptimize(sink.corners);
  }
  state.counters["beams"] = static_cast<double>(f.beams);
  state.counters["patches"] = static_cast<double>(f.patches);
}
BENCHMARK(BM_RoundPictureAsDiamond)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The question a followed ray asks at every hit, alone: the nearest plane
// ahead from points inside the round along any direction.
void BM_NearestPlaneOnRound(benchmark::State& state) {
  std::vector<geometry::Plane> planes;
  for (const light::Facet& f : Round().facets) planes.push_back(f.plane);
  const light::PlaneTable table(planes);
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  struct Ray {
    geometry::Vec3d p, d;
  };
  std::vector<Ray> rays;
  for (int k = 0; k < 1024; ++k) {
    rays.push_back({{0.3 * unit(random), 0.3 * unit(random), 0.1 * unit(random)},
                    geometry::Normalized({unit(random), unit(random), unit(random)})});
  }
  double sum = 0.0;
  for (auto _ : state) {
    for (const Ray& r : rays) {
      double t = 0.0;
      sum += table.Nearest(r.p, r.d, -1, t) + t;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rays.size()));
}
BENCHMARK(BM_NearestPlaneOnRound);

void TiltCurve(benchmark::State& state, double from, double to) {
  light::TiltPlan plan;
  std::string fault;
  plan.tilts = light::TiltSeries(from, to, 1.0, fault);
  plan.azimuths = light::DefaultTiltAzimuths();
  const light::Options o = Diamond();
  light::TiltCurve c;
  for (auto _ : state) {
    c = light::TraceTiltCurve(Round(), plan, o);
    benchmark::DoNotOptimize(c);
  }
  state.counters["poses"] = static_cast<double>(c.poses.size());
  state.counters["traced"] = static_cast<double>(c.traced);
  state.counters["beams_per_pose"] = static_cast<double>(c.mean.beams) / static_cast<double>(c.poses.size());
}

void BM_TiltCurve124Poses(benchmark::State& state) { TiltCurve(state, 0, 30); }
BENCHMARK(BM_TiltCurve124Poses)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TiltCurve724Poses(benchmark::State& state) { TiltCurve(state, -90, 90); }
BENCHMARK(BM_TiltCurve724Poses)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
