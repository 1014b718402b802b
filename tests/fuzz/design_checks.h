#pragma once

// What every stone the design builder makes must be: a file the program's
// reader accepts unchanged.

#include <cmath>
#include <cstdint>
#include <span>
#include <string>

#include "design/design.h"
#include "fuzz_support.h"
#include "stone/stone.h"

namespace fuzzing {

inline void CheckBuilt(const design::BuildResult& built) {
  if (!built.ok) {
    Require(!built.error.empty() && built.stone == nullptr);
    return;
  }
  Require(built.stone != nullptr);
  const stone::StoneData& s = *built.stone;
  Require(built.origins.size() == static_cast<std::size_t>(s.FacetCount));
  const std::string image = stone::StoneFileImage(s);
  static stone::StoneData read;
  std::string fault;
  Require(stone::ParseStone(std::span(reinterpret_cast<const std::uint8_t*>(image.data()), image.size()),
                            read, fault));
  Require(stone::StoneFileImage(read) == image);
  for (int j = 1; j <= s.VertexCount; ++j) {
    const core::Vec3& v = s.Vertex[j];
    Require(std::fabs(v.x) <= 1.0f && std::fabs(v.y) <= 1.0f && std::fabs(v.z) <= 1.0f);
  }
}

}  // namespace fuzzing
