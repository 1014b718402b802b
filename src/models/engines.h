#pragma once

// The models that are not the light model's patches, each over its own
// engine: the table in models.cpp names them.

#include "models/models.h"

namespace models {

// The viewer's tracer at the scene's pose: its exit patches carried from
// its screen into the light model's, in the 16 greys of the viewer's
// palette, with figures of the area each grey covers.
Result RenderGreyMap(const Scene& scene, const Model& self);
// The viewer's grey for a colour number: 0 the lightest, 15 black.
Colour Grey(int colour);

// The light model at the five Fraunhofer lines with the material's
// dispersion, under the scene's lamps: each region of the face in the
// colour of the light it returns, with the fire figures.
Result RenderFire(const Scene& scene, const Model& self);

}  // namespace models
