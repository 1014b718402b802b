// .asc design text of any kind, through the reader and on into the builder.

#include <cstdint>
#include <string_view>

#include "design/design.h"
#include "design_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using fuzzing::Require;
  const design::ParseResult parsed =
      design::ParseAsc(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed.ok) {
    Require(!parsed.error.empty());
    return 0;
  }
  const design::BuildResult built = design::BuildStone(parsed.design);
  fuzzing::CheckBuilt(built);
  if (built.ok) {
    for (std::size_t t = 0; t < parsed.design.tiers.size(); ++t) {
      Require(!design::TierLabel(parsed.design, static_cast<int>(t)).empty());
    }
    (void)design::InspectStone(*built.stone);
    (void)design::DumpStone(*built.stone);
  }
  return 0;
}
