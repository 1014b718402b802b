// Colour pictures: the round brilliant as diamond traced at the five
// Fraunhofer lines and laid over into regions of one colour, under the shop
// lamps, the dome and iso; and the same with the picture painted; and the
// oval tilted under the dome.

#include <benchmark/benchmark.h>

#include <string>

#include "color/spots.h"
#include "fire/lighting.h"
#include "fire/picture.h"
#include "fire/spectral.h"
#include "paint/paint.h"
#include "stone/stone.h"

namespace {

light::Stone Load(const char* name) {
  stone::StoneData tables;
  std::string why;
  if (!stone::ReadStoneFile(std::string(FACETLIGHT_DESIGNS) + "/" + name, tables, why)) std::abort();
  return light::FromTables(tables, name);
}

const light::Stone& RoundBrilliant() {
  static const light::Stone stone = Load("ROUND.XYZ");
  return stone;
}

const light::Stone& Oval() {
  static const light::Stone stone = Load("OVAL.XYZ");
  return stone;
}

// 0: shop lamps, 1: dome, 2: iso.
void ColourPicture(benchmark::State& state, bool paint, const light::Stone& stone = RoundBrilliant(),
                   const light::ViewFrame& view = light::ViewFromAngles(0, 0)) {
  const color::SpotLighting shop = color::SpotPreset("shop"), dome = color::SpotPreset("dome");
  const fire::SpotsLighting shopLit(shop), domeLit(dome);
  const fire::WideLighting iso(fire::WideLighting::kIso);
  const light::DirectionalLighting* lit[] = {&shopLit, &domeLit, &iso};
  const light::DirectionalLighting& lighting = *lit[state.range(0)];
  const material::Material& diamond = *material::Find("diamond");
  const fire::SpectralOptions options;
  fire::SpectralPicture p;
  for (auto _ : state) {
    p = fire::TraceSpectral(stone, view, diamond, lighting, options);
    if (paint) {
      const paint::Image image = paint::Rasterise(fire::ColourPicture(p, stone, view, {}));
      benchmark::DoNotOptimize(image.rgb.data());
    }
    benchmark::DoNotOptimize(p);
  }
  state.counters["regions"] = static_cast<double>(p.figures.regions);
  state.counters["fire"] = p.figures.fire;
  state.counters["patches_D"] = static_cast<double>(p.figures.perWavelength[2].patches);
}

void BM_ColourPicture5Lines(benchmark::State& state) { ColourPicture(state, false); }
void BM_ColourPicture5LinesPainted640(benchmark::State& state) { ColourPicture(state, true); }
// The studio's slowest fire frame of the catalogue (the oval 30 degrees
// over at index 9, under the dome: 182,000 pieces).
void BM_ColourPicture5LinesOvalTilted(benchmark::State& state) {
  ColourPicture(state, false, Oval(), light::ViewFromGear(false, 30.0, 9.0, Oval().gear));
}
BENCHMARK(BM_ColourPicture5Lines)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourPicture5LinesOvalTilted)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourPicture5LinesPainted640)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
