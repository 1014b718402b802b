#include "studio/export.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <system_error>

#include "core/files.h"
#include "core/text.h"
#include "paint/canvas.h"
#include "studio/curve_axes.h"

namespace studio {

namespace {

namespace fs = std::filesystem;

constexpr Rgba kBackground{24, 24, 28, 255};
constexpr Rgba kOutline{235, 235, 235, 255};

void SetColour(paint::Canvas& canvas, Rgba c) { canvas.Colour(c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0); }

// The background and the patches; returns the scale, pixels per stone unit.
// Smooth: antialiased, with a hairline of each patch's own colour closing
// the seams antialiasing leaves between neighbours; else each pixel takes
// the colour of the patch over its centre (seamless, and many times faster).
double DrawFills(paint::Canvas& canvas, const Picture& picture, double zoom, int width, int height, bool smooth) {
  SetColour(canvas, kBackground);
  canvas.Paint();
  const double scale = PictureScale(picture, zoom, width, height);
  canvas.Smooth(smooth);
  canvas.LineWidth(0.6);
  for (const Fill& f : picture.fills) {
    canvas.Outline(f.points, scale, width / 2.0, height / 2.0);
    SetColour(canvas, f.colour);
    if (smooth) {
      canvas.FillKeep();
      canvas.Stroke();
    } else {
      canvas.Fill();
    }
  }
  canvas.Smooth(true);
  return scale;
}

void DrawPicture(paint::Canvas& canvas, const Picture& picture, double zoom, int size) {
  const double scale = DrawFills(canvas, picture, zoom, size, size, true);
  const double c = size / 2.0;
  canvas.LineWidth(std::max(1.0, size / 800.0));
  canvas.RoundJoins();
  SetColour(canvas, kOutline);
  for (const Outline& o : picture.outlines) {
    canvas.Outline(o.points, scale, c, c);
    canvas.Stroke();
  }
  double y = 18.0;
  canvas.Font(13.0);
  for (const LegendEntry& e : picture.legend) {
    canvas.Rectangle(10, y - 10, 12, 12);
    SetColour(canvas, e.colour);
    canvas.Fill();
    SetColour(canvas, kOutline);
    canvas.MoveTo(28, y);
    canvas.TextHere(e.text);
    y += 18.0;
  }
}

// The message for a file that was not written: "PATH is a folder, ...",
// "PATH: cannot be written (...)".
std::string NotWritten(const std::string& path, const std::string& fault) {
  return path + (fault.starts_with("is ") ? " " : ": ") + fault;
}

// Every export is drawn into a file of its own beside the target, created
// exclusively, and renamed over it only when whole. `draw` writes the file it
// is given and says what went wrong, or nothing.
bool WriteFile(const std::string& path, const std::function<std::string(const std::string& to)>& draw,
               std::string& error) {
  std::string fault;
  const bool written = core::WriteBesideThenRenameExplained(path, draw, fault);
  if (!written) error = NotWritten(path, fault);
  return written;
}

// A picture `width` by `height` drawn by `paint`, as PNG pixels or SVG
// vectors by the name's ending.
bool WriteDrawing(const std::string& path, bool svg, int width, int height,
                  const std::function<void(paint::Canvas&)>& paint, std::string& error) {
  if (svg) {
    return WriteFile(
        path,
        [&](const std::string& to) {
          paint::Canvas canvas = paint::Canvas::Svg(to, width, height);
          paint(canvas);
          return canvas.Finish();
        },
        error);
  }
  paint::Canvas canvas = paint::Canvas::Image(width, height, true);
  paint(canvas);
  return WriteFile(path, [&](const std::string& to) { return canvas.WritePng(to); }, error);
}

std::string Number(double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.9g", v);
  return buffer;
}

// A CSV field: quoted when it holds a separator, a quote or a line end.
std::string Field(const std::string& s) {
  if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// One band a unit, each with its own axis; the pinned design's curves dashed.
void DrawPlot(paint::Canvas& canvas, const std::string& title, const TiltCurves& curves, const TiltCurves* pinned,
              const std::function<bool(const std::string&)>& shown, double w, double h) {
  canvas.Colour(1, 1, 1);
  canvas.Paint();
  const CurvePlan plan = PlanCurves({&curves, pinned}, shown);
  const double left = 80, right = w - 190, top = 40, bottom = h - 50, gap = 16;
  const double t0 = plan.tilt.lo, t1 = plan.tilt.hi;
  auto X = [&](double t) { return left + (t - t0) / (t1 - t0) * (right - left); };
  canvas.Font(15);
  canvas.Colour(0, 0, 0);
  canvas.Text(left, 24, title);
  canvas.FontSize(11);
  const double bands = static_cast<double>(std::max<std::size_t>(1, plan.axes.size()));
  const double bandH = (bottom - top + gap) / bands - gap;
  double legendY = top + 14;
  for (std::size_t a = 0; a < plan.axes.size(); ++a) {
    const CurveAxis& axis = plan.axes[a];
    const double bt = top + static_cast<double>(a) * (bandH + gap), bb = bt + bandH;
    canvas.Colour(0, 0, 0);
    canvas.LineWidth(1);
    canvas.Rectangle(left, bt, right - left, bb - bt);
    canvas.Stroke();
    for (std::size_t i = 0; i < axis.ticks.values.size(); ++i) {
      const double y = AxisY(axis, axis.ticks.values[i], bt, bb);
      canvas.Colour(0.85, 0.85, 0.85);
      canvas.LineWidth(0.5);
      canvas.MoveTo(left, y);
      canvas.LineTo(right, y);
      canvas.Stroke();
      canvas.Colour(0, 0, 0);
      canvas.Text(left - 6, y + 4, axis.labels[i], 1.0);
    }
    canvas.TextUp(16, (bt + bb) / 2, axis.unit);
    for (const TiltCurves* c : {&curves, pinned}) {
      if (!c) continue;
      for (std::size_t k = 0; k < c->figures.size() && k < c->values.size(); ++k) {
        if (std::find(axis.keys.begin(), axis.keys.end(), c->figures[k].key) == axis.keys.end()) continue;
        const color::Rgb8 col = color::FigureColour(c->figures[k].key);
        canvas.Colour(col.r / 255.0, col.g / 255.0, col.b / 255.0);
        canvas.LineWidth(2);
        const double dash[] = {6, 4};
        canvas.Dash(std::span(dash, c == pinned ? 2 : 0));
        const auto& row = c->values[k];
        for (std::size_t i = 0; i < row.size() && i < c->tilts.size(); ++i) {
          const double x = X(c->tilts[i]), y = AxisY(axis, row[i], bt, bb);
          i == 0 ? canvas.MoveTo(x, y) : canvas.LineTo(x, y);
        }
        canvas.Stroke();
        canvas.MoveTo(right + 12, legendY - 4);
        canvas.LineTo(right + 34, legendY - 4);
        canvas.Stroke();
        canvas.Dash({});
        canvas.Colour(0, 0, 0);
        canvas.Text(right + 40, legendY, c->figures[k].label + (c == pinned ? " (pinned)" : ""));
        legendY += 18;
      }
    }
  }
  canvas.Colour(0, 0, 0);
  for (std::size_t i = 0; i < plan.tilt.values.size(); ++i) {
    canvas.Text(X(plan.tilt.values[i]), bottom + 16, plan.tiltLabels[i], 0.5);
  }
  canvas.Text((left + right) / 2, h - 14, "tilt (degrees)", 0.5);
}

}  // namespace

void ReleaseDrawingCaches() { paint::ReleaseDrawingCaches(); }

double PictureScale(const Picture& picture, double zoom, double width, double height) {
  return std::min(width, height) / 2.0 / (picture.radius * 1.05) * zoom;
}

void RasterFills(const Picture& picture, double zoom, int width, int height, std::vector<std::uint32_t>& pixels) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
  paint::Canvas canvas = paint::Canvas::OnPixels(pixels.data(), width, height);
  DrawFills(canvas, picture, zoom, width, height, false);
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string& error) {
  std::string fault;
  if (core::WriteBytesBesideThenRename(path, text, fault)) return true;
  error = NotWritten(path, fault);
  return false;
}

bool WritePicturePng(const std::string& path, const Picture& picture, double zoom, int size,
                     std::string& error) {
  return WriteDrawing(
      path, false, size, size, [&](paint::Canvas& canvas) { DrawPicture(canvas, picture, zoom, size); }, error);
}

bool WritePictureSvg(const std::string& path, const Picture& picture, double zoom, int size,
                     std::string& error) {
  return WriteDrawing(
      path, true, size, size, [&](paint::Canvas& canvas) { DrawPicture(canvas, picture, zoom, size); }, error);
}

bool WriteFiguresCsv(const std::string& path, const std::vector<NamedFigures>& table,
                     std::string& error) {
  std::string text = "figure";
  for (const NamedFigures& d : table) text += "," + Field(d.design);
  text += "\n";
  if (!table.empty()) {
    for (std::size_t i = 0; i < table[0].figures.size(); ++i) {
      const std::string& key = table[0].figures[i].key;
      text += Field(key);
      for (const NamedFigures& d : table) {
        auto it = std::find_if(d.figures.begin(), d.figures.end(),
                               [&](const Figure& f) { return f.key == key; });
        text += ",";
        if (it != d.figures.end()) text += Number(it->value);
      }
      text += "\n";
    }
  }
  return WriteTextFile(path, text, error);
}

bool WriteFiguresJson(const std::string& path, const std::vector<NamedFigures>& table,
                      std::string& error) {
  nlohmann::json designs = nlohmann::json::array();
  for (const NamedFigures& d : table) {
    nlohmann::json figures = nlohmann::json::object();
    for (const Figure& f : d.figures) figures[f.key] = f.value;
    designs.push_back({{"design", d.design}, {"figures", figures}});
  }
  return WriteTextFile(path, core::JsonText(nlohmann::json{{"designs", designs}}), error);
}

bool WriteCurvesCsv(const std::string& path, const TiltCurves& curves, std::string& error) {
  std::string text = "tilt";
  for (const Figure& f : curves.figures) text += "," + Field(f.key);
  text += "\n";
  for (std::size_t i = 0; i < curves.tilts.size(); ++i) {
    text += Number(curves.tilts[i]);
    for (const auto& row : curves.values) text += "," + (i < row.size() ? Number(row[i]) : "");
    text += "\n";
  }
  return WriteTextFile(path, text, error);
}

bool WriteCurvesJson(const std::string& path, const std::string& design, const TiltCurves& curves,
                     std::string& error) {
  nlohmann::json figures = nlohmann::json::object();
  for (std::size_t k = 0; k < curves.figures.size() && k < curves.values.size(); ++k) {
    figures[curves.figures[k].key] = curves.values[k];
  }
  nlohmann::json doc{{"design", design}, {"turn", curves.turn}, {"tilt", curves.tilts},
                     {"figures", figures}};
  return WriteTextFile(path, core::JsonText(doc), error);
}

bool WriteCurvesPlot(const std::string& path, const std::string& title, const TiltCurves& curves,
                     const TiltCurves* pinned, const std::function<bool(const std::string&)>& shown,
                     std::string& error) {
  constexpr int kW = 900, kH = 500;
  return WriteDrawing(
      path, fs::path(path).extension() == ".svg", kW, kH,
      [&](paint::Canvas& canvas) { DrawPlot(canvas, title, curves, pinned, shown, kW, kH); }, error);
}

}  // namespace studio
