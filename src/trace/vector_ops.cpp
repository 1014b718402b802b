#include "trace/vector_ops.h"

#include <cmath>

namespace trace {

void Normalize(Vec3& v) {
  const double x = v.x, y = v.y, z = v.z;
  const float len = static_cast<float>(std::sqrt(x * x + y * y + z * z));
  if (len == 0.0f) return;  // nothing to scale; dividing would make NaN
  v.x = static_cast<float>(x / len);
  v.y = static_cast<float>(y / len);
  v.z = static_cast<float>(z / len);
}

Vec3 Cross(const Vec3& a, const Vec3& b) {
  Vec3 r;
  r.x = static_cast<float>(static_cast<double>(a.y) * b.z - static_cast<double>(a.z) * b.y);
  r.y = static_cast<float>(static_cast<double>(a.z) * b.x - static_cast<double>(a.x) * b.z);
  r.z = static_cast<float>(static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x);
  constexpr double kDegenerate = 0.0001;
  if (std::fabs(r.x) >= kDegenerate || std::fabs(r.y) >= kDegenerate ||
      std::fabs(r.z) >= kDegenerate) {
    Normalize(r);
    return r;
  }
  if (std::fabs(a.x) == 1.0f || std::fabs(a.z) == 1.0f) {
    r.y = -1.0f;
  } else {
    r.z = 1.0f;
  }
  return r;
}

float ArcSin(float x) {
  const double d = x;
  return static_cast<float>(std::atan(d / std::sqrt(1.0 - d * d)));
}

float ArcCos(float x) {
  const double d = x;
  const float t = static_cast<float>(1.0 - d * d);
  if (t > 0.0f) return static_cast<float>(kQuarterTurn - std::atan(d / std::sqrt(double{t})));
  return 0.0f;
}

float ArcTan2(float x, float y) {
  constexpr double kNearZero = 0.001;
  const bool xNear = std::fabs(x) < kNearZero;
  if (xNear && std::fabs(y) < kNearZero) return 0.0f;
  if (xNear) return static_cast<float>(y > 0.0f ? kQuarterTurn : kThreeQuarterTurn);
  const float r = static_cast<float>(std::atan(static_cast<double>(y) / x));
  if (x < 0.0f) return static_cast<float>(r + kHalfTurn);
  if (r < 0.0f) return static_cast<float>(r + kFullTurn);
  return r;
}

}  // namespace trace
