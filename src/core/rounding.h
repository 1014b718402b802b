#pragma once

#include <cmath>
#include <cstdint>

// The two rounding rules of the program. Screen coordinates and colour numbers
// round halves to the even neighbour; the numbers in a cache file name round
// halves away from zero. Values beyond the range of the result (odd stones can
// project far off screen) saturate instead of overflowing; NaN gives the low end.
namespace core {

inline constexpr double kRoundLimit = 2.0e9;

inline long RoundHalfEven(double v) {
  if (!(v > -kRoundLimit)) return static_cast<long>(-kRoundLimit);
  if (!(v < kRoundLimit)) return static_cast<long>(kRoundLimit);
  // nearbyint follows the current rounding mode, which is never changed here.
  return static_cast<long>(std::nearbyint(v));
}

inline long RoundHalfAway(double v) {
  if (!(v > -kRoundLimit)) return static_cast<long>(-kRoundLimit);
  if (!(v < kRoundLimit)) return static_cast<long>(kRoundLimit);
  return static_cast<long>(std::round(v));
}

// A whole number kept in a 16-bit table slot or file field.
inline std::int16_t SaturateInt16(long v) {
  if (v < -32768) return -32768;
  if (v > 32767) return 32767;
  return static_cast<std::int16_t>(v);
}

}  // namespace core
