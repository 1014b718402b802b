#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

namespace platform {
namespace {

using Pixels = std::set<std::pair<int, int>>;

class Graphics : public ::testing::Test {
 protected:
  void SetUp() override { ResetGraphics(); }
  void TearDown() override { ResetGraphics(); }
};

// Absolute pixels that are not colour 0.
Pixels Drawn() {
  Pixels out;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      if (GetPixel(x, y) != 0) out.insert({x, y});
  return out;
}

int CountColor(int color) {
  int n = 0;
  for (std::uint8_t p : Screen()) n += p == color;
  return n;
}

// A background with every colour in it, so XOR faults cannot hide.
void PaintBackground() {
  for (int y = 0; y < kScreenHeight; y += 8) {
    SetFillStyle(SolidFill, (y / 8) % kColors);
    Bar(0, y, kScreenWidth - 1, y + 7);
  }
  SetColor(9);
  for (int x = 0; x < kScreenWidth; x += 80) OutTextXY(x, 37, "Facet 12: 41.5");
}

TEST_F(Graphics, ViewportOffsetsClipsAndResetsThePosition) {
  MoveTo(7, 9);
  SetViewPort(10, 20, 100, 50, true);
  EXPECT_EQ(GetX(), 0);
  EXPECT_EQ(GetY(), 0);

  SetColor(15);
  Line(-50, 10, 500, 10);       // horizontal through the whole viewport
  Line(30, -100, 30, 1000);     // vertical
  EXPECT_EQ(GetPixel(10, 30), 15);
  EXPECT_EQ(GetPixel(100, 30), 15);
  EXPECT_EQ(GetPixel(9, 30), 0);
  EXPECT_EQ(GetPixel(101, 30), 0);
  EXPECT_EQ(GetPixel(40, 20), 15);
  EXPECT_EQ(GetPixel(40, 50), 15);
  EXPECT_EQ(GetPixel(40, 19), 0);
  EXPECT_EQ(GetPixel(40, 51), 0);
  EXPECT_EQ(Drawn().size(), 91u + 31u - 1u);

  // Without clipping only the screen's edge stops a line.
  SetViewPort(10, 20, 100, 50, false);
  Line(0, 100, 2000, 100);
  EXPECT_EQ(GetPixel(639, 120), 15);
  EXPECT_EQ(GetPixel(9, 120), 0);

  // Bad viewports are refused and the old one stays.
  SetViewPort(10, 20, 100, 50, true);
  MoveTo(3, 3);
  SetViewPort(50, 10, 20, 30, true);
  SetViewPort(-1, 0, 20, 30, true);
  SetViewPort(0, 0, 640, 30, true);
  EXPECT_EQ(GetX(), 3);
  ClearViewPort();
  SetColor(4);
  Line(0, 0, 0, 0);
  EXPECT_EQ(GetPixel(10, 20), 4);
}

TEST_F(Graphics, ClearViewPortTouchesOnlyTheViewport) {
  SetFillStyle(SolidFill, 6);
  Bar(0, 0, 639, 479);
  SetViewPort(1, 1, 639, 9, true);
  MoveTo(40, 4);
  ClearViewPort();
  EXPECT_EQ(GetX(), 0);
  EXPECT_EQ(CountColor(0), 639 * 9);
  EXPECT_EQ(GetPixel(0, 5), 6);
  EXPECT_EQ(GetPixel(5, 0), 6);
  EXPECT_EQ(GetPixel(5, 10), 6);
  EXPECT_EQ(GetPixel(639, 9), 0);
  ClearDevice();
  EXPECT_EQ(CountColor(0), kScreenWidth * kScreenHeight);
}

// Reference pixels of a line: the nearest minor coordinate at each major step.
bool IsOnLine(long x1, long y1, long x2, long y2, long x, long y) {
  long dx = x2 - x1, dy = y2 - y1;
  bool xMajor = std::labs(dx) >= std::labs(dy);
  long D = xMajor ? std::labs(dx) : std::labs(dy);
  long i = xMajor ? (x - x1) * (dx >= 0 ? 1 : -1) : (y - y1) * (dy >= 0 ? 1 : -1);
  if (i < 0 || i > D) return false;
  if (D == 0) return x == x1 && y == y1;
  // The exact point at step i, to compare: |minor - exact| <= 1/2.
  long minorOff = xMajor ? (y - y1) : (x - x1);
  long minorLen = xMajor ? dy : dx;
  long err = 2 * (minorOff * D - i * minorLen);  // 2 D (minor - exact)
  return std::labs(err) <= D;
}

TEST_F(Graphics, LinesHaveBothEndsAndDoNotDependOnDirection) {
  const int lines[][4] = {{5, 5, 5, 5},     {0, 0, 639, 0},   {0, 0, 0, 479},   {3, 7, 200, 61},
                          {200, 61, 3, 7},  {10, 400, 90, 5}, {600, 2, 40, 470}, {17, 3, 21, 5},
                          {0, 0, 639, 479}, {50, 60, 52, 100}};
  for (const auto& l : lines) {
    ResetGraphics();
    Line(l[0], l[1], l[2], l[3]);
    Pixels forward = Drawn();
    ResetGraphics();
    Line(l[2], l[3], l[0], l[1]);
    EXPECT_EQ(Drawn(), forward) << l[0] << "," << l[1] << " " << l[2] << "," << l[3];
    EXPECT_TRUE(forward.count({l[0], l[1]}) && forward.count({l[2], l[3]}));
    std::size_t expected = std::max(std::abs(l[2] - l[0]), std::abs(l[3] - l[1])) + 1;
    EXPECT_EQ(forward.size(), expected);
    for (auto [x, y] : forward) EXPECT_TRUE(IsOnLine(l[0], l[1], l[2], l[3], x, y)) << x << "," << y;
  }
}

TEST_F(Graphics, ClippingKeepsExactlyTheVisiblePixelsOfTheWholeLine) {
  // Lines far outside a small viewport must light the same pixels inside it
  // as the same line drawn on the whole screen.
  std::srand(7);
  for (int n = 0; n < 300; ++n) {
    int x1 = std::rand() % 1400 - 380, y1 = std::rand() % 1100 - 310;
    int x2 = std::rand() % 1400 - 380, y2 = std::rand() % 1100 - 310;
    ResetGraphics();
    SetViewPort(0, 0, 639, 479, false);
    Line(x1, y1, x2, y2);
    Pixels whole;
    for (auto p : Drawn())
      if (p.first >= 200 && p.first <= 330 && p.second >= 150 && p.second <= 260) whole.insert(p);
    ResetGraphics();
    SetViewPort(200, 150, 330, 260, true);
    Line(x1 - 200, y1 - 150, x2 - 200, y2 - 150);
    ASSERT_EQ(Drawn(), whole) << x1 << "," << y1 << " " << x2 << "," << y2;
  }
}

TEST_F(Graphics, HugeCoordinatesDrawOnlyTheVisiblePart) {
  Line(-30000, -30000, 30000, 30000);
  Pixels diagonal;
  for (int i = 0; i < kScreenHeight; ++i) diagonal.insert({i, i});
  EXPECT_EQ(Drawn(), diagonal);

  ResetGraphics();
  Line(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  Line(INT_MIN, 100, INT_MAX, 100);
  Line(INT_MAX, INT_MIN, INT_MIN, INT_MAX);
  Rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  Bar(INT_MIN, INT_MIN, INT_MAX, 3);
  EXPECT_EQ(GetPixel(0, 100), 15);
  EXPECT_EQ(GetPixel(639, 100), 15);
  EXPECT_EQ(GetPixel(320, 0), 15);
  SetViewPort(600, 400, 639, 479, true);
  OutTextXY(INT_MAX, INT_MAX, "x");
  OutTextXY(INT_MIN, INT_MIN, "x");
  MoveTo(INT_MAX - 3, 0);
  OutText("abc");
  EXPECT_EQ(GetX(), INT_MAX);
}

TEST_F(Graphics, XorTwiceRestoresLinesRectanglesAndPaths) {
  PaintBackground();
  const FrameBuffer before = Screen();
  SetWriteMode(XORPut);
  auto draw = [] {
    SetViewPort(0, 11, 639, 479, true);
    SetColor(15);
    Line(-20, 5, 700, 300);
    Line(100, 100, 100, 100);
    Rectangle(30, 40, 90, 41);
    Rectangle(5, 5, 5, 5);
    Rectangle(300, 200, 250, 150);
    MoveTo(320, 100);  // a closed facet outline, as the highlight draws it
    LineTo(400, 120);
    LineTo(380, 200);
    LineTo(300, 180);
    LineTo(320, 100);
    SetViewPort(1, 1, 639, 9, true);
    for (int i = 0; i <= 4; ++i) Rectangle(55, i, 164, 10 - i);
    Line(55, 5, 164, 5);
  };
  draw();
  EXPECT_NE(Screen(), before);
  draw();
  EXPECT_EQ(Screen(), before);
}

TEST_F(Graphics, XorLineFlipsColours) {
  SetFillStyle(SolidFill, 5);
  Bar(0, 0, 9, 0);
  SetWriteMode(XORPut);
  SetColor(15);
  Line(0, 0, 19, 0);
  EXPECT_EQ(GetPixel(0, 0), 5 ^ 15);
  EXPECT_EQ(GetPixel(15, 0), 15);
  SetWriteMode(CopyPut);
  Line(0, 0, 19, 0);
  EXPECT_EQ(GetPixel(0, 0), 15);
}

TEST_F(Graphics, BarIncludesBothCornersAndHasNoOutline) {
  SetColor(15);
  SetFillStyle(SolidFill, 5);
  SetViewPort(100, 100, 200, 200, true);
  Bar(3, 4, 10, 8);
  EXPECT_EQ(CountColor(5), 8 * 5);
  EXPECT_EQ(CountColor(15), 0);
  EXPECT_EQ(GetPixel(103, 104), 5);
  EXPECT_EQ(GetPixel(110, 108), 5);
  EXPECT_EQ(GetPixel(102, 104), 0);
  EXPECT_EQ(GetPixel(111, 108), 0);
  EXPECT_EQ(GetPixel(103, 103), 0);
  EXPECT_EQ(GetPixel(110, 109), 0);

  ClearDevice();
  Bar(10, 8, 3, 4);  // corners in either order
  EXPECT_EQ(CountColor(5), 8 * 5);
  Bar(-5, -5, 200, 0);  // clipped to the viewport
  EXPECT_EQ(GetPixel(100, 100), 5);
  EXPECT_EQ(GetPixel(99, 100), 0);
  EXPECT_EQ(GetPixel(100, 99), 0);

  SetFillStyle(EmptyFill, 5);  // fills with the background
  Bar(3, 4, 10, 8);
  EXPECT_EQ(GetPixel(103, 104), 0);
  EXPECT_EQ(GetFillSettings().pattern, EmptyFill);
  EXPECT_EQ(GetFillSettings().color, 5);
}

// Even-odd with the crossing rule of the fill, computed exactly.
bool InsideExactly(const std::vector<PointType>& poly, int x, int y) {
  bool inside = false;
  for (std::size_t k = 0; k < poly.size(); ++k) {
    PointType a = poly[k], b = poly[(k + 1) % poly.size()];
    if (a.y == b.y || y < std::min(a.y, b.y) || y >= std::max(a.y, b.y)) continue;
    // crossing at a.x + (y - a.y) (b.x - a.x) / (b.y - a.y) <= x ?
    long num = static_cast<long>(y - a.y) * (b.x - a.x), den = b.y - a.y;
    long lhs = static_cast<long>(x - a.x) * den;
    bool left = den > 0 ? num <= lhs : num >= lhs;
    if (left) inside = !inside;
  }
  return inside;
}

TEST_F(Graphics, FillPolyFillsConvexAndConcaveAndOutlines) {
  const std::vector<std::vector<PointType>> polygons = {
      {{10, 10}, {60, 14}, {47, 50}, {12, 40}},                       // convex
      {{100, 20}, {160, 20}, {160, 80}, {130, 40}, {100, 80}},        // concave (a notch from below)
      {{200, 10}, {260, 30}, {210, 35}, {265, 60}, {195, 70}},        // concave zigzag
      {{300, 10}, {360, 70}, {360, 10}, {300, 70}},                   // bow tie: even-odd
      {{-40, 300}, {120, 250}, {30, 520}},                            // beyond the screen
  };
  for (const auto& poly : polygons) {
    ResetGraphics();
    SetColor(15);
    for (std::size_t k = 0; k < poly.size(); ++k) {
      const PointType& a = poly[k];
      const PointType& b = poly[(k + 1) % poly.size()];
      Line(a.x, a.y, b.x, b.y);
    }
    Pixels outline = Drawn();
    ResetGraphics();
    SetColor(15);
    SetFillStyle(SolidFill, 7);
    FillPoly(static_cast<int>(poly.size()), poly.data());
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) {
        int expected = outline.count({x, y}) ? 15 : InsideExactly(poly, x, y) ? 7 : 0;
        ASSERT_EQ(GetPixel(x, y), expected) << "at " << x << "," << y << " of polygon " << poly[0].x;
      }
  }
}

TEST_F(Graphics, FillPolyMatchesTheExactRuleOnRandomPolygons) {
  // Small integer polygons cross rows at whole numbers often: the cases
  // where a rounded crossing would gain or lose a pixel.
  std::srand(11);
  for (int n = 0; n < 400; ++n) {
    std::vector<PointType> poly(3 + std::rand() % 6);
    for (auto& p : poly) p = {static_cast<std::int16_t>(std::rand() % 97 - 10), static_cast<std::int16_t>(std::rand() % 61 - 5)};
    ResetGraphics();
    SetFillStyle(SolidFill, 7);
    SetColor(7);  // outline in the fill colour: only the fill's own pixels are tested
    FillPoly(static_cast<int>(poly.size()), poly.data());
    Pixels filled = Drawn();
    ResetGraphics();
    SetColor(7);
    for (std::size_t k = 0; k < poly.size(); ++k)
      Line(poly[k].x, poly[k].y, poly[(k + 1) % poly.size()].x, poly[(k + 1) % poly.size()].y);
    Pixels expected = Drawn();
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 90; ++x)
        if (InsideExactly(poly, x, y)) expected.insert({x, y});
    ASSERT_EQ(filled, expected) << "polygon " << n;
  }
}

TEST_F(Graphics, FillPolyIsOffsetByTheViewportAndClipped) {
  const PointType square[] = {{-10, -10}, {20, -10}, {20, 20}, {-10, 20}};
  SetViewPort(100, 100, 110, 130, true);
  SetColor(2);
  SetFillStyle(SolidFill, 3);
  FillPoly(4, square);
  EXPECT_EQ(CountColor(3), 11 * 20);  // rows 0 to 19; row 20 is the outline
  EXPECT_EQ(CountColor(2), 11);  // only the bottom edge lies inside
  EXPECT_EQ(GetPixel(99, 100), 0);
  EXPECT_EQ(GetPixel(111, 100), 0);
}

TEST_F(Graphics, DegeneratePolygonsDoNotCrash) {
  const PointType line[] = {{10, 10}, {50, 30}};
  const PointType collinear[] = {{10, 10}, {20, 20}, {30, 30}, {20, 20}};
  const PointType point[] = {{5, 6}, {5, 6}, {5, 6}};
  const PointType extremes[] = {{-32768, -32768}, {32767, -32768}, {32767, 32767}, {-32768, 32767}};
  SetColor(15);
  SetFillStyle(SolidFill, 4);
  FillPoly(0, line);
  FillPoly(-3, line);
  FillPoly(3, nullptr);
  EXPECT_EQ(Drawn().size(), 0u);
  FillPoly(2, line);
  FillPoly(4, collinear);
  FillPoly(3, point);
  EXPECT_EQ(CountColor(4), 0);  // nothing has an inside
  EXPECT_EQ(GetPixel(5, 6), 15);
  FillPoly(4, extremes);
  EXPECT_EQ(CountColor(4), kScreenWidth * kScreenHeight);
  std::vector<PointType> many(300);
  for (std::size_t k = 0; k < many.size(); ++k)
    many[k] = {static_cast<std::int16_t>(320 + (k % 2 ? 200 : 100) * std::cos(k * 0.0209)),
               static_cast<std::int16_t>(240 + (k % 2 ? 200 : 100) * std::sin(k * 0.0209))};
  FillPoly(static_cast<int>(many.size()), many.data());
}

TEST_F(Graphics, TextSitsAtTheTopLeftAndDrawsOnlyForeground) {
  SetFillStyle(SolidFill, 3);
  Bar(0, 0, 100, 30);
  SetViewPort(20, 10, 600, 200, true);
  SetColor(15);
  MoveTo(4, 2);
  OutText("Ab");
  EXPECT_EQ(GetX(), 4 + 16);
  EXPECT_EQ(GetY(), 2);
  OutTextXY(100, 100, "zzz");  // does not move the position
  EXPECT_EQ(GetX(), 20);
  for (int c = 0; c < 2; ++c) {
    const std::uint8_t* glyph = FontGlyph(static_cast<std::uint8_t>("Ab"[c]));
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col)
        EXPECT_EQ(GetPixel(24 + 8 * c + col, 12 + row), (glyph[row] & (0x80 >> col)) ? 15 : 3);
  }
  EXPECT_EQ(TextWidth(""), 0);
  EXPECT_EQ(TextWidth("Enter C/P, Angle, Index of view -> "), 35 * 8);
}

TEST_F(Graphics, TextIsClippedBelowThePromptLine) {
  SetViewPort(1, 1, 639, 9, true);
  SetColor(15);
  OutTextXY(0, 4, "|||| gggg");
  for (int x = 0; x < kScreenWidth; ++x) {
    EXPECT_EQ(GetPixel(x, 10), 0);
    EXPECT_EQ(GetPixel(x, 0), 0);
  }
  EXPECT_GT(CountColor(15), 0);
}

TEST_F(Graphics, FontCoversLatin1AndLeavesControlsBlank) {
  auto blank = [](int c) {
    const std::uint8_t* g = FontGlyph(static_cast<std::uint8_t>(c));
    for (int r = 0; r < 8; ++r)
      if (g[r]) return false;
    return true;
  };
  for (int c = 33; c < 127; ++c) EXPECT_FALSE(blank(c)) << c;
  for (int c = 161; c < 256; ++c) EXPECT_FALSE(blank(c)) << c;
  for (int c : {0, 13, 27, 31, 32, 127, 150}) EXPECT_TRUE(blank(c)) << c;
  EXPECT_NE(std::vector<std::uint8_t>(FontGlyph('e'), FontGlyph('e') + 8),
            std::vector<std::uint8_t>(FontGlyph(0xE9), FontGlyph(0xE9) + 8));
}

TEST_F(Graphics, PaletteAndRegistersGiveTheShownColours) {
  // Colour i -> register i, loaded with the grey ramp 60 - 4i.
  std::uint8_t grey[48];
  for (int i = 0; i < 16; ++i) grey[3 * i] = grey[3 * i + 1] = grey[3 * i + 2] = static_cast<std::uint8_t>(60 - 4 * i);
  for (int i = 0; i < 16; ++i) SetPalette(i, i);
  LoadColorRegisters(0, 16, grey);
  auto shown = ShownColors();
  EXPECT_EQ(shown[0].r, 243);  // 60 * 255 / 63 = 242.86
  EXPECT_EQ(shown[1].g, 227);  // 56 * 255 / 63 = 226.67
  EXPECT_EQ(shown[14].b, 16);  // 4 * 255 / 63 = 16.19
  EXPECT_EQ(shown[15].r, 0);

  const std::uint8_t odd[3] = {63, 32, 64 + 1};  // 6 bits kept: 65 -> 1
  LoadColorRegisters(40, 1, odd);
  SetPalette(3, 40);
  shown = ShownColors();
  EXPECT_EQ(shown[3].r, 255);
  EXPECT_EQ(shown[3].g, 130);  // 129.52
  EXPECT_EQ(shown[3].b, 4);
  SetPalette(3, 999);  // refused
  SetPalette(16, 0);
  EXPECT_EQ(ShownColors()[3].g, 130);
}

TEST_F(Graphics, StateAccessorsKeepColoursInRange) {
  SetColor(15 + 16);
  EXPECT_EQ(GetColor(), 15);
  SetWriteMode(XORPut);
  EXPECT_EQ(GetWriteMode(), XORPut);
  SetWriteMode(7);
  EXPECT_EQ(GetWriteMode(), CopyPut);
  EXPECT_EQ(GetMaxX(), 639);
  EXPECT_EQ(GetMaxY(), 479);
  EXPECT_EQ(GetMaxColor(), 15);
  EXPECT_EQ(GetPixel(-1, 0), -1);
  EXPECT_EQ(GetPixel(640, 0), -1);
}

}  // namespace
}  // namespace platform
