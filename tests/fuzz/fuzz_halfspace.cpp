// The half-space intersection on its own, fed tiers straight from bytes:
// odd gears, near-parallel and coincident planes, huge and tiny distances.

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "design/design.h"
#include "design_checks.h"

namespace {

// Mostly plain values, sometimes the awkward ones.
double Real(FuzzedDataProvider& in, double lo, double hi) {
  switch (in.ConsumeIntegralInRange<int>(0, 15)) {
    case 0: return 0.0;
    case 1: return -0.0;
    case 2: return hi;
    case 3: return lo;
    case 4: return in.ConsumeFloatingPoint<double>();
    case 5: return std::ldexp(1.0, in.ConsumeIntegralInRange<int>(-1000, 1000));
    case 6: return std::nextafter(in.ConsumeFloatingPointInRange<double>(lo, hi), hi);
    default: return in.ConsumeFloatingPointInRange<double>(lo, hi);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  design::Design d;
  d.teeth = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(-400, 400)
                             : in.ConsumeIntegral<int>();
  d.offset = Real(in, -2.0, 2.0);
  const int tiers = in.ConsumeIntegralInRange<int>(0, 40);
  for (int t = 0; t < tiers && in.remaining_bytes() > 0; ++t) {
    design::Tier tier;
    tier.line = t + 2;
    tier.angle = Real(in, -90.0, 90.0);
    tier.pavilion = std::signbit(tier.angle) || in.ConsumeIntegralInRange<int>(0, 7) == 0;
    tier.distance = Real(in, -2.0, 2.0);
    const int positions = in.ConsumeIntegralInRange<int>(0, 64);
    const double teeth = d.teeth == 0 ? 1.0 : std::fabs(static_cast<double>(d.teeth));
    const bool spread = in.ConsumeBool();  // a symmetric tier round the gear
    const double step = in.ConsumeIntegralInRange<int>(1, 48);
    const double start = Real(in, 0.0, teeth);
    for (int k = 0; k < positions; ++k) {
      tier.indices.push_back(spread ? start + k * step : Real(in, -teeth, 2.0 * teeth));
      tier.names.push_back(k == 0 ? "T" + std::to_string(t) : "");
    }
    d.tiers.push_back(std::move(tier));
  }
  fuzzing::CheckBuilt(design::BuildStone(d));
  return 0;
}
