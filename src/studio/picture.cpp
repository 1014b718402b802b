#include "studio/picture.h"

#include <cmath>

namespace studio {

std::vector<Outline> FacingOutlines(const stone::StoneData& stone, const light::ViewFrame& view) {
  std::vector<Outline> out;
  for (int f = 1; f <= stone.FacetCount; ++f) {
    if (!Faces(view, stone.FacetNormal[f])) continue;
    Outline o{f, ProjectedOutline(stone, f, view)};
    if (o.points.size() >= 2) out.push_back(std::move(o));
  }
  return out;
}

std::vector<Outline> FacingOutlines(const light::Stone& stone, const light::ViewFrame& view) {
  std::vector<Outline> out;
  for (std::size_t f = 0; f < stone.facets.size(); ++f) {
    if (!Faces(view, stone.facets[f].plane.normal)) continue;
    Outline o{static_cast<int>(f) + 1, {}};
    for (int c : stone.CornersOf(stone.facets[f])) {
      o.points.push_back(PicturePoint(view, stone.vertices[static_cast<std::size_t>(c)]));
    }
    if (o.points.size() >= 2) out.push_back(std::move(o));
  }
  return out;
}

double PolygonArea(const std::vector<Vec2>& p) {
  double twice = 0.0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Vec2& a = p[i];
    const Vec2& b = p[(i + 1) % p.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return std::fabs(twice) / 2.0;
}

}  // namespace studio
