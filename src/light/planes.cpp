#include "light/planes.h"

#include <cstdint>
#include <limits>

namespace light {

namespace {

// Four lanes side by side (GNU vector extensions): the same arithmetic,
// lane by lane, as the scalar expressions, on any instruction set.
constexpr int kLanes = 4;
using Lanes = double __attribute__((vector_size(8 * kLanes)));
using Mask = std::int64_t __attribute__((vector_size(8 * kLanes)));
static_assert(PlaneTable::kGroup % kLanes == 0);

// Helpers are inlined into each build of the scan, even unoptimised, and
// take vectors by reference: a vector passed by value between a
// wide-register build and a plain one would travel by two conventions.
#define FACETLIGHT_INLINE inline __attribute__((always_inline))

// The nearer of two (distance, number) pairs lane by lane: the smaller
// distance, the lower number among equals. That order is total, so the
// nearest comes out the same however the planes were split into lanes.
FACETLIGHT_INLINE void Nearer(Lanes& t, Mask& at, const Lanes& t2, const Mask& at2) {
  const Mask take = (t2 < t) | ((t2 == t) & (at2 < at));
  t = (Lanes)(((Mask)t2 & take) | ((Mask)t & ~take));
  at = (at2 & take) | (at & ~take);
}

// Each distance is divided out exactly. `Skipping`: leave plane `skip`
// out, at a cost in every group.
template <bool Skipping>
FACETLIGHT_INLINE int ScanWith(const double* nx, const double* ny, const double* nz, const double* offset, int count,
                               double px, double py, double pz, double dx, double dy, double dz, int skip,
                               double& distance) {
  constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
  const Lanes zero = {};
  const double far = std::numeric_limits<double>::infinity();
  // Two runs of lanes, taking every other group, so that one group's
  // comparison need not wait for the one before.
  Lanes nearest = zero + far, nearest2 = nearest;
  Mask best = Mask{} + kNone, best2 = best, number = {};
  for (int k = 0; k < kLanes; ++k) number[k] = k;
  const Mask skipped = Mask{} + skip;
  const auto group = [&](int i, Lanes& n, Mask& b, const Mask& at) __attribute__((always_inline)) {
    Lanes x, y, z, o;
    __builtin_memcpy(&x, nx + i, sizeof x);
    __builtin_memcpy(&y, ny + i, sizeof y);
    __builtin_memcpy(&z, nz + i, sizeof z);
    __builtin_memcpy(&o, offset + i, sizeof o);
    const Lanes nd = x * dx + y * dy + z * dz;
    const Lanes gap = o - (x * px + y * py + z * pz);
    const Lanes t = gap / nd;  // read only where nd > 0
    Mask nearer = (nd > zero) & (t < n);
    if constexpr (Skipping) nearer &= ~(at == skipped);
    n = (Lanes)(((Mask)t & nearer) | ((Mask)n & ~nearer));
    b = (at & nearer) | (b & ~nearer);
  };
  int i = 0;
  for (; i + 2 * kLanes <= count; i += 2 * kLanes) {
    group(i, nearest, best, number);
    group(i + kLanes, nearest2, best2, number + kLanes);
    number += 2 * kLanes;
  }
  if (i < count) group(i, nearest, best, number);
  Nearer(nearest, best, nearest2, best2);
  const Lanes half = __builtin_shufflevector(nearest, nearest, 2, 3, 0, 1);
  const Mask halfBest = __builtin_shufflevector(best, best, 2, 3, 0, 1);
  Nearer(nearest, best, half, halfBest);
  const Lanes next = __builtin_shufflevector(nearest, nearest, 1, 0, 3, 2);
  const Mask nextBest = __builtin_shufflevector(best, best, 1, 0, 3, 2);
  Nearer(nearest, best, next, nextBest);
  if (!(nearest[0] < far)) return -1;
  distance = nearest[0];
  return static_cast<int>(best[0]);
}

// Built twice on x86-64, once for wide registers where the processor has
// them; -ffp-contract=off keeps fused multiply-adds out of both. Not under
// ThreadSanitizer: the loader runs the choosing code before the checker is
// set up, and every program that links the light model fails as it starts.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define FACETLIGHT_WIDEST __attribute__((target_clones("avx2", "default")))
#else
#define FACETLIGHT_WIDEST
#endif

}  // namespace

FACETLIGHT_WIDEST int PlaneTable::ScanAll(const double* nx, const double* ny, const double* nz, const double* offset,
                                          int count, double px, double py, double pz, double dx, double dy,
                                          double dz, double& distance) {
  return ScanWith<false>(nx, ny, nz, offset, count, px, py, pz, dx, dy, dz, -1, distance);
}

FACETLIGHT_WIDEST int PlaneTable::ScanSkipping(const double* nx, const double* ny, const double* nz,
                                               const double* offset, int count, double px, double py, double pz,
                                               double dx, double dy, double dz, int skip, double& distance) {
  return ScanWith<true>(nx, ny, nz, offset, count, px, py, pz, dx, dy, dz, skip, distance);
}

PlaneTable::PlaneTable(const std::vector<geometry::Plane>& planes) {
  const std::size_t padded = (planes.size() + kGroup - 1) / kGroup * kGroup;
  nx_.assign(padded, 0.0);
  ny_.assign(padded, 0.0);
  nz_.assign(padded, 0.0);
  offset_.assign(padded, 0.0);
  for (std::size_t i = 0; i < planes.size(); ++i) {
    nx_[i] = planes[i].normal.x;
    ny_[i] = planes[i].normal.y;
    nz_[i] = planes[i].normal.z;
    offset_[i] = planes[i].offset;
  }
}

}  // namespace light
