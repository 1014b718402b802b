#pragma once

// What the centre of the studio shows for one pose, as vectors in the
// picture plane (stone units, y up): filled patches in painting order, then
// the outlines of the facing facets. The window and the exporters draw it.

#include <cstdint>
#include <string>
#include <vector>

#include "studio/design_file.h"
#include "studio/geometry.h"

namespace studio {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

struct Fill {
  std::vector<Vec2> points;
  Rgba colour;
};

struct Outline {
  int facet = 0;
  std::vector<Vec2> points;  // closed: the last corner joins the first
};

struct LegendEntry {
  Rgba colour;
  std::string text;
};

struct Picture {
  double radius = 1.0;  // half the side of the square the stone fits at zoom 1
  std::vector<Fill> fills;
  std::vector<Outline> outlines;
  std::vector<LegendEntry> legend;
};

// Outlines of the facets that face the viewer at this pose.
std::vector<Outline> FacingOutlines(const stone::StoneData& stone, const light::ViewFrame& view);
// The same from the light model's solid, for a design beyond the stone
// tables; facets numbered from 1 in its order.
std::vector<Outline> FacingOutlines(const light::Stone& stone, const light::ViewFrame& view);

// The area of a simple polygon (either turning sense).
double PolygonArea(const std::vector<Vec2>& points);

}  // namespace studio
