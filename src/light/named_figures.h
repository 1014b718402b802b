#pragma once

// The figures of a traced view by the names and labels users see: one table
// for the renderer, the catalogue, the optimiser and the studio.

#include "light/model.h"

namespace light {

// In the order reports list them; all but unresolved (light the trace gave up on) can
// be tuned for.
struct NamedFigure {
  const char* name;
  const char* label;
  double Figures::*member;
  bool objective;
};
inline constexpr NamedFigure kNamedFigures[] = {
    {"iso", "iso", &Figures::iso, true},
    {"cos", "cos", &Figures::cos, true},
    {"iso_head_shadow", "iso, head shadow", &Figures::isoHeadShadow, true},
    {"cos_head_shadow", "cos, head shadow", &Figures::cosHeadShadow, true},
    {"head_shadow", "head shadow", &Figures::headShadow, true},
    {"window", "window (leak)", &Figures::window, true},
    {"surface", "surface (glare)", &Figures::surface, true},
    {"unresolved", "unresolved", &Figures::unresolved, false},
};

}  // namespace light
