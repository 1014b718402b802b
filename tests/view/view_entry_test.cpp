#include <gtest/gtest.h>

#include "platform/graphics.h"
#include "platform/headless.h"
#include "stone/stone.h"
#include "support/fixtures.h"
#include "support/harness.h"
#include "view/view.h"

namespace {

struct EntryCase {
  const char* line;
  bool accepted;
  float angle, index;
};

TEST(ViewEntry, AcceptsAndRefusesAsTyped) {
  stone::IndexGear = 8;
  const EntryCase cases[] = {
      {"C", true, 0, 0},
      {"P", true, 180, 0},
      {"P 30 5", true, 150, 5},
      {"C45", true, 45, 0},
      {"c 45 3", true, 45, 3},
      {"  C 10 2", true, 10, 2},
      {"C 180 0", true, 180, 0},
      {"C 0 8", true, 0, 8},   // the whole gear: a full turn
      {"C 30 2.5", true, 30, 2.5f},
      {"C,45,3", true, 0, 0},  // a comma is no separator
      {"C 45 3 99", true, 45, 3},
      {"C 180.5 0", false, 0, 0},
      {"C 45 -1", false, 0, 0},
      {"C 45 8.01", false, 0, 0},
      {"X 45 3", false, 0, 0},
      {"P -1", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const EntryCase& c : cases) {
    float angle = -1, index = -1;
    EXPECT_EQ(view::ParseViewEntry(c.line, angle, index), c.accepted) << c.line;
    if (c.accepted) {
      EXPECT_EQ(angle, c.angle) << c.line;
      EXPECT_EQ(index, c.index) << c.line;
    }
  }
}

// The program on a cube, up to its first view; returns the exit code.
class ViewProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { folder.AddStone("CUBE.XYZ", fixtures::Cube()); }
  testing_support::TempFolder folder;
  platform::HeadlessBackend backend;
};

TEST_F(ViewProgramTest, RefusedEntriesAreAskedAgainUntilOneIsValid) {
  std::vector<std::string> prompts;
  backend.beforeKey = [&](std::size_t) { prompts.push_back(testing_support::PromptText()); };
  backend.Key(13).Type("\r   \rX 45 3\rC 181\rC 30 1\r").Key(27);
  EXPECT_EQ(testing_support::RunProgram(backend), 0);
  EXPECT_EQ(view::ViewAngle, 30.0f);
  EXPECT_EQ(view::ViewIndex, 1.0f);
  // Each refused line is followed by the bare question again.
  int asked = 0;
  for (const std::string& p : prompts) asked += p == "Enter C/P, Angle, Index of view -> _";
  EXPECT_EQ(asked, 5);
  EXPECT_EQ(prompts.back(), "(L)oad, (H)ighlight, (R)aytrace, (O)utline, or (ESC) to quit.");
}

TEST_F(ViewProgramTest, EmptyLineWithoutMustEnterKeepsPictureAndView) {
  platform::FrameBuffer before{};
  backend.beforeKey = [&](std::size_t taken) {
    if (taken == 8) before = platform::Screen();  // the command prompt after C 30 1
  };
  backend.Key(13).Type("C 30 1\r");  // 8 keys
  backend.Type(" ").Type("  \r");     // any key: a view entry, answered with blanks
  backend.Key(27);
  EXPECT_EQ(testing_support::RunProgram(backend), 0);
  EXPECT_EQ(view::ViewAngle, 30.0f);
  EXPECT_EQ(view::ViewIndex, 1.0f);
  // The drawing area is as it was; only the prompt line changed.
  const auto& after = platform::Screen();
  EXPECT_EQ(testing_support::DrawingArea(after), testing_support::DrawingArea(before));
}

TEST_F(ViewProgramTest, WireframeMatchesTheGoldenPicture) {
  backend.Key(13).Type("C 30 1\r").Key(27);
  EXPECT_EQ(testing_support::RunProgram(backend), 0);
  EXPECT_TRUE(testing_support::DrawingAreaMatchesGolden(GOLDEN_DIR "/cube_c30_1.png"));
}

TEST_F(ViewProgramTest, PavilionViewShowsTheBottomFacet) {
  backend.Key(13).Type("P 0 0\r").Key(27);
  EXPECT_EQ(testing_support::RunProgram(backend), 0);
  EXPECT_EQ(view::ViewAngle, 180.0f);
  EXPECT_FALSE(view::FacetVisible(1));
  EXPECT_TRUE(view::FacetVisible(2));
  // The bottom square's corners at +-0.5 land at sx 320 -+ 119, sy 234 -+ 116.5.
  EXPECT_EQ(platform::GetPixel(320 - 119, 11 + 118), 15);
  EXPECT_EQ(platform::GetPixel(320, 11 + 234), 0);
}

TEST(Outline, StoneWithoutFacetsDrawsNothing) {
  testing_support::TempFolder folder;
  stone::StoneData empty;
  empty.IndexGear = 8;
  folder.AddStone("EMPTY.XYZ", empty);
  platform::HeadlessBackend backend;
  backend.Key(13).Type("C\r").Type("O").Key(27);
  EXPECT_EQ(testing_support::RunProgram(backend), 0);
  EXPECT_EQ(testing_support::DrawingArea(platform::Screen()),
            std::vector<std::uint8_t>(platform::kScreenWidth * 469, 0));
}

}  // namespace
