#include "trace/polygon.h"

#include "stone/stone.h"

namespace trace {

int LoadFacetPolygon(int facet, Vec3* dst, int capacity) {
  const int first = stone::FacetEnd[facet - 1] + 1;
  const int count = stone::FacetEnd[facet] - stone::FacetEnd[facet - 1] - 1;
  if (count < 0 || count > capacity) return 0;
  for (int k = 0; k < count; ++k) {
    dst[k + 1] = stone::Vertex[stone::FacetVertexIndex[first + k]];
  }
  return count;
}

}  // namespace trace
