#include "render/light_draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>

#include "color/plot.h"
#include "geometry/polygon.h"
#include "light/shade.h"
#include "paint/canvas.h"

namespace render {

namespace {

struct Rgb {
  double r, g, b;
};

using Draw = std::function<void(paint::Canvas&)>;

bool WriteSurface(const std::string& path, bool svg, double w, double h, const Draw& draw) {
  paint::Canvas canvas = svg ? paint::Canvas::Svg(path, w, h)
                             : paint::Canvas::Image(static_cast<int>(w), static_cast<int>(h), false);
  if (!canvas.Fault().empty()) return false;
  canvas.Colour(1, 1, 1);
  canvas.Paint();
  draw(canvas);
  bool ok = canvas.Fault().empty();
  if (!svg) ok = ok && canvas.WritePng(path).empty();
  return canvas.Finish().empty() && ok;
}

// Sets the face and size, then the text.
void Text(paint::Canvas& c, double x, double y, const std::string& text, double size, bool bold = false,
          double align = 0.0) {
  c.Font(size, bold);
  c.Text(x, y, text, align);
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
  return WriteSurface(path, svg, w, h, [&](paint::Canvas& canvas) {
    const paint::Placing at = paint::PlaceInSquare(p.facets, 0, titleRows, side);
    const double s = at.scale, ox = at.ox, oy = at.oy;
    canvas.Colour(0, 0, 0);
    Text(canvas, 10, 22, p.title, 15, true);
    // The stone on a slate card: a stone returning most of the light is
    // nearly white, and would vanish into a white page.
    canvas.Colour(0.30, 0.33, 0.38);
    canvas.Rectangle(0, titleRows, side, side);
    canvas.Fill();
    // Each patch is also stroked in its own colour, a hair wide, so that
    // neighbours close the seams antialiasing would leave between them.
    canvas.RoundJoins();
    canvas.LineWidth(0.6);
    for (const models::Region& region : p.picture.regions) {
      const models::Colour& c = region.colour;
      canvas.Colour(c.r, c.g, c.b);
      canvas.Outline(region.outline, s, ox, oy);
      canvas.FillKeep();
      canvas.Stroke();
    }
    canvas.Colour(0.1, 0.1, 0.35, 0.55);
    canvas.LineWidth(0.8);
    for (const auto& f : p.facets) {
      canvas.Outline(f, s, ox, oy);
      canvas.Stroke();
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
        canvas.Colour(c.r, c.g, c.b);
        canvas.Rectangle(x, y0, 16, 16);
        canvas.Fill();
        canvas.Colour(0, 0, 0);
        Text(canvas, x + 20, y0 + 13, labels[k], 11);
      }
      Text(canvas, 10, y0 + 40, "where the light the viewer sees comes from, by its angle from the line of sight", 11);
    } else {
      for (int k = 0; k <= 10; ++k) {
        const double e = light::EncodeDisplay(k / 10.0);
        canvas.Colour(e, e, e);
        canvas.Rectangle(10 + k * 24, y0, 24, 14);
        canvas.Fill();
      }
      canvas.Colour(0, 0, 0);
      canvas.Rectangle(10, y0, 264, 14);
      canvas.LineWidth(0.5);
      canvas.Stroke();
      Text(canvas, 282, y0 + 12, "0 to 1: returned share of the light that entered", 11);
    }
  });
}

paint::Picture FacePicture(const models::Picture& picture, const light::Stone& stone, const light::ViewFrame& view,
                           const fire::PictureOptions& options) {
  fire::Face face = fire::FaceFrame(stone, view, options);
  std::vector<paint::Region>& regions = face.picture.regions;
  regions.reserve(picture.regions.size());
  for (const models::Region& r : picture.regions) {
    paint::Region& region = regions.emplace_back();
    region.colour = {r.colour.r, r.colour.g, r.colour.b};
    region.outline.reserve(r.outline.size());
    for (const geometry::Vec2d& p : r.outline) region.outline.push_back(face.fit(p.x, p.y));
  }
  return std::move(face.picture);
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
  return WriteSurface(path, svg, w, h, [&](paint::Canvas& canvas) {
    const double pw = w - left - right, ph = h - top - bottom;
    const auto X = [&](double x) { return left + pw * (x - xl) / (xh - xl); };
    const auto Y = [&](double y) { return top + ph * (1 - (y - yl) / (yh - yl)); };
    canvas.Colour(0, 0, 0);
    Text(canvas, left, 26, plot.title, 15, true);
    canvas.LineWidth(1);
    canvas.Rectangle(left, top, pw, ph);
    canvas.Stroke();
    canvas.LineWidth(0.4);
    for (std::size_t k = 0; k < axes.y.values.size(); ++k) {
      const double y = Y(axes.y.values[k]);
      canvas.Colour(0.85, 0.85, 0.85);
      canvas.MoveTo(left, y);
      canvas.LineTo(left + pw, y);
      canvas.Stroke();
      canvas.Colour(0, 0, 0);
      Text(canvas, left - 6, y + 4, axes.yLabels[k], 11, false, 1.0);
    }
    for (std::size_t k = 0; k < axes.x.values.size(); ++k) {
      const double x = X(axes.x.values[k]);
      canvas.Colour(0.85, 0.85, 0.85);
      canvas.MoveTo(x, top);
      canvas.LineTo(x, top + ph);
      canvas.Stroke();
      canvas.Colour(0, 0, 0);
      Text(canvas, x, top + ph + 16, axes.xLabels[k], 11, false, 0.5);
    }
    Text(canvas, left + pw / 2, h - 14, plot.xLabel, 12, false, 0.5);
    canvas.TextUp(18, top + ph / 2, plot.yLabel);
    for (std::size_t k = 0; k < plot.curves.size(); ++k) {
      const Curve& c = plot.curves[k];
      Rgb col = palette[k % std::size(palette)];
      if (!c.key.empty()) {
        const color::Rgb8 f = color::FigureColour(c.key);
        col = {f.r / 255.0, f.g / 255.0, f.b / 255.0};
      }
      canvas.Colour(col.r, col.g, col.b);
      canvas.LineWidth(1.8);
      if (c.key.empty() && k >= std::size(palette)) {
        const double dash[] = {5, 3};
        canvas.Dash(dash);
      }
      for (std::size_t i = 0; i < c.x.size(); ++i) {
        if (i == 0) {
          canvas.MoveTo(X(c.x[i]), Y(c.y[i]));
        } else {
          canvas.LineTo(X(c.x[i]), Y(c.y[i]));
        }
      }
      if (c.x.size() == 1) {
        canvas.Arc(X(c.x[0]), Y(c.y[0]), 2.5, 0, 2 * M_PI);
        canvas.Fill();
      } else {
        canvas.Stroke();
      }
      canvas.Dash({});
      const double ly = top + 10 + 20 * static_cast<double>(k);
      canvas.MoveTo(left + pw + 14, ly);
      canvas.LineTo(left + pw + 40, ly);
      canvas.Stroke();
      canvas.Colour(0, 0, 0);
      Text(canvas, left + pw + 46, ly + 4, c.label, 11);
    }
  });
}

}  // namespace render
