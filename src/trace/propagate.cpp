#include "trace/propagate.h"

#include <cmath>

#include "shell/screen.h"
#include "stone/stone.h"
#include "trace/clip.h"
#include "trace/exit_paint.h"
#include "trace/facet_bounds.h"
#include "trace/illumination.h"
#include "trace/path.h"
#include "trace/raytrace.h"
#include "trace/stats.h"
#include "trace/vector_ops.h"

namespace trace {

namespace {

// Well above the rounding of a dot product of unit singles after ten
// reflections (about 1e-6), well below any incidence that carries light
// (89.9994 degrees).
constexpr double kGrazing = 1e-5;

std::int64_t hitsLeft = kMaxHits;

}  // namespace

Polygon3 EntryPolygon{};
std::int16_t EntryCorners = 0;
std::int16_t CurrentEntry = 0;

int MergeCoincidentCorners(const Vec3* src, int count, Vec3* dst) {
  int kept = 0;
  for (int k = 1; k <= count; ++k) {
    if (kept > 0 && Coincide(src[k], dst[kept])) continue;
    dst[++kept] = src[k];
  }
  while (kept > 1 && Coincide(dst[kept], dst[1])) --kept;
  return kept;
}

void TraceAllEntries() {
  BoundFacets();
  hitsLeft = kMaxHits;
  Polygon3 outline;
  for (int i = 1; i <= EntryCount; ++i) {
    CurrentEntry = EntryFacets[i].facet;
    if (!(EntryFacets[i].weight > 0.0f)) continue;
    const Vec3 d = RefractEntry();
    const int corners = LoadFacetPolygon(CurrentEntry, outline.data(), kMaxPolygonCorners);
    // Corners closer than the clipping tolerance would make edges of no direction.
    EntryCorners = static_cast<std::int16_t>(MergeCoincidentCorners(outline.data(), corners, EntryPolygon.data()));
    if (EntryCorners < 3) continue;
    StartPath(CurrentEntry);
    StartBeam(d, EntryCorners, EntryPolygon.data());
  }
}

Vec3 RefractEntry() {
  const Vec3 g = stone::FacetNormal[CurrentEntry];
  const Vec3 n = Cross(LightDir, g);
  const Vec3 e = Cross(g, n);
  const float incidence = ArcCos(std::fabs(Dot(LightDir, g)));
  const float s = static_cast<float>(std::sin(double{incidence}) / RefractiveIndex);
  const float refracted = ArcSin(s);
  const double c = std::cos(double{refracted});
  return Vec3{static_cast<float>(double{s} * e.x - c * g.x), static_cast<float>(double{s} * e.y - c * g.y),
              static_cast<float>(double{s} * e.z - c * g.z)};
}

void StartBeam(Vec3 direction, int count, const Vec3* polygon) {
  Polygon3 beam;
  for (int k = 1; k <= count; ++k) beam[k] = polygon[k];
  const Rotation rot = DirectionAngles(direction);
  if (!HasProjectedArea(count, beam.data(), rot)) return;
  PlaneTable planes;
  TraceBeam(direction, count, beam, planes);
}

namespace {

void BuildEdgePlanes(const Vec3& dir, int n, const Polygon3& poly, PlaneTable& planes) {
  // Each plane faces the polygon's vertex mean: a vertex next to an edge can
  // lie on its line (clipping makes such corners), the mean never does.
  double sx = 0.0, sy = 0.0, sz = 0.0;
  for (int k = 1; k <= n; ++k) {
    sx += poly[k].x;
    sy += poly[k].y;
    sz += poly[k].z;
  }
  const Vec3 mean{static_cast<float>(sx / n), static_cast<float>(sy / n), static_cast<float>(sz / n)};
  for (int i = 1; i <= n; ++i) {
    const int next = i == n ? 1 : i + 1;
    const Vec3& p = poly[i];
    Vec3 edge{static_cast<float>(double{poly[next].x} - p.x), static_cast<float>(double{poly[next].y} - p.y),
              static_cast<float>(double{poly[next].z} - p.z)};
    Normalize(edge);
    const Vec3 normal = Cross(dir, edge);
    EdgePlane plane{normal.x, normal.y, normal.z,
                    static_cast<float>(0.0 - double{normal.x} * p.x - double{normal.y} * p.y -
                                       double{normal.z} * p.z)};
    if (SignedDistance(plane, mean) < 0.0f) plane = EdgePlane{-plane.a, -plane.b, -plane.c, -plane.d};
    planes[i] = plane;
  }
}

}  // namespace

void TraceBeam(const Vec3& direction, int count, const Polygon3& polygon, PlaneTable& planes) {
  ++Stats.beamsTraced;
  BuildEdgePlanes(direction, count, polygon, planes);
  WidePlanes wide;
  WidenPlanes(count, planes, wide);
  // A facet the beam runs along (facing it zero but for rounding) is not
  // faced: hit, it would give a sliver whose way back is lost in that rounding.
  std::array<std::int16_t, stone::MaxFacets> reach;
  std::array<float, stone::MaxFacets> facing;
  const int found = FacetsInReach(direction, kGrazing, count, wide, reach.data(), facing.data());
  for (int h = 0; h < found; ++h) {
    const int k = reach[h];
    const float c = facing[h];
    const int m = LoadBoundedFacet(k, ClipIn.data(), kClipCapacity);
    if (!ClipToFacet(m, count, planes)) continue;
    if (ClipCount > kMaxPolygonCorners) {
      ++Stats.oversizeDrops;  // more corners than a patch record can hold
      continue;
    }
    if (hitsLeft == 0) {
      Stats.hitBudgetSpent = true;
      return;
    }
    --hitsLeft;
    EnterHit(k, direction);
    const Vec3 g = stone::FacetNormal[k];
    const float incidence = ArcCos(c);
    const Vec3 n = Cross(direction, g);
    const Vec3 e = Cross(g, n);
    if (incidence <= CriticalAngle) {
      ExitBeam(g, e, incidence);
    } else if (PathDepth < kMaxPathDepth) {
      const double sine = std::sin(double{incidence});
      const Vec3 r{static_cast<float>(sine * e.x - double{c} * g.x), static_cast<float>(sine * e.y - double{c} * g.y),
                   static_cast<float>(sine * e.z - double{c} * g.z)};
      StartBeam(r, ClipCount, ClipOut.data());
    } else {
      ++Stats.depthLimitDrops;
      shell::Beep(880, 10);
    }
    LeaveHit();
  }
}

}  // namespace trace
