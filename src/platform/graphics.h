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
// display; GraphResult then tells 0, grFileNotFound or another negative code.
void InitGraph(int& driver, int& mode, const std::string& driverPath);
int GraphResult();
std::string GraphErrorMsg(int code);
void CloseGraph();
bool GraphicsOpen();

int GetMaxX();
int GetMaxY();
int GetMaxColor();

// Viewport in absolute coordinates, inclusive; resets the position to (0, 0).
void SetViewPort(int x1, int y1, int x2, int y2, bool clip);
void ClearDevice();
void ClearViewPort();

void SetColor(int color);
int GetColor();
void SetWriteMode(int mode);
int GetWriteMode();

void MoveTo(int x, int y);
void LineTo(int x, int y);
void Line(int x1, int y1, int x2, int y2);
void Rectangle(int x1, int y1, int x2, int y2);
int GetX();
int GetY();

void SetFillStyle(int pattern, int color);
FillSettingsType GetFillSettings();
void Bar(int x1, int y1, int x2, int y2);
void FillPoly(int count, const PointType* points);

void OutText(std::string_view text);
void OutTextXY(int x, int y, std::string_view text);
int TextWidth(std::string_view text);
// The 8 rows of a character's glyph, most significant bit leftmost.
const std::uint8_t* FontGlyph(std::uint8_t code);

// Colour number -> colour register, and the registers themselves (6-bit
// red, green, blue per entry, as the video BIOS block load takes them).
void SetPalette(int colorNumber, int registerNumber);
void LoadColorRegisters(int first, int count, const std::uint8_t* rgb6);

// What is on the screen: colour numbers, and the 8-bit colours they show.
const FrameBuffer& Screen();
int GetPixel(int absX, int absY);
std::array<Rgb, kColors> ShownColors();

// Puts every drawing state back to its start (for tests and batch runs).
void ResetGraphics();

}  // namespace platform
