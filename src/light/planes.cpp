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

// Built twice on x86-64, once for wide registers where the processor has
// them. Each distance is divided out exactly and the smallest, lowest
// number first, is one answer however the lanes split the planes; and
// -ffp-contract=off keeps fused multiply-adds out of both.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
int Scan(const double* nx, const double* ny, const double* nz, const double* offset, int count, double px,
         double py, double pz, double dx, double dy, double dz, int skip) {
  const Lanes zero = {};
  const Lanes none = zero + std::numeric_limits<double>::infinity();
  Lanes nearest = none;
  Mask best = Mask{} - 1, number = {};
  for (int k = 0; k < kLanes; ++k) number[k] = k;
  const Mask skipped = Mask{} + skip;
  for (int i = 0; i < count; i += kLanes) {
    Lanes x, y, z, o;
    __builtin_memcpy(&x, nx + i, sizeof x);
    __builtin_memcpy(&y, ny + i, sizeof y);
    __builtin_memcpy(&z, nz + i, sizeof z);
    __builtin_memcpy(&o, offset + i, sizeof o);
    const Lanes nd = x * dx + y * dy + z * dz;
    const Lanes gap = o - (x * px + y * py + z * pz);
    const Lanes t = gap / nd;  // read only where nd > 0
    const Mask nearer = (nd > zero) & (number != skipped) & (t < nearest);
    nearest = (Lanes)(((Mask)t & nearer) | ((Mask)nearest & ~nearer));
    best = (number & nearer) | (best & ~nearer);
    number += kLanes;
  }
  int at = -1;
  double t = std::numeric_limits<double>::infinity();
  for (int k = 0; k < kLanes; ++k) {
    if (best[k] >= 0 && (nearest[k] < t || (nearest[k] == t && best[k] < at))) {
      at = static_cast<int>(best[k]);
      t = nearest[k];
    }
  }
  return at;
}

}  // namespace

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

int PlaneTable::Nearest(geometry::Vec3d p, geometry::Vec3d d, int skip) const {
  return Scan(nx_.data(), ny_.data(), nz_.data(), offset_.data(), static_cast<int>(nx_.size()), p.x, p.y, p.z, d.x,
              d.y, d.z, skip);
}

}  // namespace light
