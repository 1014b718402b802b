// Cost of the raster operations the tracer and the wireframe lean on.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/sdl/sdl_backend.h"

namespace {

std::vector<platform::PointType> Ring(int n, double radius) {
  std::vector<platform::PointType> p(n);
  for (int k = 0; k < n; ++k)
    p[k] = {static_cast<std::int16_t>(320 + radius * std::cos(6.2831853 * k / n)),
            static_cast<std::int16_t>(234 + radius * std::sin(6.2831853 * k / n))};
  return p;
}

// A painted exit patch: a convex polygon of n corners and the given radius.
void BM_FillPoly(benchmark::State& state) {
  platform::ResetGraphics();
  auto poly = Ring(static_cast<int>(state.range(0)), static_cast<double>(state.range(1)));
  platform::SetViewPort(0, 11, 639, 479, true);
  for (auto _ : state) {
    platform::SetFillStyle(platform::SolidFill, 7);
    platform::FillPoly(static_cast<int>(poly.size()), poly.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FillPoly)->Args({4, 10})->Args({8, 60})->Args({32, 60})->Args({32, 230});

void BM_LineOnScreen(benchmark::State& state) {
  platform::ResetGraphics();
  for (auto _ : state) platform::Line(10, 20, 600, 300);
}
BENCHMARK(BM_LineOnScreen);

// Far off-screen ends: must cost about what the visible part costs.
void BM_LineHuge(benchmark::State& state) {
  platform::ResetGraphics();
  for (auto _ : state) platform::Line(-30000, -30000, 30000, 30000);
}
BENCHMARK(BM_LineHuge);

void BM_OutTextPrompt(benchmark::State& state) {
  platform::ResetGraphics();
  platform::SetViewPort(1, 1, 639, 9, true);
  for (auto _ : state) platform::OutTextXY(0, 0, "(L)oad, (H)ighlight, (R)aytrace, (O)utline, or (ESC) to quit.");
}
BENCHMARK(BM_OutTextPrompt);

// A drawing call with the display open: the clock check that NoteDrawing adds.
void BM_LineWithDisplayOpen(benchmark::State& state) {
  platform::HeadlessBackend backend;
  platform::SetBackend(&backend);
  int driver = platform::Detect, mode = 2;
  platform::InitGraph(driver, mode, "");
  for (auto _ : state) platform::Line(10, 20, 600, 300);
  platform::CloseGraph();
  platform::SetBackend(nullptr);
}
BENCHMARK(BM_LineWithDisplayOpen);

// One frame to the window (SDL's off-screen driver, software rendering): what
// a long trace pays about 30 times a second.
void BM_SdlPresent(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  platform::SdlBackend backend;
  std::string reason;
  if (backend.Open("", reason) != platform::grOk) {
    state.SkipWithError(reason.c_str());
    return;
  }
  platform::ResetGraphics();
  auto colors = platform::ShownColors();
  for (auto _ : state) backend.Present(platform::Screen(), colors);
  backend.Close();
}
BENCHMARK(BM_SdlPresent)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
