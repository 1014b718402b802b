#include "render/light_draw.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>

#include "color/plot.h"
#include "core/text.h"
#include "geometry/polygon.h"
#include "light/shade.h"
#include "paint/cairo_path.h"

namespace render {

namespace {

struct Rgb {
  double r, g, b;
};

Rgb PatchColour(const LightPicture& p, const light::PatchLight& l) {
  const light::Shade c = p.model->shade(l, p.headShadow);
  return {c.r, c.g, c.b};
}

using Draw = std::function<void(cairo_t*, double w, double h)>;

bool WriteSurface(const std::string& path, bool svg, double w, double h, const Draw& draw) {
  cairo_surface_t* surface = nullptr;
  if (svg) {
    surface = cairo_svg_surface_create(path.c_str(), w, h);
  } else {
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(w), static_cast<int>(h));
  }
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return false;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  draw(cr, w, h);
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  bool ok = drawn;
  if (!svg) ok = ok && cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_finish(surface);
  ok = ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

// Cairo draws nothing more after a text that is not UTF-8: names are mended first.
void Text(cairo_t* cr, double x, double y, const std::string& given, double size, bool bold = false,
          double align = 0.0) {
  const std::string text = core::ValidUtf8(given);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  cairo_move_to(cr, x - align * e.x_advance, y);
  cairo_show_text(cr, text.c_str());
}

}  // namespace

bool IsSvgPath(const std::string& path) {
  if (path.size() < 4) return false;
  std::string e = path.substr(path.size() - 4);
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e == ".svg";
}

bool IsPngPath(const std::string& path) {
  if (path.size() < 4) return false;
  std::string e = path.substr(path.size() - 4);
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e == ".png";
}

std::vector<std::vector<geometry::Vec2d>> FacingOutlines(const light::Stone& stone, const light::ViewFrame& view) {
  std::vector<std::vector<geometry::Vec2d>> out;
  for (const light::Facet& f : stone.facets) {
    if (!(geometry::Dot(f.plane.normal, view.toViewer) > 0)) continue;
    std::vector<geometry::Vec2d> o;
    for (int v : stone.CornersOf(f)) o.push_back(light::Project(view, stone.vertices[v]));
    out.push_back(std::move(o));
  }
  return out;
}

bool WriteLightPicture(const std::string& path, bool svg, const LightPicture& p) {
  const double side = 600, titleRows = 34, legendRows = p.model->legend == models::Model::Legend::kZones ? 56 : 40;
  const double w = side, h = side + titleRows + legendRows;
  return WriteSurface(path, svg, w, h, [&](cairo_t* cr, double, double) {
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (const auto& f : p.facets) {
      for (const auto& q : f) {
        lo[0] = std::min(lo[0], q.x), hi[0] = std::max(hi[0], q.x);
        lo[1] = std::min(lo[1], q.y), hi[1] = std::max(hi[1], q.y);
      }
    }
    const double span = std::max({hi[0] - lo[0], hi[1] - lo[1], 1e-9});
    const double s = 0.92 * side / span;
    const double ox = side / 2 - s * (lo[0] + hi[0]) / 2;
    const double oy = titleRows + side / 2 + s * (lo[1] + hi[1]) / 2;
    cairo_set_source_rgb(cr, 0, 0, 0);
    Text(cr, 10, 22, p.title, 15, true);
    // The stone on a slate card: a stone returning most of the light is
    // nearly white, and would vanish into a white page.
    cairo_set_source_rgb(cr, 0.30, 0.33, 0.38);
    cairo_rectangle(cr, 0, titleRows, side, side);
    cairo_fill(cr);
    // Each patch is also stroked in its own colour, a hair wide, so that
    // neighbours close the seams antialiasing would leave between them.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 0.6);
    for (const LightPicture::Patch& patch : p.patches) {
      const Rgb c = PatchColour(p, patch.light);
      cairo_set_source_rgb(cr, c.r, c.g, c.b);
      paint::PathOutline(cr, patch.outline, s, ox, oy);
      cairo_fill_preserve(cr);
      cairo_stroke(cr);
    }
    cairo_set_source_rgba(cr, 0.1, 0.1, 0.35, 0.55);
    cairo_set_line_width(cr, 0.8);
    for (const auto& f : p.facets) {
      paint::PathOutline(cr, f, s, ox, oy);
      cairo_stroke(cr);
    }
    const double y0 = titleRows + side + 8;
    if (p.model->legend == models::Model::Legend::kZones) {
      char blocked[64];
      std::snprintf(blocked, sizeof blocked, "0-%g deg: head", p.headShadowDegrees);
      char near[64];
      std::snprintf(near, sizeof near, "%g-45 deg", p.headShadowDegrees);
      const std::string labels[] = {blocked, near, "45-90 deg", "from behind", "unresolved"};
      for (int k = 0; k < 5; ++k) {
        const light::Shade c = light::ZoneShade(k);
        const double x = 10 + k * 118;
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        cairo_rectangle(cr, x, y0, 16, 16);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        Text(cr, x + 20, y0 + 13, labels[k], 11);
      }
      Text(cr, 10, y0 + 40, "where the light the viewer sees comes from, by its angle from the line of sight", 11);
    } else {
      for (int k = 0; k <= 10; ++k) {
        const double e = light::EncodeDisplay(k / 10.0);
        cairo_set_source_rgb(cr, e, e, e);
        cairo_rectangle(cr, 10 + k * 24, y0, 24, 14);
        cairo_fill(cr);
      }
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_rectangle(cr, 10, y0, 264, 14);
      cairo_set_line_width(cr, 0.5);
      cairo_stroke(cr);
      Text(cr, 282, y0 + 12, "0 to 1: returned share of the light that entered", 11);
    }
  });
}

PlotAxes PlanPlotAxes(const Plot& plot) {
  double xl = 1e300, xh = -1e300, yl = 0.0, yh = 0.0;
  for (const Curve& c : plot.curves) {
    for (double x : c.x) xl = std::min(xl, x), xh = std::max(xh, x);
    for (double y : c.y) {
      if (std::isfinite(y)) yl = std::min(yl, y), yh = std::max(yh, y);
    }
  }
  if (!(xh > xl)) xl = xh > -1e300 ? xl - 1 : 0, xh = xl + 2;
  PlotAxes axes;
  axes.y = color::NiceTicks(yl, yh > yl ? yh : yl + 0.1, 8);
  // Along, the axis spans the curves exactly; its ticks are the round ones inside.
  axes.x = color::TicksInside(xl, xh, 9);
  for (double v : axes.x.values) axes.xLabels.push_back(color::TickLabel(v, axes.x.step));
  for (double v : axes.y.values) axes.yLabels.push_back(color::TickLabel(v, axes.y.step));
  return axes;
}

bool WritePlot(const std::string& path, bool svg, const Plot& plot) {
  const double w = 860, h = 520, left = 70, right = 200, top = 44, bottom = 56;
  const PlotAxes axes = PlanPlotAxes(plot);
  const double xl = axes.x.lo, xh = axes.x.hi, yl = axes.y.lo, yh = axes.y.hi;
  static const Rgb palette[] = {{0.12, 0.38, 0.75}, {0.90, 0.45, 0.05}, {0.15, 0.60, 0.20}, {0.80, 0.10, 0.15},
                                {0.55, 0.30, 0.75}, {0.45, 0.30, 0.20}, {0.90, 0.35, 0.70}, {0.45, 0.45, 0.45},
                                {0.70, 0.70, 0.10}, {0.10, 0.70, 0.75}};
  return WriteSurface(path, svg, w, h, [&](cairo_t* cr, double, double) {
    const double pw = w - left - right, ph = h - top - bottom;
    const auto X = [&](double x) { return left + pw * (x - xl) / (xh - xl); };
    const auto Y = [&](double y) { return top + ph * (1 - (y - yl) / (yh - yl)); };
    cairo_set_source_rgb(cr, 0, 0, 0);
    Text(cr, left, 26, plot.title, 15, true);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, left, top, pw, ph);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 0.4);
    for (std::size_t k = 0; k < axes.y.values.size(); ++k) {
      const double y = Y(axes.y.values[k]);
      cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
      cairo_move_to(cr, left, y);
      cairo_line_to(cr, left + pw, y);
      cairo_stroke(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      Text(cr, left - 6, y + 4, axes.yLabels[k], 11, false, 1.0);
    }
    for (std::size_t k = 0; k < axes.x.values.size(); ++k) {
      const double x = X(axes.x.values[k]);
      cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
      cairo_move_to(cr, x, top);
      cairo_line_to(cr, x, top + ph);
      cairo_stroke(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      Text(cr, x, top + ph + 16, axes.xLabels[k], 11, false, 0.5);
    }
    Text(cr, left + pw / 2, h - 14, plot.xLabel, 12, false, 0.5);
    cairo_save(cr);
    cairo_translate(cr, 18, top + ph / 2);
    cairo_rotate(cr, -M_PI / 2);
    Text(cr, 0, 0, plot.yLabel, 12, false, 0.5);
    cairo_restore(cr);
    for (std::size_t k = 0; k < plot.curves.size(); ++k) {
      const Curve& c = plot.curves[k];
      Rgb col = palette[k % std::size(palette)];
      if (!c.key.empty()) {
        const color::Rgb8 f = color::FigureColour(c.key);
        col = {f.r / 255.0, f.g / 255.0, f.b / 255.0};
      }
      cairo_set_source_rgb(cr, col.r, col.g, col.b);
      cairo_set_line_width(cr, 1.8);
      if (c.key.empty() && k >= std::size(palette)) {
        const double dash[] = {5, 3};
        cairo_set_dash(cr, dash, 2, 0);
      }
      for (std::size_t i = 0; i < c.x.size(); ++i) {
        if (i == 0) {
          cairo_move_to(cr, X(c.x[i]), Y(c.y[i]));
        } else {
          cairo_line_to(cr, X(c.x[i]), Y(c.y[i]));
        }
      }
      if (c.x.size() == 1) {
        cairo_arc(cr, X(c.x[0]), Y(c.y[0]), 2.5, 0, 2 * M_PI);
        cairo_fill(cr);
      } else {
        cairo_stroke(cr);
      }
      cairo_set_dash(cr, nullptr, 0, 0);
      const double ly = top + 10 + 20 * static_cast<double>(k);
      cairo_move_to(cr, left + pw + 14, ly);
      cairo_line_to(cr, left + pw + 40, ly);
      cairo_stroke(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      Text(cr, left + pw + 46, ly + 4, c.label, 11);
    }
  });
}

}  // namespace render
