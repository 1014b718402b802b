#include "trace/illumination.h"

#include <cmath>

#include "trace/raytrace.h"
#include "trace/vector_ops.h"
#include "view/view.h"

namespace trace {

Vec3 LightDir;
float CriticalAngle = 0.0f;
std::int16_t EntryCount = 0;
std::array<EntryRecord, stone::MaxFacets + 1> EntryFacets{};

void SetupIllumination() {
  CriticalAngle = ArcSin(static_cast<float>(1.0 / RefractiveIndex));

  const float r = static_cast<float>(360.0 / stone::IndexGear * view::ViewIndex / kDegreesPerRadian);
  const double angle = view::ViewAngle;
  const float t = static_cast<float>(angle < 90.0 ? (180.0 - angle) / kDegreesPerRadian
                                                  : angle / kDegreesPerRadian);
  const double st = std::sin(double{t});
  LightDir.x = static_cast<float>(st * std::cos(double{r}));
  LightDir.y = static_cast<float>(st * std::sin(double{r}));
  LightDir.z = static_cast<float>(std::cos(double{t}));

  EntryCount = 0;
  for (int f = 1; f <= stone::FacetCount; ++f) {
    if (stone::FacetNormal[f].z > 0.0f) {
      ++EntryCount;
      EntryFacets[EntryCount].facet = static_cast<std::int16_t>(f);
    }
  }
}

void WeighEntryFacets() {
  const Rotation rot = DirectionAngles(LightDir);
  Polygon3 poly;
  for (int k = 1; k <= EntryCount; ++k) {
    const int f = EntryFacets[k].facet;
    const float d = Dot(LightDir, stone::FacetNormal[f]);
    float weight = 0.0f;
    if (d < 0.0f) {
      const int n = LoadFacetPolygon(f, poly.data(), kMaxPolygonCorners);
      weight = ProjectedArea(n, poly.data(), rot);
    }
    EntryFacets[k].weight = weight;
  }
}

Rotation DirectionAngles(const Vec3& dir) {
  Rotation rot;
  const float phi = static_cast<float>(ArcTan2(dir.x, dir.y) - kQuarterTurn);
  rot.c1 = static_cast<float>(std::cos(double{phi}));
  rot.s1 = static_cast<float>(std::sin(double{phi}));
  rot.c2 = dir.z;
  rot.s2 = static_cast<float>(-std::sin(double{ArcCos(dir.z)}));
  return rot;
}

namespace {

struct Flat {
  float x = 0.0f, y = 0.0f;
};

Flat Rotate(const Vec3& p, const Rotation& r) {
  const double x = p.x, y = p.y, z = p.z;
  Flat q;
  q.x = static_cast<float>(x * r.c1 + y * r.s1);
  const float y1 = static_cast<float>(-x * r.s1 + y * r.c1);
  q.y = static_cast<float>(double{y1} * r.c2 + z * r.s2);
  return q;
}

// The fan sum of ProjectedArea; with `anyArea` it stops at the first
// triangle that makes the sum positive, since later ones only add to it.
float FanArea(int n, const Vec3* poly, const Rotation& rot, bool anyArea) {
  if (n < 3) return 0.0f;
  const Flat first = Rotate(poly[1], rot);
  const Flat second = Rotate(poly[2], rot);
  float ex = static_cast<float>(double{second.x} - first.x);
  float ey = static_cast<float>(double{second.y} - first.y);
  float len = static_cast<float>(std::sqrt(double{ex} * ex + double{ey} * ey));
  float sum = 0.0f;
  for (int i = 3; i <= n; ++i) {
    const Flat q = Rotate(poly[i], rot);
    const float fx = static_cast<float>(double{q.x} - first.x);
    const float fy = static_cast<float>(double{q.y} - first.y);
    const float flen = static_cast<float>(std::sqrt(double{fx} * fx + double{fy} * fy));
    const float p = static_cast<float>(double{len} * flen);
    // A side of zero length makes a triangle of no area (and no angle).
    if (p != 0.0f) {
      const float cosine = static_cast<float>((double{ex} * fx + double{ey} * fy) / p);
      sum = static_cast<float>(sum + 0.5 * p * std::sin(double{ArcCos(cosine)}));
      if (anyArea && sum > 0.0f) return sum;
    }
    ex = fx;
    ey = fy;
    len = flen;
  }
  return sum;
}

}  // namespace

float ProjectedArea(int n, const Vec3* poly, const Rotation& rot) { return FanArea(n, poly, rot, false); }

bool HasProjectedArea(int n, const Vec3* poly, const Rotation& rot) {
  return FanArea(n, poly, rot, true) != 0.0f;
}

}  // namespace trace
