#pragma once

// The model's stopping settings as users give them on any command line,
// checked the same way everywhere, and what to tell them about a trace that
// did not finish.

#include <string>

#include "light/model.h"

namespace light {

// Unresolved light above this share is worth a warning: it may change a
// figure in the third decimal.
inline constexpr double kUnresolvedWarning = 0.002;

// Why a threshold and depth cannot be used, naming the options; empty when
// they can.
std::string StoppingFault(double threshold, int depth);

// The head shadow is the viewer's own head: a cone about V inside the near
// zone (up to 45 degrees), which a wider cone would leave empty and the
// zones picture without its second zone. Every program takes 0 to below this.
inline constexpr double kHeadShadowBelowDegrees = 45.0;

// "0 to below 45 degrees", as help texts give the range.
std::string HeadShadowRange();
// Why a head-shadow angle cannot be used; empty when it can.
std::string HeadShadowFault(double degrees);

// For a trace that ran out of its beam budget: what happened and what to
// change.
std::string BudgetRefusal(const Options& options);

// A warning when the figures leave more than kUnresolvedWarning of the
// light unresolved; empty otherwise.
std::string UnresolvedWarning(const Figures& figures, const Options& options);

}  // namespace light
