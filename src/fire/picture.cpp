#include "fire/picture.h"

#include <algorithm>

namespace fire {

Face FaceFrame(const light::Stone& stone, const light::ViewFrame& view, const PictureOptions& options) {
  double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
  for (const geometry::Vec3d& v : stone.vertices) {
    const geometry::Vec2d p = light::Project(view, v);
    lo[0] = std::min(lo[0], p.x);
    lo[1] = std::min(lo[1], p.y);
    hi[0] = std::max(hi[0], p.x);
    hi[1] = std::max(hi[1], p.y);
  }
  if (options.steady && !stone.vertices.empty()) {
    geometry::Vec3d centre;
    for (const geometry::Vec3d& v : stone.vertices) centre += v;
    centre = centre / static_cast<double>(stone.vertices.size());
    double radius = 0.0;
    for (const geometry::Vec3d& v : stone.vertices) radius = std::max(radius, geometry::Length(v - centre));
    const geometry::Vec2d c = light::Project(view, centre);
    lo[0] = c.x - radius, lo[1] = c.y - radius, hi[0] = c.x + radius, hi[1] = c.y + radius;
  }
  if (stone.vertices.empty()) lo[0] = lo[1] = -1.0, hi[0] = hi[1] = 1.0;
  Face face{{}, paint::FitBox(lo[0], lo[1], hi[0], hi[1], options.width)};
  const paint::Fit& fit = face.fit;
  paint::Picture& picture = face.picture;
  picture.width = fit.width;
  picture.height = fit.height;
  if (options.outline) {
    const geometry::Vec3d V = view.toViewer;
    for (const light::Facet& f : stone.facets) {
      if (!(geometry::Dot(f.plane.normal, V) > 0.0)) continue;
      const auto corners = stone.CornersOf(f);
      for (std::size_t i = 0; i < corners.size(); ++i) {
        const geometry::Vec2d a = light::Project(view, stone.vertices[corners[i]]);
        const geometry::Vec2d b = light::Project(view, stone.vertices[corners[(i + 1) % corners.size()]]);
        picture.lines.push_back({fit(a.x, a.y), fit(b.x, b.y), {0.35, 0.35, 0.35}, 0.6});
      }
    }
  }
  return face;
}

paint::Picture ColourPicture(const SpectralPicture& spectral, const light::Stone& stone, const light::ViewFrame& view,
                             const PictureOptions& options) {
  Face face = FaceFrame(stone, view, options);
  paint::Picture& picture = face.picture;
  picture.regions.reserve(spectral.regions.size());
  for (const ColourRegion& r : spectral.regions) {
    const color::Rgb rgb = ShownColour(r, options.exposure);
    paint::Region region;
    region.colour = {rgb.r, rgb.g, rgb.b};
    for (const geometry::Vec2d& p : r.outline) region.outline.push_back(face.fit(p.x, p.y));
    picture.regions.push_back(std::move(region));
  }
  return std::move(picture);
}

}  // namespace fire
