#pragma once

// Pictures and figures of a light model at a studio pose: each patch of an
// entry facet in the colour the model gives it.

#include <vector>

#include "light/model.h"
#include "light/models.h"
#include "light/solid.h"
#include "studio/geometry.h"
#include "studio/picture.h"

namespace studio {

struct Figure;
struct Shading;

// The light model's settings for a studio shading.
light::Options LightOptions(const Shading& shading);

void LightMap(const light::Stone& stone, const Pose& pose, const Shading& shading, const light::LightModel& model,
              Picture& picture, std::vector<Figure>& figures);

}  // namespace studio
