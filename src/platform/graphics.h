#pragma once

// Raster services in the manner of the old BGI units: one 640x480 screen of
// colour numbers 0..15, viewports with clipping, a current position, colour,
// write mode and fill. Everything is drawn into our own byte framebuffer; a
// backend (see backend.h) only shows it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr int kColors = 16;

// InitGraph driver and result codes.
inline constexpr int Detect = 0;
inline constexpr int grOk = 0;
inline constexpr int grNotDetected = -2;
inline constexpr int grFileNotFound = -3;

enum WriteMode : int { CopyPut = 0, XORPut = 1 };
enum FillPattern : int { EmptyFill = 0, SolidFill = 1 };

struct FillSettingsType {
  int pattern = SolidFill;
  int color = 15;
};

struct PointType {
  std::int16_t x = 0;
  std::int16_t y = 0;
};

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

using FrameBuffer = std::array<std::uint8_t, kScreenWidth * kScreenHeight>;

// Opening and closing. InitGraph asks the current backend to open its
// display; GraphResult then tells 0, grFileNotFound or another negative code,
// and keeps telling it until the next InitGraph (reading does not clear it).
// On success the drawing state starts afresh and the screen is colour 0.
// GraphErrorMsg of the last failure gives the backend's own reason when it
// gave one (SDL's message), otherwise a fixed text for the code. CloseGraph
// leaves the framebuffer readable.
void InitGraph(int& driver, int& mode, const std::string& driverPath);
int GraphResult();
std::string GraphErrorMsg(int code);
void CloseGraph();
bool GraphicsOpen();

int GetMaxX();
int GetMaxY();
int GetMaxColor();

// Viewport in absolute coordinates, inclusive; resets the position to (0, 0).
// One that is inverted or leaves the screen is refused and the old one stays.
// Without clipping, drawing is still cut at the screen's edge.
void SetViewPort(int x1, int y1, int x2, int y2, bool clip);
// Screen (the viewport stays) or viewport to colour 0; position (0, 0).
void ClearDevice();
void ClearViewPort();

// Colours are taken modulo 16. The write mode applies to lines, rectangles
// and polygon outlines; bars, polygon fills and text always copy.

void SetColor(int color);
int GetColor();
void SetWriteMode(int mode);
int GetWriteMode();

// Lines include both end points and light the same pixels in either
// direction. Any int coordinates are safe: only the visible part is stepped.
// Under XORPut a pixel drawn by two lines (a rectangle's corner, the joint of
// two LineTo) is flipped twice; drawing the same path again restores all.
void MoveTo(int x, int y);
void LineTo(int x, int y);
void Line(int x1, int y1, int x2, int y2);
void Rectangle(int x1, int y1, int x2, int y2);
int GetX();
int GetY();

void SetFillStyle(int pattern, int color);
FillSettingsType GetFillSettings();
// Fill colour: the fill style's colour; EmptyFill fills with colour 0.
// Bar: both corners included, in either order, no outline.
void Bar(int x1, int y1, int x2, int y2);
// The closed polygon (the last point joins the first) is filled even-odd,
// sampled at pixel centres (each edge counts from its upper end down to,
// not including, its lower end), then outlined in the drawing colour, which
// covers every pixel on the boundary.
// Fewer than 3 points, or no area, give only the outline; count < 1 nothing.
void FillPoly(int count, const PointType* points);

// Text: 8x8 glyphs, top left at the point, only the glyphs' pixels drawn.
// OutText moves the position right by TextWidth; OutTextXY does not move it.

void OutText(std::string_view text);
void OutTextXY(int x, int y, std::string_view text);
int TextWidth(std::string_view text);
// The 8 rows of a character's glyph, most significant bit leftmost.
const std::uint8_t* FontGlyph(std::uint8_t code);

// Colour number -> colour register, and the registers themselves (6-bit
// red, green, blue per entry, as the video BIOS block load takes them).
void SetPalette(int colorNumber, int registerNumber);
void LoadColorRegisters(int first, int count, const std::uint8_t* rgb6);

// Registers: 256, as the VGA DAC; only the low 6 bits of a value count.
// What is on the screen: colour numbers, and the 8-bit colours they show
// (a 6-bit v shows as v * 255 / 63 rounded to the nearest whole number;
// never a half). GetPixel gives -1 outside the screen.
const FrameBuffer& Screen();
int GetPixel(int absX, int absY);
std::array<Rgb, kColors> ShownColors();

// Puts every drawing state back to its start (for tests and batch runs).
void ResetGraphics();

}  // namespace platform
