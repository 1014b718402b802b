#pragma once

// Drawing for the pictures, sheets and plots that lay themselves out: paths,
// fills, strokes, text and pictures pasted in, on pixels or into an SVG file,
// in the drawing's own coordinates (x right, y down, pixels or points). It is
// Cairo's drawing model, one call for one, so that Cairo stays behind src/paint
// and a drawing made through it is the same bytes as one made with Cairo.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace paint {

// A PNG file read to paint from; width() 0 when it could not be read.
class PngImage {
 public:
  explicit PngImage(const std::string& path);
  ~PngImage();
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
  int width() const { return width_; }

 private:
  friend class Canvas;
  cairo_surface_t* surface_ = nullptr;
  int width_ = 0;
};

class Canvas {
 public:
  // Pixels, each 0xRRGGBB (alpha: 0xAARRGGBB, all clear until painted).
  static Canvas Image(int width, int height, bool alpha);
  // Over pixels the caller keeps, 0xAARRGGBB each, rows of `width`.
  static Canvas OnPixels(std::uint32_t* pixels, int width, int height);
  // An SVG file of that size in points, complete once Finish returns.
  static Canvas Svg(const std::string& path, double width, double height);
  ~Canvas();
  Canvas(Canvas&& other) noexcept;
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  Canvas& operator=(Canvas&&) = delete;

  // What went wrong so far, in Cairo's words; empty while all is well.
  std::string Fault() const;
  // An image canvas as a PNG file: empty, or why it was not written.
  std::string WritePng(const std::string& path);
  // Ends the drawing (an SVG file is written out): empty, or what went wrong.
  std::string Finish();

  // The colour of what is painted next, encoded sRGB 0 to 1.
  void Colour(double r, double g, double b);
  void Colour(double r, double g, double b, double alpha);
  void LineWidth(double width);
  void RoundJoins();
  // Dashes of these lengths, on and off; empty: solid.
  void Dash(std::span<const double> pattern);
  // Off: each pixel wholly in or out, by its centre.
  void Smooth(bool on);

  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void Rectangle(double x, double y, double width, double height);
  // A circle's arc about (x, y) from angle a0 to a1, radians.
  void Arc(double x, double y, double radius, double a0, double a1);
  // A closed outline of world points (y up) placed at x' = ox + scale x,
  // y' = oy - scale y.
  template <class Points>
  void Outline(const Points& outline, double scale, double ox, double oy) {
    for (std::size_t k = 0; k < outline.size(); ++k) {
      const double x = ox + scale * outline[k].x, y = oy - scale * outline[k].y;
      if (k == 0) {
        MoveTo(x, y);
      } else {
        LineTo(x, y);
      }
    }
    ClosePath();
  }
  void ClosePath();

  // The whole canvas (within the clip) in the colour.
  void Paint();
  void Fill();
  // Fills and keeps the path for a stroke.
  void FillKeep();
  void Stroke();

  void Save();
  void Restore();
  void Translate(double x, double y);
  void Rotate(double radians);
  void Scale(double factor);
  // From now until Restore, only inside the path.
  void Clip();
  // The picture with its top left at (x, y) of the current placing.
  void PaintImage(const PngImage& image, double x, double y);

  // Text in the sans-serif face: its size and weight, then lines of it. A
  // text that is not UTF-8 is mended first (Cairo draws nothing more after
  // one).
  void Font(double size, bool bold = false);
  void FontSize(double size);
  double Advance(const std::string& text);
  // The baseline's left end (align 0), middle (0.5) or right end (1) at (x, y).
  void Text(double x, double y, const std::string& text, double align = 0.0);
  // The same turned a quarter left, reading upwards, its middle at (x, y).
  void TextUp(double x, double y, const std::string& text);
  // At the current point, in the current placing.
  void TextHere(const std::string& text);

 private:
  explicit Canvas(cairo_surface_t* surface);
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
};

// Where outlines of world points (y up) go in the square of `side` whose top
// left is (x, y): their larger extent 0.92 of it, centred; the scale and
// origin Canvas::Outline takes.
struct Placing {
  double scale = 1.0, ox = 0.0, oy = 0.0;
};
template <class Outlines>
Placing PlaceInSquare(const Outlines& outlines, double x, double y, double side) {
  double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
  for (const auto& f : outlines) {
    for (const auto& q : f) {
      lo[0] = std::min(lo[0], q.x), hi[0] = std::max(hi[0], q.x);
      lo[1] = std::min(lo[1], q.y), hi[1] = std::max(hi[1], q.y);
    }
  }
  const double span = std::max({hi[0] - lo[0], hi[1] - lo[1], 1e-9});
  const double s = 0.92 * side / span;
  return {s, x + side / 2 - s * (lo[0] + hi[0]) / 2, y + side / 2 + s * (lo[1] + hi[1]) / 2};
}

// Lets go of what the text drawing keeps for the whole process (the font
// caches), so that a leak check sees only what is the program's own.
void ReleaseDrawingCaches();

}  // namespace paint
