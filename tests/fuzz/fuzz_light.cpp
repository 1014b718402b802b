// The light model on any stone the reader accepts, from a fuzzed view at a
// fuzzed refractive index: it must end, and the light must add up whenever
// the stone's numbers let it be finite.
//
// Input: the stone file, then six bytes read from the end: polar angle,
// azimuth and refractive index, 16 bits each (the layout of fuzz_trace, so
// that its inputs seed this target).

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "light/model.h"
#include "light/solid.h"
#include "stone/stone.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using fuzzing::Require;
  FuzzedDataProvider in(data, size);
  const auto polarBits = in.ConsumeIntegral<std::uint16_t>();
  const auto azimuthBits = in.ConsumeIntegral<std::uint16_t>();
  const auto indexBits = in.ConsumeIntegral<std::uint16_t>();
  const std::vector<std::uint8_t> file = in.ConsumeRemainingBytes<std::uint8_t>();
  static stone::StoneData tables;
  std::string fault;
  if (!stone::ParseStone(std::span(file.data(), file.size()), tables, fault)) return 0;
  const light::Stone stone = light::FromTables(tables, "FUZZ.XYZ");

  light::Options o;
  o.refractiveIndex = 1.0 + (indexBits + 1.0) / 8192.0;  // just above 1 to about 9
  // Bounded time per input: the budget counts beams, and each beam's chains
  // may run to the depth limit, so under the sanitizers 200,000 beams took
  // over a minute on some damaged stones. One thread, as in fuzz_trace, so
  // that the work (and so the coverage) is the same on any machine.
  o.beamBudget = 20000;
  o.threads = 1;
  const light::ViewFrame view = light::ViewFromAngles(polarBits * 360.0 / 65536.0 - 180.0, azimuthBits * 360.0 / 65536.0);
  const light::Figures f = light::TraceLight(stone, view, o);
  Require(f.beams <= o.beamBudget + static_cast<std::int64_t>(stone.facets.size()));  // the budget holds
  const double sum = f.iso + f.window + f.surface + f.unresolved;
  if (std::isfinite(sum) && f.projectedArea > 0 && std::isfinite(f.geometryResidual)) {
    // The split is exact up to rounding, however badly facets overlap; the
    // rounding grows with what had to cancel.
    Require(std::abs(sum - 1.0) <= 1e-6 * (1.0 + f.geometryResidual));
  }
  return 0;
}
