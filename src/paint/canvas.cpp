#include "paint/canvas.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <numbers>

#include "core/text.h"

namespace paint {

namespace {

std::string Words(cairo_status_t status) {
  return status == CAIRO_STATUS_SUCCESS ? std::string() : std::string(cairo_status_to_string(status));
}

}  // namespace

PngImage::PngImage(const std::string& path) : surface_(cairo_image_surface_create_from_png(path.c_str())) {
  if (cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS) width_ = cairo_image_surface_get_width(surface_);
}

PngImage::~PngImage() { cairo_surface_destroy(surface_); }

Canvas::Canvas(cairo_surface_t* surface) : surface_(surface), cr_(cairo_create(surface)) {}

Canvas Canvas::Image(int width, int height, bool alpha) {
  return Canvas(cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height));
}

Canvas Canvas::OnPixels(std::uint32_t* pixels, int width, int height) {
  return Canvas(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32,
                                                    width, height, width * 4));
}

Canvas Canvas::Svg(const std::string& path, double width, double height) {
  return Canvas(cairo_svg_surface_create(path.c_str(), width, height));
}

Canvas::Canvas(Canvas&& other) noexcept : surface_(other.surface_), cr_(other.cr_) {
  other.surface_ = nullptr;
  other.cr_ = nullptr;
}

Canvas::~Canvas() {
  if (cr_) cairo_destroy(cr_);
  if (surface_) {
    cairo_surface_flush(surface_);
    cairo_surface_destroy(surface_);
  }
}

std::string Canvas::Fault() const {
  if (const cairo_status_t s = cairo_surface_status(surface_); s != CAIRO_STATUS_SUCCESS) return Words(s);
  return cr_ ? Words(cairo_status(cr_)) : std::string();
}

std::string Canvas::WritePng(const std::string& path) {
  if (const std::string fault = Fault(); !fault.empty()) return fault;
  return Words(cairo_surface_write_to_png(surface_, path.c_str()));
}

std::string Canvas::Finish() {
  std::string fault = Fault();
  if (cr_) cairo_destroy(cr_);
  cr_ = nullptr;
  cairo_surface_finish(surface_);
  if (fault.empty()) fault = Words(cairo_surface_status(surface_));
  return fault;
}

void Canvas::Colour(double r, double g, double b) { cairo_set_source_rgb(cr_, r, g, b); }
void Canvas::Colour(double r, double g, double b, double alpha) { cairo_set_source_rgba(cr_, r, g, b, alpha); }
void Canvas::LineWidth(double width) { cairo_set_line_width(cr_, width); }
void Canvas::RoundJoins() { cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND); }
void Canvas::Dash(std::span<const double> pattern) {
  cairo_set_dash(cr_, pattern.data(), static_cast<int>(pattern.size()), 0);
}
void Canvas::Smooth(bool on) { cairo_set_antialias(cr_, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE); }

void Canvas::MoveTo(double x, double y) { cairo_move_to(cr_, x, y); }
void Canvas::LineTo(double x, double y) { cairo_line_to(cr_, x, y); }
void Canvas::Rectangle(double x, double y, double width, double height) { cairo_rectangle(cr_, x, y, width, height); }
void Canvas::Arc(double x, double y, double radius, double a0, double a1) { cairo_arc(cr_, x, y, radius, a0, a1); }
void Canvas::ClosePath() { cairo_close_path(cr_); }

void Canvas::Paint() { cairo_paint(cr_); }
void Canvas::Fill() { cairo_fill(cr_); }
void Canvas::FillKeep() { cairo_fill_preserve(cr_); }
void Canvas::Stroke() { cairo_stroke(cr_); }

void Canvas::Save() { cairo_save(cr_); }
void Canvas::Restore() { cairo_restore(cr_); }
void Canvas::Translate(double x, double y) { cairo_translate(cr_, x, y); }
void Canvas::Rotate(double radians) { cairo_rotate(cr_, radians); }
void Canvas::Scale(double factor) { cairo_scale(cr_, factor, factor); }
void Canvas::Clip() { cairo_clip(cr_); }
void Canvas::PaintImage(const PngImage& image, double x, double y) {
  cairo_set_source_surface(cr_, image.surface_, x, y);
  cairo_paint(cr_);
}

void Canvas::Font(double size, bool bold) {
  cairo_select_font_face(cr_, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr_, size);
}

void Canvas::FontSize(double size) { cairo_set_font_size(cr_, size); }

double Canvas::Advance(const std::string& text) {
  cairo_text_extents_t e;
  cairo_text_extents(cr_, core::ValidUtf8(text).c_str(), &e);
  return e.x_advance;
}

void Canvas::Text(double x, double y, const std::string& given, double align) {
  const std::string text = core::ValidUtf8(given);
  cairo_text_extents_t e;
  cairo_text_extents(cr_, text.c_str(), &e);
  cairo_move_to(cr_, x - align * e.x_advance, y);
  cairo_show_text(cr_, text.c_str());
}

void Canvas::TextUp(double x, double y, const std::string& text) {
  cairo_save(cr_);
  cairo_translate(cr_, x, y);
  cairo_rotate(cr_, -std::numbers::pi / 2);
  Text(0, 0, text, 0.5);
  cairo_restore(cr_);
}

void Canvas::TextHere(const std::string& text) { cairo_show_text(cr_, core::ValidUtf8(text).c_str()); }

void ReleaseDrawingCaches() {
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace paint
