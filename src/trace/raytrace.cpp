#include "trace/raytrace.h"

// Placeholder while the tracer is being built: R does nothing yet.
namespace trace {

float RefractiveIndex = 0.0f;

void RaytraceCommand() {}
void Raytrace() {}

}  // namespace trace
