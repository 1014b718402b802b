#pragma once

// Vector and angle operations shared by the tracer. Results are singles;
// each expression runs in double. Cross, ArcCos and ArcTan2 have fixed
// fall-backs for degenerate input that the callers rely on.

#include "core/vec3.h"

namespace trace {

using core::Vec3;

// Angles are radians; these literals are used as written, not as the exact constants.
inline constexpr double kQuarterTurn = 1.5707963;
inline constexpr double kHalfTurn = 3.1415927;
inline constexpr double kThreeQuarterTurn = 4.712389;
inline constexpr double kFullTurn = 6.2831853;
inline constexpr double kDegreesPerRadian = 57.29578;

// Scales v to unit length; a zero vector stays zero.
void Normalize(Vec3& v);
// a x b, normalised; nearly parallel input gives -y when a lies along x or z,
// +z otherwise (the tiny components stay as computed).
Vec3 Cross(const Vec3& a, const Vec3& b);
inline float Dot(const Vec3& a, const Vec3& b) {
  return static_cast<float>(static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y +
                            static_cast<double>(a.z) * b.z);
}
// Only for |x| < 1.
float ArcSin(float x);
// 0 wherever 1 - x*x rounds to 0 or below, for x = -1 too.
float ArcCos(float x);
// Direction angle of the point (x, y), x first, in [0, full turn);
// within 0.001 of the y axis it snaps to a quarter or three quarters.
float ArcTan2(float x, float y);

}  // namespace trace
