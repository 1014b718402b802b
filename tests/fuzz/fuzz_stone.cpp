// Stone files from anywhere: the reader must refuse what it cannot hold, and
// what it accepts must meet every convention the viewer and tracer rely on.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "stone/stone.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

stone::StoneData parsed;
stone::StoneData again;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string fault;
  if (!stone::ParseStone(std::span(data, size), parsed, fault)) {
    Require(!fault.empty());
    return 0;
  }
  const stone::StoneData& d = parsed;
  Require(d.IndexGear >= 1);
  Require(d.FacetCount >= 0 && d.FacetCount <= stone::MaxFacets);
  Require(d.VertexCount >= 0 && d.VertexCount <= stone::MaxVertices);
  Require(d.FacetEnd[0] == 0);
  for (int i = 1; i <= d.FacetCount; ++i) {
    const int entries = d.FacetEnd[i] - d.FacetEnd[i - 1];
    Require(entries >= 4 && entries <= stone::MaxFacetCorners + 1);
  }
  Require(d.FacetEnd[d.FacetCount] <= stone::MaxOutlineEntries);
  for (int k = 1; k <= d.FacetEnd[d.FacetCount]; ++k) {
    Require(d.FacetVertexIndex[k] >= 1 && d.FacetVertexIndex[k] <= d.VertexCount);
  }

  // Writing the accepted stone back gives a file the reader reads to the same tables.
  const std::string image = stone::StoneFileImage(d);
  Require(image.size() <= size);
  Require(stone::ParseStone(std::span(reinterpret_cast<const std::uint8_t*>(image.data()), image.size()),
                            again, fault));
  Require(stone::StoneFileImage(again) == image);
  return 0;
}
