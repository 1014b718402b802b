#pragma once

// Where light leaves the stone: its exit direction as a grey, painted on the
// part of the entry facet that light came in through.

#include "core/vec3.h"

namespace trace {

// normal: outward unit normal of the facet being left; tangent: unit vector
// along it in the plane of incidence, the way the beam runs; incidence in
// radians, at most CriticalAngle. Paints the patch in ClipOut.
void ExitBeam(const core::Vec3& normal, const core::Vec3& tangent, float incidence);
// 0 straight up to MaxColor straight down, one grey per 12 degrees with 16 colours.
int AngleColor(float angle);
// Carries ClipOut[1..ClipCount] back along the path onto the entry facet,
// fills it in the colour and appends it to the cache file.
void PaintExit(int colour);

}  // namespace trace
