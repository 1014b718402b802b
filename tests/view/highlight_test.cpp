#include <gtest/gtest.h>

#include "platform/graphics.h"
#include "platform/headless.h"
#include "stone/stone.h"
#include "support/fixtures.h"
#include "support/harness.h"
#include "view/view.h"

namespace {

TEST(FacetNumber, ReadsTheWholeAnswerAsASignedInteger) {
  struct Case {
    const char* text;
    bool number;
    long n;
  };
  const Case cases[] = {
      {"3", true, 3},     {"  12", true, 12},  {"+4", true, 4},      {"-3", true, -3},
      {"$1A", true, 26},  {"$1a", true, 26},   {"-$10", true, -16},  {"0", true, 0},
      {"", false, 0},     {"abc", false, 0},   {"12 ", false, 0},    {"1 2", false, 0},
      {"$", false, 0},    {"+", false, 0},     {"$G", false, 0},     {"1.0", false, 0},
      {"32767", true, 32767}, {"32768", false, 0}, {"-32768", true, -32768},
      {"99999999999999999999999", false, 0},  {"$FFFF", false, 0},
  };
  for (const Case& c : cases) {
    long n = -99;
    EXPECT_EQ(view::ParseFacetNumber(c.text, n), c.number) << '"' << c.text << '"';
    EXPECT_EQ(n, c.n) << '"' << c.text << '"';
  }
}

class HighlightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.AddStone("CUBE.XYZ", fixtures::Cube());
    backend.Key(13).Type("C 30 1\r");  // 8 keys: the cube from above and aside
  }
  testing_support::TempFolder folder;
  platform::HeadlessBackend backend;
};

TEST_F(HighlightTest, BlinksFiveTimesAndLeavesThePictureAsItWas) {
  platform::FrameBuffer before{};
  std::uint64_t startedAt = 0, endedAt = 0;
  backend.beforeKey = [&](std::size_t taken) {
    if (taken == 8) before = platform::Screen();
    if (taken == 10) startedAt = backend.now;  // before the Enter after "1"
    if (taken == 11) endedAt = backend.now;
  };
  backend.Type("H1\r").Key(27);
  EXPECT_EQ(testing_support::RunProgram(backend), 0);
  EXPECT_EQ(endedAt - startedAt, 1000u);
  const auto& after = platform::Screen();
  EXPECT_EQ(testing_support::DrawingArea(after), testing_support::DrawingArea(before));
  EXPECT_EQ(platform::GetWriteMode(), platform::CopyPut);
}

TEST(HighlightBlink, EdgesVanishAndReturnEvery100Milliseconds) {
  testing_support::TempFolder folder;
  folder.AddStone("CUBE.XYZ", fixtures::Cube());
  platform::HeadlessBackend backend;
  // From straight above, the top square's edge from (-0.5,-0.5) to (0.5,-0.5)
  // is the column x = 439 from row 118 to 350 of the drawing area.
  std::vector<std::pair<std::uint64_t, int>> seen;
  backend.onSleep = [&](int ms) { seen.emplace_back(ms, platform::GetPixel(439, 11 + 234)); };
  backend.Key(13).Type("C\rH1\r").Key(27);
  EXPECT_EQ(testing_support::RunProgram(backend), 0);
  // The chooser's flash sleeps six times before the blink's ten.
  ASSERT_EQ(seen.size(), 16u);
  for (std::size_t i = 6; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].first, 100u) << i;
    EXPECT_EQ(seen[i].second, i % 2 == 0 ? 0 : 15) << i;
  }
  EXPECT_EQ(platform::GetPixel(439, 11 + 234), 15);
}

struct NoteCase {
  const char* answer;
  const char* note;
};

TEST(HighlightNotes, WrongAnswersGetANote) {
  const NoteCase cases[] = {
      {"", "NOTE: There are only 6 facets in this stone."},
      {"0", "NOTE: There are only 6 facets in this stone."},
      {"-3", "NOTE: There are only 6 facets in this stone."},
      {"abc", "NOTE: There are only 6 facets in this stone."},
      {"12 ", "NOTE: There are only 6 facets in this stone."},
      {"7", "NOTE: There are only 6 facets in this stone."},
      {"65537", "NOTE: There are only 6 facets in this stone."},
      {"2", "NOTE: That facet is not visible at this viewing angle."},  // the bottom
  };
  for (const NoteCase& c : cases) {
    testing_support::TempFolder folder;
    folder.AddStone("CUBE.XYZ", fixtures::Cube());
    platform::HeadlessBackend backend;
    std::string shown;
    std::size_t keysBeforeNote = 0;
    backend.Key(13).Type("C 30 1\r").Type("H").Type(c.answer).Key(13);
    keysBeforeNote = 8 + 1 + std::string(c.answer).size() + 1;
    backend.beforeKey = [&](std::size_t taken) {
      if (taken == keysBeforeNote) shown = testing_support::PromptText();
    };
    backend.Type(" ").Key(27);  // dismiss the note; Esc at the command prompt
    EXPECT_EQ(testing_support::RunProgram(backend), 0) << c.answer;
    EXPECT_EQ(shown, c.note) << '"' << c.answer << '"';
  }
}

TEST_F(HighlightTest, TheFacetCountItselfIsInRange) {
  // C 30 1 on a gear of 8 looks from azimuth 45 degrees: facet 6, the -y side,
  // faces away, so the answer 6 is taken as a facet and gets the other note.
  std::string shown;
  backend.beforeKey = [&](std::size_t taken) {
    if (taken == 11) shown = testing_support::PromptText();
  };
  backend.Type("H6\r").Key(27);
  EXPECT_EQ(testing_support::RunProgram(backend), 0);
  EXPECT_EQ(shown, "NOTE: That facet is not visible at this viewing angle.");
}

}  // namespace
