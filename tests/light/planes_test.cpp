// The nearest plane ahead, as chains' rays find their next facet: by hand
// on a box, and against the plain one-plane-at-a-time search on the
// catalogue's stones (whose facet counts are no multiple of the lanes).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "catalogue.h"
#include "light/planes.h"
#include "light/solid.h"

namespace {

using geometry::Vec3d;

std::vector<geometry::Plane> Planes(const light::Stone& s) {
  std::vector<geometry::Plane> planes;
  for (const light::Facet& f : s.facets) planes.push_back(f.plane);
  return planes;
}

int FacetFacing(const light::Stone& s, Vec3d normal) {
  for (std::size_t i = 0; i < s.facets.size(); ++i) {
    if (geometry::Dot(s.facets[i].plane.normal, normal) > 0.999) return static_cast<int>(i);
  }
  return -1;
}

TEST(PlaneTable, BoxExitsByHand) {
  const light::Stone box = light::Box({2.0, 1.0, 0.5});
  const light::PlaneTable table(Planes(box));
  const int px = FacetFacing(box, {1, 0, 0}), py = FacetFacing(box, {0, 1, 0}), nz = FacetFacing(box, {0, 0, -1});
  ASSERT_GE(px, 0);
  ASSERT_GE(py, 0);
  ASSERT_GE(nz, 0);
  struct Case {
    Vec3d p, d;
    int skip, want;
    double distance;  // -1: none ahead, `distance` left alone
  };
  const double s = 1.0 / std::sqrt(2.0), r2 = std::sqrt(2.0);
  const Case cases[] = {
      {{0, 0, 0}, {1, 0, 0}, -1, px, 2.0},                   // straight out
      {{0, 0, 0}, {0, 0, -1}, -1, nz, 0.5},                  // the nearest face, not the first numbered
      {{0, 0, 0}, {s, s, 0}, -1, py, r2},                    // y = 1 is met at 1.41, x = 2 at 2.83
      {{1, 0, 0}, {s, s, 0}, -1, std::min(px, py), r2},      // both at 1.41 (the edge x = 2, y = 1): the lower number
      {{0, 0, 0}, {1, 0, 0}, px, -1, -1.0},                  // the only face ahead skipped: none
      {{2, 0, 0}, {-s, s, 0}, px, py, r2},                   // leaving the +x face after a turn
      {{0, 0, 0}, {0, 0, 0}, -1, -1, -1.0},                  // no direction, nothing ahead
      {{0, 1.5, 0}, {0, 1, 0}, -1, py, -0.5},                // beyond a plane: met behind
  };
  for (const Case& c : cases) {
    double t = -1.0;
    EXPECT_EQ(table.Nearest(c.p, c.d, c.skip, t), c.want) << c.p.x << " " << c.d.x << "," << c.d.y << "," << c.d.z;
    EXPECT_DOUBLE_EQ(t, c.distance) << c.p.x << " " << c.d.x << "," << c.d.y << "," << c.d.z;
  }
}

// The smallest (offset - n . p) / (n . d) over planes facing along d, the
// first among equals: the definition, one plane at a time.
int Plain(const std::vector<geometry::Plane>& planes, Vec3d p, Vec3d d, int skip, double& distance) {
  int at = -1;
  double nearest = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < planes.size(); ++i) {
    const Vec3d n = planes[i].normal;
    const double nd = n.x * d.x + n.y * d.y + n.z * d.z;
    const double gap = planes[i].offset - (n.x * p.x + n.y * p.y + n.z * p.z);
    if (static_cast<int>(i) == skip || !(nd > 0.0)) continue;
    if (gap / nd < nearest) {
      nearest = gap / nd;
      at = static_cast<int>(i);
    }
  }
  distance = nearest;
  return at;
}

TEST(PlaneTable, AgreesWithPlainSearchOnCatalogueStones) {
  std::mt19937_64 random(20);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (const std::string& name : catalogue::Names()) {
    const light::Stone stone = catalogue::Load(name);
    const std::vector<geometry::Plane> planes = Planes(stone);
    const light::PlaneTable table(planes);
    int differ = 0, found = 0;
    for (int k = 0; k < 20000; ++k) {
      // A point inside (a blend of vertices) or on a facet's plane, and any direction.
      const std::size_t f = static_cast<std::size_t>(k) % stone.facets.size();
      Vec3d p;
      const light::Facet& facet = stone.facets[f];
      double w = 0.0;
      for (int v : stone.CornersOf(facet)) {
        const double u = 0.5 + 0.5 * unit(random);
        p = p + u * stone.vertices[static_cast<std::size_t>(v)];
        w += u;
      }
      p = (1.0 / w) * p;
      if (k % 2 == 1) p = 0.9 * p;
      const Vec3d d = geometry::Normalized({unit(random), unit(random), unit(random)});
      const int skip = k % 2 == 0 ? static_cast<int>(f) : -1;
      double t = -1.0, plainT = -1.0;
      const int got = table.Nearest(p, d, skip, t);
      differ += got != Plain(planes, p, d, skip, plainT) || (got >= 0 && t != plainT);
      found += got >= 0;
    }
    EXPECT_EQ(differ, 0) << name;
    EXPECT_GT(found, 15000) << name;
  }
}

}  // namespace
