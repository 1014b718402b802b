#include "trace/exit_paint.h"

#include <gtest/gtest.h>

#include "shell/screen.h"
#include "support/fixtures_trace.h"
#include "trace/cache.h"
#include "trace/clip.h"
#include "trace/path.h"
#include "trace/raytrace.h"
#include "trace/vector_ops.h"
#include "trace_fixture.h"
#include "view/view.h"

namespace trace {
namespace {

using trace_testing::TraceTest;

TEST(AngleColorTest, TwelveDegreesAGrey) {
  shell::SetScreenValues(639, 479, 15);
  struct Case {
    double degrees;
    int colour;
  };
  const Case cases[] = {{0, 0}, {5.9, 0}, {6.1, 1}, {89, 7}, {91, 8}, {173.9, 14}, {174.1, 15}, {180, 15}};
  for (const Case& c : cases) {
    EXPECT_EQ(AngleColor(static_cast<float>(c.degrees / kDegreesPerRadian)), c.colour) << c.degrees;
  }
  // Horizontal: ArcCos(0) is the literal quarter turn, 15 x 0.49999997 rounds to 7.
  EXPECT_EQ(AngleColor(ArcCos(0.0f)), 7);
  // Straight down: ArcCos(-1) is 0, so grey 0, not 15.
  EXPECT_EQ(AngleColor(ArcCos(-1.0f)), 0);
  EXPECT_EQ(AngleColor(-0.5f), 0);
  EXPECT_EQ(AngleColor(4.0f), 15);
}

class PaintExitTest : public TraceTest {
 protected:
  // Exit records written by the calls in `paint` through a cache writer.
  template <typename F>
  std::vector<trace_testing::Record> Written(F paint) {
    const std::string path = "RAYS/exit";
    {
      CacheWriter writer;
      EXPECT_TRUE(writer.Start(path, false));
      RayFile = &writer;
      paint();
      RayFile = nullptr;
      EXPECT_TRUE(writer.Finish());
    }
    return Records(path);
  }
};

TEST_F(PaintExitTest, FirstHitIsMovedBackOntoTheEntryFacet) {
  UseStone(fixtures::TableOverPyramid(), "PYR.XYZ");
  UseView('C', 30, 1);
  RefractiveIndex = 1.3f;
  // The light came straight down through the table (facet 1) onto the +x
  // pavilion facet (2); its patch there is the whole facet.
  PathDepth = 1;
  PathFacet[1] = 1;
  EnterHit(2, {0, 0, -1});
  ClipCount = 3;
  ClipOut[1] = {0.5f, -0.5f, 0};
  ClipOut[2] = {0, 0, -0.5f};
  ClipOut[3] = {0.5f, 0.5f, 0};
  const std::vector<trace_testing::Record> records = Written([] { PaintExit(6); });
  LeaveHit();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].colour, 6);
  // 2n + 2 integers: the count, n points, the colour.
  EXPECT_EQ(records[0].xy.size(), 6u);
  const Vec3 onTable[] = {{0.5f, -0.5f, 0}, {0, 0, 0}, {0.5f, 0.5f, 0}};
  for (int k = 0; k < 3; ++k) {
    const platform::PointType p = view::ProjectPoint(onTable[k]);
    EXPECT_EQ(records[0].xy[2 * k], p.x) << k;
    EXPECT_EQ(records[0].xy[2 * k + 1], p.y) << k;
    EXPECT_EQ(FillPoints[k + 1].x, p.x);
  }
  // The patch itself stays as it was for the caller.
  EXPECT_EQ(ClipOut[2], (Vec3{0, 0, -0.5f}));
}

TEST_F(PaintExitTest, ExitDirectionsAndTheirGreys) {
  UseStone(fixtures::TableOverPyramid(), "PYR.XYZ");
  UseView('C', 0, 0);
  PathDepth = 1;
  PathFacet[1] = 1;
  EnterHit(1, {0, 0, 1});
  ClipCount = 3;
  ClipOut[1] = {0.5f, -0.5f, 0};
  ClipOut[2] = {0.5f, 0.5f, 0};
  ClipOut[3] = {-0.5f, 0.5f, 0};
  const std::vector<trace_testing::Record> records = Written([] {
    RefractiveIndex = 1.5f;
    ExitBeam({0, 0, 1}, {0, 1, 0}, 0.0f);  // normal incidence through the table
    // Index just above 1 at a right angle: the sine passes 1 by rounding and
    // the light grazes along the tangent, 143 degrees from straight up.
    RefractiveIndex = 1.0000001f;
    ExitBeam({0.8f, 0, 0.6f}, {0.6f, 0, -0.8f}, static_cast<float>(kQuarterTurn));
  });
  LeaveHit();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].colour, 0);
  EXPECT_EQ(records[1].colour, 12);
}

}  // namespace
}  // namespace trace
