#pragma once

// The studio's view of a stone, in double precision: a pose (tilt, turn,
// zoom), its view (the light model's frame, the one view every picture
// outside the viewer is projected by), where a point shows in the picture and
// which facet lies under a point of the picture.
//
// The picture plane's axes: x to the right, y up, in stone units; the window
// scales them to pixels. The view's screen mirrors, as the viewer's does; the
// picture is that screen turned back, so the crown looks as it really does.

#include <vector>

#include "light/model.h"
#include "light/solid.h"
#include "stone/stone.h"

namespace studio {

struct Vec2 {
  double x = 0.0;
  double y = 0.0;
};

// Where the viewer stands. tilt: degrees from the crown axis (0 face up, 90
// side on, 180 pavilion on; negative tilts lean the other way); turn: in
// index positions of the stone's gear; zoom: 1 fits the whole stone.
struct Pose {
  double tilt = 0.0;
  double turn = 0.0;
  double zoom = 1.0;
  bool operator==(const Pose&) const = default;
};

inline constexpr double kMinZoom = 0.25;
inline constexpr double kMaxZoom = 16.0;

// The pose brought into range: tilt clamped to -180 .. 180, turn reduced to
// 0 .. gear, zoom clamped to kMinZoom .. kMaxZoom.
Pose Normalized(Pose pose, int gear);

// The same pose as the viewer's own kind of view: a tilt 0 .. 180 and an
// index 0 .. gear (a negative tilt is the opposite index).
struct ViewerView {
  double angle = 0.0;
  double index = 0.0;
};
ViewerView AsViewerView(const Pose& pose, int gear);

// The view of a pose (not brought into range: give a Normalized one).
light::ViewFrame ViewOf(const Pose& pose, int gear);

// A point of the view's screen as the picture shows it, and a point of the
// stone projected into the picture.
inline Vec2 Unmirrored(const geometry::Vec2d& screen) { return {-screen.x, screen.y}; }
inline Vec2 PicturePoint(const light::ViewFrame& view, const geometry::Vec3d& p) {
  return Unmirrored(light::Project(view, p));
}
inline Vec2 PicturePoint(const light::ViewFrame& view, const core::Vec3& p) {
  return PicturePoint(view, geometry::Vec3d{p.x, p.y, p.z});
}
// n . V > 0, with an edge-on facet counted as hidden.
bool Faces(const light::ViewFrame& view, const geometry::Vec3d& normal);
inline bool Faces(const light::ViewFrame& view, const core::Vec3& normal) {
  return Faces(view, geometry::Vec3d{normal.x, normal.y, normal.z});
}

// The largest distance of a vertex from the stone's origin: the picture's
// radius at every pose, so turning never leaves the frame.
double StoneRadius(const stone::StoneData& stone);

// Corners of a facet's outline (its closing repeat left out), projected.
std::vector<Vec2> ProjectedOutline(const stone::StoneData& stone, int facet, const light::ViewFrame& view);

// The facing facet whose projected outline holds the point, or 0. The stone is
// convex, so facing facets never overlap in the picture.
int FacetAt(const stone::StoneData& stone, const light::ViewFrame& view, Vec2 point);
// The same over the light model's solid, for a design beyond the stone tables.
int FacetAt(const light::Stone& stone, const light::ViewFrame& view, Vec2 point);

// A facet's angle from the girdle plane in degrees (0 table, 90 girdle,
// negative on the pavilion) and the index position its normal points to.
double FacetAngle(const core::Vec3& normal);
double FacetIndex(const core::Vec3& normal, int gear);

}  // namespace studio
