#pragma once

// The R command: refractive index, legend, and the light-return picture,
// replayed from its cache file or traced.

namespace trace {

extern float RefractiveIndex;

void RaytraceCommand();
// What R does once the index is read, short of the closing key wait: the
// legend on the prompt line (which must be selected), then the picture in
// the drawing area and the closing beep. The batch renderer's picture.
void RaytracePicture();
void Raytrace();

}  // namespace trace
