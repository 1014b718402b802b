#pragma once

// Small stones for tests, built in code.

#include "stone/stone.h"

namespace fixtures {

// Unit-ish cube: 6 square facets, 8 vertices, corners at +-0.5.
stone::StoneData Cube(int indexGear = 8);
// 4 triangular facets, 4 vertices: the 204-byte file of the reader's tests.
stone::StoneData Tetrahedron(int indexGear = 4);

}  // namespace fixtures
