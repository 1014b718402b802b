// The angle map as a picture: the figure in colour, contour lines at ten
// even steps between its least and its most, the best cell marked.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "color/plot.h"
#include "core/files.h"
#include "core/text.h"
#include "design/optimise.h"
#include "paint/canvas.h"

namespace design {

namespace {

struct Rgb {
  double r, g, b;
};

// A dark-to-light ramp that stays readable in grey.
Rgb Ramp(double t) {
  static const Rgb stops[] = {{0.20, 0.05, 0.35}, {0.15, 0.35, 0.60}, {0.15, 0.60, 0.50}, {0.55, 0.80, 0.25},
                              {0.99, 0.90, 0.15}};
  t = std::clamp(t, 0.0, 1.0) * 4.0;
  int k = std::min(3, static_cast<int>(t));
  double f = t - k;
  const Rgb &a = stops[k], &b = stops[k + 1];
  return {a.r + f * (b.r - a.r), a.g + f * (b.g - a.g), a.b + f * (b.b - a.b)};
}

std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

}  // namespace

bool WriteAngleMapPng(const AngleMap& map, const std::string& path, const std::string& title,
                      const std::string& xLabel, const std::string& yLabel, std::string& fault) {
  const int n = map.steps, cell = std::max(4, 480 / n);
  // Room on the right for the colour scale, on top for a title of two lines.
  const int left = 70, top = 62, right = 110, bottom = 60;
  const int plot = cell * n, width = left + plot + right, height = top + plot + bottom;
  double least = std::numeric_limits<double>::infinity(), most = -least;
  int bestX = -1, bestY = -1;
  for (int iy = 0; iy < n; ++iy) {
    for (int ix = 0; ix < n; ++ix) {
      double v = map.At(ix, iy);
      if (!std::isfinite(v)) continue;
      least = std::min(least, v);
      if (v > most) {
        most = v;
        bestX = ix;
        bestY = iy;
      }
    }
  }
  const double span = most > least ? most - least : 1.0;
  paint::Canvas canvas = paint::Canvas::Image(width, height, false);
  canvas.Colour(1, 1, 1);
  canvas.Paint();
  // Cell (ix, iy) is centred at (px(ix), py(iy)); y grows upwards.
  auto px = [&](double ix) { return left + (ix + 0.5) * cell; };
  auto py = [&](double iy) { return top + plot - (iy + 0.5) * cell; };
  for (int iy = 0; iy < n; ++iy) {
    for (int ix = 0; ix < n; ++ix) {
      double v = map.At(ix, iy);
      if (std::isfinite(v)) {
        Rgb c = Ramp((v - least) / span);
        canvas.Colour(c.r, c.g, c.b);
      } else {
        canvas.Colour(0.75, 0.75, 0.75);  // the cut is not valid here
      }
      canvas.Rectangle(left + ix * cell, top + plot - (iy + 1) * cell, cell, cell);
      canvas.Fill();
    }
  }
  // Contours by marching squares between cell centres.
  canvas.LineWidth(1.0);
  canvas.Colour(0, 0, 0, 0.7);
  for (int level = 1; level < 10; ++level) {
    const double c = least + span * level / 10.0;
    for (int iy = 0; iy + 1 < n; ++iy) {
      for (int ix = 0; ix + 1 < n; ++ix) {
        const double v[4] = {map.At(ix, iy), map.At(ix + 1, iy), map.At(ix + 1, iy + 1), map.At(ix, iy + 1)};
        const double cx[4] = {0, 1, 1, 0}, cy[4] = {0, 0, 1, 1};
        if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]) || !std::isfinite(v[3])) continue;
        double hx[4], hy[4];
        int hits = 0;
        for (int e = 0; e < 4; ++e) {
          const int a = e, b = (e + 1) % 4;
          if ((v[a] < c) != (v[b] < c)) {
            double f = (c - v[a]) / (v[b] - v[a]);
            hx[hits] = ix + cx[a] + f * (cx[b] - cx[a]);
            hy[hits] = iy + cy[a] + f * (cy[b] - cy[a]);
            ++hits;
          }
        }
        for (int h = 0; h + 1 < hits; h += 2) {
          canvas.MoveTo(px(hx[h]), py(hy[h]));
          canvas.LineTo(px(hx[h + 1]), py(hy[h + 1]));
        }
      }
    }
    canvas.Stroke();
  }
  if (bestX >= 0) {
    canvas.Colour(1, 1, 1);
    canvas.LineWidth(2.0);
    const double bx = px(bestX), by = py(bestY), r = std::max(4, cell / 2 + 2);
    canvas.MoveTo(bx - r, by);
    canvas.LineTo(bx + r, by);
    canvas.MoveTo(bx, by - r);
    canvas.LineTo(bx, by + r);
    canvas.Stroke();
  }
  // Frame, ticks at the ends and the middle, labels.
  canvas.Colour(0, 0, 0);
  canvas.LineWidth(1.0);
  canvas.Rectangle(left + 0.5, top + 0.5, plot, plot);
  canvas.Stroke();
  canvas.Font(12);
  for (int k = 0; k < 3; ++k) {
    const int i = k * (n - 1) / 2;
    std::string xt = Fixed(map.XAt(i), 1), yt = Fixed(map.YAt(i), 1);
    canvas.MoveTo(px(i) - 12, top + plot + 16);
    canvas.TextHere(xt);
    canvas.MoveTo(left - 40, py(i) + 4);
    canvas.TextHere(yt);
  }
  canvas.MoveTo(left, top + plot + 36);
  canvas.TextHere(xLabel);
  std::string range = "figure " + Fixed(least, 4) + " to " + Fixed(most, 4) + "; contours every tenth; + best";
  canvas.MoveTo(left, top + plot + 52);
  canvas.TextHere(range);
  canvas.Save();
  canvas.MoveTo(16, top + plot);
  canvas.Rotate(-M_PI / 2);
  canvas.TextHere(yLabel);
  canvas.Restore();
  // The colour scale: the ramp from the least to the most, ticked at round
  // steps, with the contour levels marked on it.
  const double sx = left + plot + 22, sw = 18;
  for (int k = 0; k < plot; ++k) {
    const Rgb c = Ramp((k + 0.5) / plot);
    canvas.Colour(c.r, c.g, c.b);
    canvas.Rectangle(sx, top + plot - k - 1, sw, 1);
    canvas.Fill();
  }
  canvas.Colour(0, 0, 0);
  canvas.Rectangle(sx + 0.5, top + 0.5, sw, plot);
  canvas.Stroke();
  if (most > least) {
    const color::Ticks ticks = color::TicksInside(least, most, 6);
    canvas.FontSize(11);
    for (double v : ticks.values) {
      const double y = top + plot - (v - least) / span * plot;
      canvas.MoveTo(sx + sw, y);
      canvas.LineTo(sx + sw + 4, y);
      canvas.Stroke();
      canvas.MoveTo(sx + sw + 7, y + 4);
      canvas.TextHere(color::TickLabel(v, ticks.step));
    }
  }
  // The title in bold at a readable size, broken at a space onto a second
  // line when it is too wide; only what still does not fit shrinks. It is
  // broken as it is shown, mended where it is not UTF-8.
  const std::string shown = core::ValidUtf8(title);
  canvas.Font(16, true);
  const double room = width - 16;
  auto wide = [&](const std::string& s) { return canvas.Advance(s); };
  std::string first = shown, second;
  if (wide(shown) > room) {
    for (std::size_t at = shown.rfind(' '); at != std::string::npos && at > 0; at = shown.rfind(' ', at - 1)) {
      if (wide(shown.substr(0, at)) <= room) {
        first = shown.substr(0, at);
        second = shown.substr(at + 1);
        break;
      }
    }
  }
  for (const auto& [line, y] : {std::pair{first, 24.0}, std::pair{second, 44.0}}) {
    double size = 16;
    for (; size > 8 && wide(line) > room; size -= 0.5) canvas.FontSize(size - 0.5);
    canvas.MoveTo(8, y);
    canvas.TextHere(line);
    canvas.FontSize(16);
  }
  // Beside and renamed: a full disk or an interruption leaves an older map whole.
  const bool written = core::WriteBesideThenRenameExplained(
      path, [&](const std::string& to) { return canvas.WritePng(to); }, fault);
  return written;
}

}  // namespace design
