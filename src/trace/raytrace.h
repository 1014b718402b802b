#pragma once

// The R command: refractive index, legend, and the light-return picture,
// replayed from its cache file or traced.

namespace trace {

extern float RefractiveIndex;

void RaytraceCommand();
void Raytrace();

}  // namespace trace
