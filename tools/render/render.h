#pragma once

// Batch rendering: the program's own wireframe and light-return picture of a
// stone, drawn on the headless backend and saved as a PNG, an SVG, a contact
// sheet of tilted views, and light-return figures.

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "trace/stats.h"

namespace render {

inline constexpr int kGreys = 16;

// One painted patch as its cache record holds it: drawing-area points, grey.
struct Patch {
  std::vector<platform::PointType> points;
  int colour = 0;
};

// Unsigned area of the polygon by the shoelace formula, in square pixels.
double PatchArea(const Patch& patch);

struct Segment {
  platform::PointType from, to;
};

struct Figures {
  std::array<double, kGreys> share{};  // area share per grey level
  double paintedArea = 0.0;            // sum of all patch areas
  std::optional<double> upwardShare;   // greys 0..7; none when nothing was painted
  std::optional<double> meanGrey;      // area-weighted
  long patches = 0;
  // Counted only when the picture was traced, not replayed.
  std::optional<std::int64_t> beams;
  std::optional<std::int64_t> depthLimitDrops;
  std::optional<std::int64_t> oversizeDrops;  // patches of more than 32 corners, not painted
  std::optional<bool> hitBudgetSpent;         // the trace stopped early: the picture is incomplete
};

Figures ComputeFigures(const std::vector<Patch>& patches, const trace::TraceStats& stats);

// One view as the program showed it.
struct Picture {
  std::string view;     // the view text as given, e.g. "C 10 0"
  float angle = 0.0f;   // ViewAngle
  float index = 0.0f;   // ViewIndex
  bool traced = false;  // a light-return picture was made (traced or replayed)
  bool replayed = false;
  std::string cacheName;            // the cache file's name, when traced
  std::vector<Segment> outline;     // the lines the wireframe drew, in order
  std::vector<Patch> patches;       // painting order
  bool outlineOver = false;         // the outline drawn again over the patches
  trace::TraceStats stats;
  platform::FrameBuffer screen{};   // the whole screen afterwards
};

// The drawing area as an SVG document: background, outline, patches in
// painting order (and the outline again when it was drawn over them).
std::string SvgDocument(const Picture& picture);

// The whole command: parses the arguments (argv[0] is the program name),
// renders and writes what was asked. Returns the exit code: 0, or 1 with a
// message on `err`.
int RenderMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace render
