// Light-model figures of designs.

#include "design/light_objective.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace design {

light::Stone TracedStone(const BuildResult& built, const std::string& name) {
  if (built.stone) return light::FromTables(*built.stone, name);
  std::vector<geometry::Vec3d> vertices;
  for (const Point3& v : built.vertices) vertices.push_back({v.x * built.scale, v.y * built.scale, v.z * built.scale});
  light::Stone stone = light::MakeStone(std::move(vertices), built.outlines, built.gear);
  stone.name = name;
  return stone;
}

light::Stone LightStone(const BuildResult& built, int gear, const std::string& name) {
  std::vector<geometry::Vec3d> vertices;
  std::vector<std::vector<int>> outlines;
  double size = 0;
  for (const FacetShape& f : built.shapes) {
    for (const Point3& c : f.corners) size = std::max(size, std::hypot(c.x, c.y, c.z));
  }
  // Corners of neighbouring facets lie within rounding of each other.
  const double same = 1e-9 * size;
  for (const FacetShape& f : built.shapes) {
    std::vector<int> outline;
    for (const Point3& c : f.corners) {
      int found = -1;
      for (std::size_t v = 0; v < vertices.size() && found < 0; ++v) {
        const geometry::Vec3d& p = vertices[v];
        if (std::fabs(p.x - c.x) <= same && std::fabs(p.y - c.y) <= same && std::fabs(p.z - c.z) <= same) {
          found = static_cast<int>(v);
        }
      }
      if (found < 0) {
        vertices.push_back({c.x, c.y, c.z});
        found = static_cast<int>(vertices.size()) - 1;
      }
      outline.push_back(found);
    }
    outlines.push_back(std::move(outline));
  }
  light::Stone stone = light::MakeStone(std::move(vertices), outlines, gear);
  stone.name = name;
  return stone;
}

double light::Figures::*FigureNamed(const std::string& name) {
  for (const NamedFigure& f : kNamedFigures) {
    if (f.objective && name == f.name) return f.member;
  }
  return nullptr;
}

std::vector<std::string> FigureNames() {
  std::vector<std::string> names;
  for (const NamedFigure& f : kNamedFigures) {
    if (f.objective) names.emplace_back(f.name);
  }
  return names;
}

bool ReadTiltSeries(const std::string& text, std::vector<double>& tilts, std::string& fault) {
  double a1 = 0, a2 = 0, step = 0;
  char colon1 = 0, colon2 = 0;
  std::istringstream spec(text);
  if (!(spec >> a1 >> colon1 >> a2 >> colon2 >> step) || colon1 != ':' || colon2 != ':') return false;
  if (!(spec >> std::ws).eof()) return false;  // "0:30:10junk" is not a series
  tilts = light::TiltSeries(a1, a2, step, fault);
  return true;
}

double TiltAveraged(const BuildResult& built, int gear, const LightFigure& figure) {
  const light::Stone stone = LightStone(built, gear, "");
  light::Options one = figure.options;
  one.threads = 1;
  // As a tilt curve: each direction the design's symmetry repeats is traced once.
  return light::TraceTiltCurve(stone, figure.plan, one).mean.*figure.member;
}

Objective LightObjective(const LightFigure& figure) {
  return [figure](const Design& d, const BuildResult& built) {
    return TiltAveraged(built, std::abs(d.teeth), figure);
  };
}

}  // namespace design
