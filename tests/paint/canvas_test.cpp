#include "paint/canvas.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The font caches the texts fill are let go at the end, so that a leak check
// sees only the tests' own.
class ReleaseCaches : public ::testing::Environment {
 public:
  void TearDown() override { paint::ReleaseDrawingCaches(); }
};
const ::testing::Environment* const kReleaseCaches = ::testing::AddGlobalTestEnvironment(new ReleaseCaches);

struct P {
  double x, y;
};

// 0xAARRGGBB of the pixel under (x, y) of a w-wide drawing.
std::uint32_t At(const std::vector<std::uint32_t>& pixels, int w, int x, int y) {
  return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
}

// A text that is not UTF-8 would leave Cairo refusing every later call:
// the canvas mends it, so what is drawn after it is still drawn.
TEST(Canvas, DrawingGoesOnAfterATextThatIsNotUtf8) {
  std::vector<std::uint32_t> pixels(40 * 20, 0u);
  {
    paint::Canvas canvas = paint::Canvas::OnPixels(pixels.data(), 40, 20);
    canvas.Font(10, true);
    canvas.Text(2, 12, "bad \xff\xfe text", 0.5);
    EXPECT_GT(canvas.Advance("\xc3"), 0.0);
    canvas.Colour(1, 0, 0);
    canvas.Rectangle(30, 10, 10, 10);
    canvas.Fill();
    EXPECT_EQ(canvas.Fault(), "");
  }
  EXPECT_EQ(At(pixels, 40, 35, 15), 0xFFFF0000u);
}

// An outline of world points (y up) lands at x' = ox + s x, y' = oy - s y,
// pixel whole when smoothing is off; Dash and Smooth leave no fault.
TEST(Canvas, AnOutlineIsPlacedWithItsYTurnedDown) {
  const int w = 20, h = 20;
  std::vector<std::uint32_t> pixels(w * h, 0u);
  {
    paint::Canvas canvas = paint::Canvas::OnPixels(pixels.data(), w, h);
    canvas.Smooth(false);
    canvas.Colour(0, 0, 1);
    // The triangle (0,0) (4,0) (0,4) at scale 2 from (2, 18): its right angle bottom left.
    canvas.Outline(std::vector<P>{{0, 0}, {4, 0}, {0, 4}}, 2.0, 2.0, 18.0);
    canvas.Fill();
    const double dash[] = {2, 1};
    canvas.Dash(dash);
    canvas.Dash({});
    EXPECT_EQ(canvas.Fault(), "");
  }
  EXPECT_EQ(At(pixels, w, 3, 16), 0xFF0000FFu);  // near the right angle
  EXPECT_EQ(At(pixels, w, 8, 12), 0u);           // beyond the slanted side
  EXPECT_EQ(At(pixels, w, 3, 3), 0u);            // above the stone: y went down, not up
}

// PNGs: a write that cannot be done says why; one that is done reads back.
TEST(Canvas, APngIsWrittenOrTheFaultNamed) {
  const fs::path dir = fs::temp_directory_path() / ("canvas_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  paint::Canvas canvas = paint::Canvas::Image(7, 5, false);
  canvas.Colour(1, 1, 1);
  canvas.Paint();
  EXPECT_NE(canvas.WritePng((dir / "no such folder" / "a.png").string()), "");
  EXPECT_EQ(canvas.WritePng((dir / "a.png").string()), "");
  EXPECT_EQ(paint::PngImage((dir / "a.png").string()).width(), 7);
  EXPECT_EQ(paint::PngImage((dir / "missing.png").string()).width(), 0);
  EXPECT_EQ(canvas.Finish(), "");
  fs::remove_all(dir);
}

}  // namespace
