#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/headless.h"
#include "stone/stone.h"
#include "support/fixtures.h"
#include "support/harness.h"
#include "view/view.h"

namespace {

const char* const kCommands = "(L)oad, (H)ighlight, (R)aytrace, (O)utline, or (ESC) to quit.";
const char* const kViewQuestion = "Enter C/P, Angle, Index of view -> _";

class CommandLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.AddStone("CUBE.XYZ", fixtures::Cube());
    folder.AddStone("TETRA.XYZ", fixtures::Tetrahedron());
    backend.Key(13).Type("C 30 1\r");  // 8 keys: the cube
    backend.beforeKey = [&](std::size_t) { prompts.push_back(testing_support::PromptText()); };
  }
  testing_support::TempFolder folder;
  platform::HeadlessBackend backend;
  std::vector<std::string> prompts;
};

TEST_F(CommandLoopTest, EscQuitsWithCode0AndClosesTheScreen) {
  backend.Key(27);
  EXPECT_EQ(testing_support::RunProgram(backend), 0);
  EXPECT_EQ(prompts.back(), kCommands);
  EXPECT_FALSE(platform::GraphicsOpen());
  EXPECT_EQ(backend.KeysLeft(), 0u);
}

TEST_F(CommandLoopTest, AnyOtherKeyAsksForANewView) {
  backend.Type("x").Type("C 0 0\r").Key(13).Type("P\r").Type("5").Key(13).Key(27);
  EXPECT_EQ(testing_support::RunProgram(backend), 0);
  EXPECT_EQ(prompts.at(9), kViewQuestion);  // after x
  EXPECT_EQ(view::ViewAngle, 180.0f);       // Enter at the command prompt, then P
  EXPECT_EQ(prompts.back(), kCommands);
}

TEST_F(CommandLoopTest, AnExtendedKeyIsOneKeyAndTypesNothingIntoTheViewPrompt) {
  // Up is 0 then 72 ('H'): it must not start a highlight, nor type an H.
  backend.Extended(72).Key(13).Key(27);
  EXPECT_EQ(testing_support::RunProgram(backend), 0);
  EXPECT_EQ(prompts.at(10), kViewQuestion);
  EXPECT_EQ(prompts.back(), kCommands);
  EXPECT_EQ(view::ViewAngle, 30.0f);  // the empty answer kept the view
}

TEST_F(CommandLoopTest, LowerCaseCommandsWork) {
  backend.Type("o").Type("l").Extended(77).Key(13).Type("c\r").Key(27);
  EXPECT_EQ(testing_support::RunProgram(backend), 0);
  EXPECT_EQ(stone::StoneName, "TETRA.XYZ");
  EXPECT_EQ(stone::FacetCount, 4);
}

TEST_F(CommandLoopTest, LoadAsksForAViewBeforeTheCommandPromptReturns) {
  backend.Type("L").Extended(77).Key(13).Key(13).Type("X\r").Type("P 10 2\r").Key(27);
  EXPECT_EQ(testing_support::RunProgram(backend), 0);
  EXPECT_EQ(stone::StoneName, "TETRA.XYZ");
  EXPECT_EQ(view::ViewAngle, 170.0f);
  EXPECT_EQ(view::ViewIndex, 2.0f);
  // Between the choice and the view, the view question only.
  for (std::size_t i = 12; i + 1 < prompts.size(); ++i) {
    EXPECT_EQ(prompts[i].rfind("Enter C/P, Angle, Index of view -> ", 0), 0u) << i << prompts[i];
  }
}

TEST_F(CommandLoopTest, OutlineDrawsOverThePicture) {
  platform::FrameBuffer before{};
  backend.beforeKey = [&](std::size_t taken) {
    if (taken == 8) before = platform::Screen();
  };
  backend.Type("O").Key(27);
  EXPECT_EQ(testing_support::RunProgram(backend), 0);
  EXPECT_EQ(platform::Screen(), before);  // the same outline again, over itself
}

TEST(Program, ClosingTheWindowEndsWithCode0) {
  testing_support::TempFolder folder;
  folder.AddStone("CUBE.XYZ", fixtures::Cube());
  platform::HeadlessBackend backend;
  backend.Key(13).Type("C 30");  // the script runs dry in the middle of the view entry
  EXPECT_EQ(testing_support::RunProgram(backend), 0);
  EXPECT_FALSE(platform::GraphicsOpen());
}

}  // namespace
