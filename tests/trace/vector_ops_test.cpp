#include "trace/vector_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace trace {
namespace {

struct CrossCase {
  Vec3 a, b, expected;
};

TEST(CrossTest, ProductsAndFixedFallBacks) {
  const CrossCase cases[] = {
      {{1, 0, 0}, {2, 0, 0}, {0, -1, 0}},          // along x: -y
      {{0, 0, 1}, {0, 0, 1}, {0, -1, 0}},          // along z: -y
      {{0, 1, 0}, {0, 1, 0}, {0, 0, 1}},           // anything else: +z
      {{0.6f, 0, 0.8f}, {0.6f, 0, 0.8f}, {0, 0, 1}},  // |x|, |z| not 1
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},           // a true product, normalised
      {{0, 0, 2}, {3, 0, 0}, {0, 1, 0}},
  };
  for (const CrossCase& c : cases) {
    const Vec3 r = Cross(c.a, c.b);
    EXPECT_EQ(r, c.expected) << c.a.x << " " << c.a.y << " " << c.a.z;
  }
}

TEST(CrossTest, ThresholdIsComparedUnrounded) {
  // The single nearest 0.0001 lies just below it: the fall-back, with the
  // tiny component kept as computed.
  const float nearest = 0.0001f;
  ASSERT_LT(static_cast<double>(nearest), 0.0001);
  Vec3 r = Cross({1, 0, 0}, {0, nearest, 0});
  EXPECT_EQ(r.z, nearest);
  EXPECT_EQ(r.y, -1.0f);
  // 0.00011 is above the threshold: normalised.
  r = Cross({1, 0, 0}, {0, 0.00011f, 0});
  EXPECT_EQ(r, (Vec3{0, 0, 1}));
}

TEST(NormalizeTest, ScalesAndLeavesZeroAlone) {
  Vec3 v{3, 0, 4};
  Normalize(v);
  EXPECT_EQ(v, (Vec3{0.6f, 0, 0.8f}));
  Vec3 zero{};
  Normalize(zero);
  EXPECT_EQ(zero, (Vec3{0, 0, 0}));
}

TEST(DotTest, UnitVectorWithItselfFeedsArcCosGuard) {
  Vec3 v{0.6f, 0, 0.8f};
  const float d = Dot(v, v);
  EXPECT_NEAR(d, 1.0f, 1e-7f);
  EXPECT_EQ(ArcCos(1.0f), 0.0f);
}

TEST(ArcCosTest, GuardOutsideOpenInterval) {
  EXPECT_EQ(ArcCos(1.0f), 0.0f);
  EXPECT_EQ(ArcCos(-1.0f), 0.0f);  // not a half turn
  EXPECT_EQ(ArcCos(1.5f), 0.0f);
  EXPECT_EQ(ArcCos(0.0f), static_cast<float>(1.5707963));
  EXPECT_NEAR(ArcCos(0.5f), 1.0471976f, 1e-6f);
  EXPECT_NEAR(ArcCos(-0.5f), 2.0943951f, 1e-6f);
}

TEST(ArcSinTest, InsideTheOpenInterval) {
  EXPECT_EQ(ArcSin(0.0f), 0.0f);
  EXPECT_NEAR(ArcSin(0.5f), 0.5235988f, 1e-6f);
  EXPECT_NEAR(ArcSin(-0.4f), -0.41151685f, 1e-6f);
}

struct AngleCase {
  float x, y;
  double expected;
};

TEST(ArcTan2Test, XFirstWithSnaps) {
  const double eighth = 6.2831853 / 8;
  const AngleCase cases[] = {
      {1, 0, 0.0},
      {-1, 0, 3.1415927},
      {0, 1, 1.5707963},
      {0, -1, 4.712389},
      {1, -1, 6.2831853 - eighth},
      {-1, -1, 3.1415927 + eighth},
      {0.0005f, 0.0002f, 0.0},        // both near zero
      {0.0005f, 0.002f, 1.5707963},   // near the y axis: snaps
      {-0.0005f, -0.002f, 4.712389},
      {2, 2, eighth},
  };
  for (const AngleCase& c : cases) {
    const float got = ArcTan2(c.x, c.y);
    // Snapped and literal results are exact; the rest within a float step.
    EXPECT_NEAR(got, c.expected, 4e-7) << c.x << ", " << c.y;
  }
  EXPECT_EQ(ArcTan2(0, 1), static_cast<float>(1.5707963));
  EXPECT_EQ(ArcTan2(0, -1), static_cast<float>(4.712389));
  EXPECT_EQ(ArcTan2(-1, 0), static_cast<float>(3.1415927));
}

}  // namespace
}  // namespace trace
