#include "studio/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace studio {

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
constexpr double kEdgeOn = 1e-9;

double Gear(int gear) { return gear > 0 ? static_cast<double>(gear) : 1.0; }

}  // namespace

Pose Normalized(Pose pose, int gear) {
  const double g = Gear(gear);
  if (!std::isfinite(pose.tilt)) pose.tilt = 0.0;
  if (!std::isfinite(pose.turn)) pose.turn = 0.0;
  if (!std::isfinite(pose.zoom)) pose.zoom = 1.0;
  pose.tilt = std::clamp(pose.tilt, -180.0, 180.0);
  pose.turn = std::fmod(pose.turn, g);
  if (pose.turn < 0.0) pose.turn += g;
  if (pose.turn >= g) pose.turn = 0.0;  // -tiny + g rounds to g
  pose.zoom = std::clamp(pose.zoom, kMinZoom, kMaxZoom);
  return pose;
}

ViewerView AsViewerView(const Pose& pose, int gear) {
  const Pose p = Normalized(pose, gear);
  if (p.tilt >= 0.0) return {p.tilt, p.turn};
  return {-p.tilt, std::fmod(p.turn + Gear(gear) / 2.0, Gear(gear))};
}

light::ViewFrame ViewOf(const Pose& pose, int gear) {
  return light::ViewFromTurn(pose.tilt, pose.turn, gear);
}

bool Faces(const light::ViewFrame& view, const geometry::Vec3d& n) { return geometry::Dot(n, view.toViewer) > kEdgeOn; }

double StoneRadius(const stone::StoneData& stone) {
  double r = 0.0;
  for (int v = 1; v <= stone.VertexCount; ++v) {
    const core::Vec3& p = stone.Vertex[v];
    r = std::max(r, std::sqrt(double{p.x} * p.x + double{p.y} * p.y + double{p.z} * p.z));
  }
  return r > 0.0 ? r : 1.0;
}

std::vector<Vec2> ProjectedOutline(const stone::StoneData& stone, int facet, const light::ViewFrame& view) {
  std::vector<Vec2> points;
  if (facet < 1 || facet > stone.FacetCount) return points;
  const int first = stone.FacetEnd[facet - 1] + 1;
  const int last = stone.FacetEnd[facet];
  for (int k = first; k < last; ++k) {
    const int v = stone.FacetVertexIndex[k];
    if (v < 1 || v > stone.VertexCount) continue;
    points.push_back(PicturePoint(view, stone.Vertex[v]));
  }
  return points;
}

namespace {

// Inside a convex polygon: on the same side of every edge (the projection
// mirrors, as the viewer's does, so the turning sense is not assumed).
bool Inside(const std::vector<Vec2>& poly, Vec2 point) {
  if (poly.size() < 3) return false;
  bool left = false, right = false;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const Vec2 a = poly[i];
    const Vec2 b = poly[(i + 1) % poly.size()];
    const double cross = (b.x - a.x) * (point.y - a.y) - (b.y - a.y) * (point.x - a.x);
    left = left || cross > 0.0;
    right = right || cross < 0.0;
  }
  return !(left && right);
}

}  // namespace

int FacetAt(const stone::StoneData& stone, const light::ViewFrame& view, Vec2 point) {
  for (int f = 1; f <= stone.FacetCount; ++f) {
    if (Faces(view, stone.FacetNormal[f]) && Inside(ProjectedOutline(stone, f, view), point)) return f;
  }
  return 0;
}

int FacetAt(const light::Stone& stone, const light::ViewFrame& view, Vec2 point) {
  for (std::size_t f = 0; f < stone.facets.size(); ++f) {
    if (!Faces(view, stone.facets[f].plane.normal)) continue;
    std::vector<Vec2> poly;
    for (int c : stone.CornersOf(stone.facets[f])) poly.push_back(PicturePoint(view, stone.vertices[static_cast<std::size_t>(c)]));
    if (Inside(poly, point)) return static_cast<int>(f) + 1;
  }
  return 0;
}

double FacetAngle(const core::Vec3& n) {
  const double z = std::clamp(static_cast<double>(n.z), -1.0, 1.0);
  const double fromAxis = std::acos(std::fabs(z)) / kRadiansPerDegree;
  return z < 0.0 ? -fromAxis : fromAxis;
}

double FacetIndex(const core::Vec3& n, int gear) {
  if (std::fabs(double{n.x}) < 1e-7 && std::fabs(double{n.y}) < 1e-7) return 0.0;
  double deg = std::atan2(double{n.y}, double{n.x}) / kRadiansPerDegree;
  if (deg < 0.0) deg += 360.0;
  const double index = deg / (360.0 / Gear(gear));
  return index >= Gear(gear) ? 0.0 : index;
}

}  // namespace studio
