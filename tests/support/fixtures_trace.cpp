#include "support/fixtures_trace.h"

#include <initializer_list>

namespace fixtures {

namespace {

using stone::Vec3;

// Appends one facet; the outline gets its first corner again at the end.
void AddFacet(stone::StoneData& d, int& entries, Vec3 normal, std::initializer_list<int> corners) {
  ++d.FacetCount;
  d.FacetNormal[d.FacetCount] = normal;
  for (int c : corners) d.FacetVertexIndex[++entries] = static_cast<std::int16_t>(c);
  d.FacetVertexIndex[++entries] = static_cast<std::int16_t>(*corners.begin());
  d.FacetEnd[d.FacetCount] = static_cast<std::int16_t>(entries);
}

}  // namespace

stone::StoneData TableOverPyramid(float half, int indexGear) {
  stone::StoneData d;
  d.IndexGear = static_cast<std::int16_t>(indexGear);
  const float a = half;
  d.VertexCount = 5;
  d.Vertex[1] = {a, -a, 0};
  d.Vertex[2] = {a, a, 0};
  d.Vertex[3] = {-a, a, 0};
  d.Vertex[4] = {-a, -a, 0};
  d.Vertex[5] = {0, 0, -a};
  const float k = 0.70710677f;  // 1 / sqrt 2
  int entries = 0;
  AddFacet(d, entries, {0, 0, 1}, {1, 2, 3, 4});
  AddFacet(d, entries, {k, 0, -k}, {1, 5, 2});
  AddFacet(d, entries, {0, k, -k}, {2, 5, 3});
  AddFacet(d, entries, {-k, 0, -k}, {3, 5, 4});
  AddFacet(d, entries, {0, -k, -k}, {4, 5, 1});
  return d;
}

stone::StoneData Box(float hx, float hy, float hz, int indexGear) {
  stone::StoneData d;
  d.IndexGear = static_cast<std::int16_t>(indexGear);
  d.VertexCount = 8;
  d.Vertex[1] = {-hx, -hy, -hz};
  d.Vertex[2] = {hx, -hy, -hz};
  d.Vertex[3] = {hx, hy, -hz};
  d.Vertex[4] = {-hx, hy, -hz};
  d.Vertex[5] = {-hx, -hy, hz};
  d.Vertex[6] = {hx, -hy, hz};
  d.Vertex[7] = {hx, hy, hz};
  d.Vertex[8] = {-hx, hy, hz};
  int entries = 0;
  AddFacet(d, entries, {0, 0, 1}, {5, 6, 7, 8});
  AddFacet(d, entries, {0, 0, -1}, {1, 4, 3, 2});
  AddFacet(d, entries, {1, 0, 0}, {2, 3, 7, 6});
  AddFacet(d, entries, {-1, 0, 0}, {1, 5, 8, 4});
  AddFacet(d, entries, {0, 1, 0}, {3, 4, 8, 7});
  AddFacet(d, entries, {0, -1, 0}, {1, 2, 6, 5});
  return d;
}

}  // namespace fixtures
