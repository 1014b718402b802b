#pragma once

// The colour picture of a spectral trace, ready to paint.

#include "fire/spectral.h"
#include "light/model.h"
#include "light/solid.h"
#include "paint/paint.h"

namespace fire {

struct PictureOptions {
  int width = 640;          // pixels (or points, for vector files); the height follows the stone
  double exposure = 1.0;    // multiplies the returned light before it is encoded
  bool outline = false;     // the facets' edges drawn over the picture
  // Frame the ball about the stone instead of its outline in this view, so
  // that every pose of a tilt series gets the same picture size and scale.
  bool steady = false;
};

// A face picture before its regions: the size, the fit of the light model's
// screen into it and, with options.outline, the facing facets' edges (lines
// are painted over the regions the caller adds through `fit`). Exposure is
// the regions' and is not read here.
struct Face {
  paint::Picture picture;
  paint::Fit fit;
};
Face FaceFrame(const light::Stone& stone, const light::ViewFrame& view, const PictureOptions& options);

// The face as the viewer sees it, the stone filling the width with a small
// margin on black; each region in the sRGB colour of the light it returns.
paint::Picture ColourPicture(const SpectralPicture& spectral, const light::Stone& stone, const light::ViewFrame& view,
                             const PictureOptions& options);

}  // namespace fire
