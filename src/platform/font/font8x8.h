#pragma once

// The 8x8 text font, indexed by Latin-1 code: eight rows per glyph, top row
// first, the most significant bit leftmost. Generated at build time.

#include <cstdint>

namespace platform::font {

extern const std::uint8_t kGlyphs[256][8];

}  // namespace platform::font
