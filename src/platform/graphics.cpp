#include "platform/graphics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/backend.h"
#include "platform/font/font8x8.h"

namespace platform {
namespace {

using i64 = long long;
using i128 = __int128;

// Colour registers: as many as the VGA DAC holds, so that SetPalette may
// point a colour number at any of them.
constexpr int kRegisters = 256;
using Registers = std::array<std::array<std::uint8_t, 3>, kRegisters>;

// The sixteen colours a display shows after its mode is set, 6 bits each.
constexpr std::array<std::array<std::uint8_t, 3>, kColors> kDefaultColors = {{
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
}};

struct Rect {
  i64 x1, y1, x2, y2;  // inclusive; empty when x1 > x2 or y1 > y2
};

struct State {
  FrameBuffer pixels{};
  int vx1 = 0, vy1 = 0, vx2 = kScreenWidth - 1, vy2 = kScreenHeight - 1;
  bool clip = true;
  int x = 0, y = 0;
  int color = kColors - 1;
  int writeMode = CopyPut;
  FillSettingsType fill{};
  std::array<std::uint8_t, kColors> palette{};
  Registers registers{};
  bool open = false;
  int result = grOk;
  std::string reason;
};

State& S() {
  static State state;
  return state;
}

void Defaults(State& s) {
  s.vx1 = 0;
  s.vy1 = 0;
  s.vx2 = kScreenWidth - 1;
  s.vy2 = kScreenHeight - 1;
  s.clip = true;
  s.x = s.y = 0;
  s.color = kColors - 1;
  s.writeMode = CopyPut;
  s.fill = FillSettingsType{SolidFill, kColors - 1};
  for (int i = 0; i < kColors; ++i) s.palette[i] = static_cast<std::uint8_t>(i);
  s.registers = Registers{};
  for (int i = 0; i < kColors; ++i) s.registers[i] = kDefaultColors[i];
}

// Registers the defaults on first use, so that drawing before InitGraph
// (tests, batch tools) starts from the same state.
struct Init {
  Init() { Defaults(S()); }
} const init;

// Where drawing may land, in absolute coordinates: the viewport when it
// clips, always the screen.
Rect ClipRect(const State& s) {
  if (!s.clip) return {0, 0, kScreenWidth - 1, kScreenHeight - 1};
  return {std::max(s.vx1, 0), std::max(s.vy1, 0), std::min(s.vx2, kScreenWidth - 1),
          std::min(s.vy2, kScreenHeight - 1)};
}

inline void Plot(State& s, i64 x, i64 y, std::uint8_t c, bool xorMode) {
  std::uint8_t& p = s.pixels[static_cast<std::size_t>(y * kScreenWidth + x)];
  p = xorMode ? static_cast<std::uint8_t>(p ^ c) : c;
}

void FillRect(State& s, Rect r, std::uint8_t c) {
  Rect clip = ClipRect(s);
  r.x1 = std::max(r.x1, clip.x1);
  r.y1 = std::max(r.y1, clip.y1);
  r.x2 = std::min(r.x2, clip.x2);
  r.y2 = std::min(r.y2, clip.y2);
  if (r.x1 > r.x2 || r.y1 > r.y2) return;
  for (i64 y = r.y1; y <= r.y2; ++y) {
    auto row = s.pixels.begin() + y * kScreenWidth;
    std::fill(row + r.x1, row + r.x2 + 1, c);
  }
}

i64 FloorDiv(i128 a, i128 b) {  // b > 0
  i128 q = a / b;
  if (a % b != 0 && a < 0) --q;
  return static_cast<i64>(q);
}
i64 CeilDiv(i128 a, i128 b) {  // b > 0
  i128 q = a / b;
  if (a % b != 0 && a > 0) ++q;
  return static_cast<i64>(q);
}

// A Bresenham line in absolute coordinates with both end points, clipped to
// the clip rectangle before stepping so that only visible pixels cost time.
// The pixels do not depend on the direction the line is given in: it is
// always stepped from the end with the smaller major coordinate, and a minor
// step at an exact half goes forward. Step i along the major axis is offset
// by floor((2 i d + D) / (2 D)) on the minor axis (D major, d minor length).
void LineAbs(State& s, i64 x1, i64 y1, i64 x2, i64 y2, std::uint8_t c, bool xorMode) {
  Rect clip = ClipRect(s);
  if (clip.x1 > clip.x2 || clip.y1 > clip.y2) return;
  bool xMajor = (x2 > x1 ? x2 - x1 : x1 - x2) >= (y2 > y1 ? y2 - y1 : y1 - y2);
  // Work in (major, minor) coordinates.
  i64 a1 = xMajor ? x1 : y1, b1 = xMajor ? y1 : x1;
  i64 a2 = xMajor ? x2 : y2, b2 = xMajor ? y2 : x2;
  if (a1 > a2) {
    std::swap(a1, a2);
    std::swap(b1, b2);
  }
  i64 aLo = xMajor ? clip.x1 : clip.y1, aHi = xMajor ? clip.x2 : clip.y2;
  i64 bLo = xMajor ? clip.y1 : clip.x1, bHi = xMajor ? clip.y2 : clip.x2;
  i64 D = a2 - a1;
  i64 d = b2 > b1 ? b2 - b1 : b1 - b2;
  int step = b2 >= b1 ? 1 : -1;

  i64 twoD = 2 * D, twod = 2 * d;
  // A line wholly inside the clip rectangle takes every step from offset 0
  // and remainder D, as the general case below works out; without its divisions.
  i64 iLo = 0, iHi = D, m = 0, r = D;
  const bool inside = std::min(x1, x2) >= clip.x1 && std::max(x1, x2) <= clip.x2 &&
                      std::min(y1, y2) >= clip.y1 && std::max(y1, y2) <= clip.y2;
  if (!inside) {
    // Steps whose major coordinate is visible.
    iLo = std::max<i64>(0, aLo - a1);
    iHi = std::min<i64>(D, aHi - a1);
    // Minor offsets m that are visible: b1 + step * m in [bLo, bHi].
    i64 mLo = step > 0 ? bLo - b1 : b1 - bHi;
    i64 mHi = step > 0 ? bHi - b1 : b1 - bLo;
    if (d == 0) {
      if (mLo > 0 || mHi < 0) return;
    } else {
      // m_i >= mLo  <=>  2 i d + D >= 2 mLo D;  m_i <= mHi  <=>  2 i d + D < 2 (mHi + 1) D.
      iLo = std::max<i64>(iLo, CeilDiv(static_cast<i128>(2 * mLo - 1) * D, 2 * static_cast<i128>(d)));
      iHi = std::min<i64>(iHi, CeilDiv(static_cast<i128>(2 * mHi + 1) * D, 2 * static_cast<i128>(d)) - 1);
    }
    if (iLo > iHi) return;
    if (D > 0) {
      i128 n = static_cast<i128>(2) * iLo * d + D;
      m = FloorDiv(n, twoD);
      r = static_cast<i64>(n - static_cast<i128>(m) * twoD);
    }
  }
  // Stepped as an offset into the frame: a major step moves it by `along`,
  // a minor step by `across`.
  const i64 along = xMajor ? 1 : kScreenWidth;
  const i64 across = xMajor ? step * i64{kScreenWidth} : step;
  const i64 a = a1 + iLo, b = b1 + step * m;
  i64 at = xMajor ? b * kScreenWidth + a : a * kScreenWidth + b;
  std::uint8_t* pixels = s.pixels.data();
  for (i64 i = iLo; i <= iHi; ++i) {
    pixels[at] = xorMode ? static_cast<std::uint8_t>(pixels[at] ^ c) : c;
    at += along;
    r += twod;
    if (r >= twoD) {
      r -= twoD;
      at += across;
    }
  }
}

void LineRel(State& s, i64 x1, i64 y1, i64 x2, i64 y2) {
  LineAbs(s, x1 + s.vx1, y1 + s.vy1, x2 + s.vx1, y2 + s.vy1, static_cast<std::uint8_t>(s.color),
          s.writeMode == XORPut);
}

std::uint8_t FillColor(const State& s) {
  return s.fill.pattern == EmptyFill ? 0 : static_cast<std::uint8_t>(s.fill.color);
}

// Ceiling and floor of a crossing, which lies well inside the range of i64:
// the same as std::ceil and std::floor, without a call into the library.
inline i64 Ceil(double x) {
  const i64 t = static_cast<i64>(x);
  return t + (static_cast<double>(t) < x ? 1 : 0);
}
inline i64 Floor(double x) {
  const i64 t = static_cast<i64>(x);
  return t - (static_cast<double>(t) > x ? 1 : 0);
}

// Even-odd fill sampled at pixel centres: pixel (x, y) is filled when the
// row y crosses the polygon's edges at xa <= x <= xb for a pair of
// crossings (xa, xb) in sorted order. An edge counts for the rows from its
// upper end up to, not including, its lower end, so a vertex is crossed
// once and horizontal edges not at all.
void FillPolygonAbs(State& s, int count, const PointType* p, i64 ox, i64 oy, std::uint8_t c) {
  Rect clip = ClipRect(s);
  i64 yMin = std::numeric_limits<i64>::max(), yMax = std::numeric_limits<i64>::min();
  for (int k = 0; k < count; ++k) {
    yMin = std::min<i64>(yMin, p[k].y);
    yMax = std::max<i64>(yMax, p[k].y);
  }
  yMin = std::max(yMin + oy, clip.y1);
  yMax = std::min(yMax + oy, clip.y2);
  if (yMin > yMax || clip.x1 > clip.x2) return;

  // Each edge that spans rows, taken once rather than on every row.
  struct Edge {
    i64 ax, ay, dx, dy, top, bottom;
  };
  constexpr int kInline = 64;
  std::array<double, kInline> inlineCross;
  std::array<Edge, kInline> inlineEdges;
  static std::vector<double> bigCross;  // only for polygons beyond kInline points
  static std::vector<Edge> bigEdges;
  double* cross = inlineCross.data();
  Edge* edges = inlineEdges.data();
  if (count > kInline) {
    if (bigCross.size() < static_cast<std::size_t>(count)) {
      bigCross.resize(count);
      bigEdges.resize(count);
    }
    cross = bigCross.data();
    edges = bigEdges.data();
  }
  int edgeCount = 0;
  for (int k = 0; k < count; ++k) {
    const PointType& a = p[k];
    const PointType& b = p[k + 1 == count ? 0 : k + 1];
    i64 ay = a.y, by = b.y;
    if (ay == by) continue;
    edges[edgeCount++] = Edge{a.x, ay, static_cast<i64>(b.x) - a.x, by - ay, std::min(ay, by), std::max(ay, by)};
  }
  for (i64 y = yMin; y <= yMax; ++y) {
    int n = 0;
    i64 yr = y - oy;  // row in the points' own coordinates
    for (int k = 0; k < edgeCount; ++k) {
      const Edge& e = edges[k];
      if (yr < e.top || yr >= e.bottom) continue;
      // One division of exact integers: a crossing that is a whole number
      // comes out exact, and any other lies at least 1/65536 from one, far
      // beyond the rounding, so ceil and floor below are exact.
      double x = static_cast<double>(e.ax) + static_cast<double>((yr - e.ay) * e.dx) / static_cast<double>(e.dy);
      // Insertion keeps the crossings sorted; polygons are small.
      int j = n++;
      while (j > 0 && cross[j - 1] > x) {
        cross[j] = cross[j - 1];
        --j;
      }
      cross[j] = x;
    }
    auto row = s.pixels.begin() + y * kScreenWidth;
    for (int k = 0; k + 1 < n; k += 2) {
      i64 xa = Ceil(cross[k]) + ox;
      i64 xb = Floor(cross[k + 1]) + ox;
      xa = std::max(xa, clip.x1);
      xb = std::min(xb, clip.x2);
      if (xa <= xb) std::fill(row + xa, row + xb + 1, c);
    }
  }
}

void TextAt(State& s, i64 x, i64 y, std::string_view text) {
  Rect clip = ClipRect(s);
  auto c = static_cast<std::uint8_t>(s.color);
  i64 ax = x + s.vx1, ay = y + s.vy1;
  if (ay + 7 < clip.y1 || ay > clip.y2) return;
  for (std::size_t k = 0; k < text.size(); ++k) {
    i64 gx = ax + 8 * static_cast<i64>(k);
    if (gx > clip.x2) break;
    if (gx + 7 < clip.x1) continue;
    const std::uint8_t* glyph = font::kGlyphs[static_cast<std::uint8_t>(text[k])];
    for (int row = 0; row < 8; ++row) {
      i64 py = ay + row;
      if (py < clip.y1 || py > clip.y2 || glyph[row] == 0) continue;
      for (int col = 0; col < 8; ++col) {
        i64 px = gx + col;
        if ((glyph[row] & (0x80 >> col)) && px >= clip.x1 && px <= clip.x2) Plot(s, px, py, c, false);
      }
    }
  }
}

}  // namespace

void InitGraph(int& driver, int& mode, const std::string& driverPath) {
  State& s = S();
  if (s.open) CloseGraph();
  s.reason.clear();
  s.result = CurrentBackend().Open(driverPath, s.reason);
  if (s.result != grOk) {
    driver = s.result;
    return;
  }
  s.open = true;
  driver = 9;  // VGA
  mode = 2;    // 640 x 480, 16 colours
  Defaults(s);
  s.pixels.fill(0);
  NoteDrawing();
}

int GraphResult() { return S().result; }

std::string GraphErrorMsg(int code) {
  const State& s = S();
  if (code != grOk && code == s.result && !s.reason.empty()) return s.reason;
  switch (code) {
    case grOk: return "No error";
    case grNotDetected: return "Graphics hardware not detected";
    case grFileNotFound: return "Device driver file not found";
    default: return "Graphics error (" + std::to_string(code) + ")";
  }
}

void CloseGraph() {
  State& s = S();
  if (!s.open) return;
  s.open = false;
  CurrentBackend().Close();
}

bool GraphicsOpen() { return S().open; }

int GetMaxX() { return kScreenWidth - 1; }
int GetMaxY() { return kScreenHeight - 1; }
int GetMaxColor() { return kColors - 1; }

void SetViewPort(int x1, int y1, int x2, int y2, bool clip) {
  State& s = S();
  if (x1 < 0 || y1 < 0 || x2 >= kScreenWidth || y2 >= kScreenHeight || x1 > x2 || y1 > y2) return;
  s.vx1 = x1;
  s.vy1 = y1;
  s.vx2 = x2;
  s.vy2 = y2;
  s.clip = clip;
  s.x = s.y = 0;
}

void ClearDevice() {
  State& s = S();
  s.pixels.fill(0);
  s.x = s.y = 0;
  NoteDrawing();
}

void ClearViewPort() {
  State& s = S();
  bool clip = s.clip;
  s.clip = true;  // the viewport itself, whatever its clipping
  FillRect(s, {s.vx1, s.vy1, s.vx2, s.vy2}, 0);
  s.clip = clip;
  s.x = s.y = 0;
  NoteDrawing();
}

void SetColor(int color) { S().color = color & (kColors - 1); }
int GetColor() { return S().color; }
void SetWriteMode(int mode) { S().writeMode = mode == XORPut ? XORPut : CopyPut; }
int GetWriteMode() { return S().writeMode; }

void MoveTo(int x, int y) {
  S().x = x;
  S().y = y;
}

void LineTo(int x, int y) {
  State& s = S();
  LineRel(s, s.x, s.y, x, y);
  s.x = x;
  s.y = y;
  NoteDrawing();
}

void Line(int x1, int y1, int x2, int y2) {
  LineRel(S(), x1, y1, x2, y2);
  NoteDrawing();
}

void Rectangle(int x1, int y1, int x2, int y2) {
  State& s = S();
  LineRel(s, x1, y1, x2, y1);
  LineRel(s, x2, y1, x2, y2);
  LineRel(s, x2, y2, x1, y2);
  LineRel(s, x1, y2, x1, y1);
  NoteDrawing();
}

int GetX() { return S().x; }
int GetY() { return S().y; }

void SetFillStyle(int pattern, int color) {
  S().fill = FillSettingsType{pattern, color & (kColors - 1)};
}
FillSettingsType GetFillSettings() { return S().fill; }

void Bar(int x1, int y1, int x2, int y2) {
  State& s = S();
  i64 ax1 = static_cast<i64>(std::min(x1, x2)) + s.vx1, ax2 = static_cast<i64>(std::max(x1, x2)) + s.vx1;
  i64 ay1 = static_cast<i64>(std::min(y1, y2)) + s.vy1, ay2 = static_cast<i64>(std::max(y1, y2)) + s.vy1;
  FillRect(s, {ax1, ay1, ax2, ay2}, FillColor(s));
  NoteDrawing();
}

void FillPoly(int count, const PointType* points) {
  if (count < 1 || points == nullptr) return;
  State& s = S();
  if (count >= 3) FillPolygonAbs(s, count, points, s.vx1, s.vy1, FillColor(s));
  for (int k = 0; k < count; ++k) {
    const PointType& a = points[k];
    const PointType& b = points[k + 1 == count ? 0 : k + 1];
    LineRel(s, a.x, a.y, b.x, b.y);
  }
  NoteDrawing();
}

void OutText(std::string_view text) {
  State& s = S();
  TextAt(s, s.x, s.y, text);
  i64 x = static_cast<i64>(s.x) + TextWidth(text);
  s.x = static_cast<int>(std::min<i64>(x, std::numeric_limits<int>::max()));
  NoteDrawing();
}

void OutTextXY(int x, int y, std::string_view text) {
  TextAt(S(), x, y, text);
  NoteDrawing();
}

int TextWidth(std::string_view text) {
  return static_cast<int>(std::min<std::size_t>(text.size(), std::numeric_limits<int>::max() / 8) * 8);
}

const std::uint8_t* FontGlyph(std::uint8_t code) { return font::kGlyphs[code]; }

void SetPalette(int colorNumber, int registerNumber) {
  if (colorNumber < 0 || colorNumber >= kColors || registerNumber < 0 || registerNumber >= kRegisters) return;
  S().palette[colorNumber] = static_cast<std::uint8_t>(registerNumber);
  NoteDrawing();
}

void LoadColorRegisters(int first, int count, const std::uint8_t* rgb6) {
  if (rgb6 == nullptr || first < 0 || count <= 0) return;
  State& s = S();
  for (int k = 0; k < count && first + k < kRegisters; ++k)
    for (int j = 0; j < 3; ++j) s.registers[first + k][j] = rgb6[3 * k + j] & 63;
  NoteDrawing();
}

const FrameBuffer& Screen() { return S().pixels; }

int GetPixel(int absX, int absY) {
  if (absX < 0 || absY < 0 || absX >= kScreenWidth || absY >= kScreenHeight) return -1;
  return S().pixels[static_cast<std::size_t>(absY) * kScreenWidth + absX];
}

std::array<Rgb, kColors> ShownColors() {
  const State& s = S();
  std::array<Rgb, kColors> out{};
  // 6-bit v shows as the nearest of 0..255 to v * 255 / 63 (never a half).
  auto to8 = [](std::uint8_t v) { return static_cast<std::uint8_t>((v * 255 + 31) / 63); };
  for (int i = 0; i < kColors; ++i) {
    const auto& r = s.registers[s.palette[i]];
    out[i] = Rgb{to8(r[0]), to8(r[1]), to8(r[2])};
  }
  return out;
}

void ResetGraphics() {
  State& s = S();
  Defaults(s);
  s.pixels.fill(0);
  s.result = grOk;
  s.reason.clear();
  NoteDrawing();
}

}  // namespace platform
