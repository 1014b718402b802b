#include "light/settings.h"

#include <cmath>
#include <cstdio>

namespace light {

namespace {

std::string Short(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

}  // namespace

std::string StoppingFault(double threshold, int depth) {
  if (!(threshold >= 0) || !(threshold < 1)) return "--threshold: give a share from 0 to below 1";
  if (depth < 1 || depth > 1000) return "--depth: give a number of internal hits from 1 to 1000";
  return {};
}

std::string HeadShadowRange() { return "0 to below " + Short(kHeadShadowBelowDegrees) + " degrees"; }

std::string HeadShadowFault(double degrees) {
  if (degrees >= 0 && degrees < kHeadShadowBelowDegrees) return {};
  return "give an angle from " + HeadShadowRange();
}

std::string BudgetRefusal(const Options& o) {
  return "the trace ran out of its budget of " + std::to_string(o.beamBudget) + " beams at --threshold " +
         Short(o.weightThreshold) + " and would have given figures short by the light it could not follow: give a " +
         "larger --threshold (the default is " + Short(Options{}.weightThreshold) +
         "); a stone whose facets overlap never finishes";
}

std::string UnresolvedWarning(const Figures& f, const Options& o) {
  if (!(f.unresolved > kUnresolvedWarning)) return {};
  std::string why = f.depthLimited > 0 ? "give a larger --depth (now " + std::to_string(o.depthLimit) + ")"
                                       : "give a smaller --threshold (now " + Short(o.weightThreshold) + ")";
  return "warning: " + Short(f.unresolved) + " of the light is unresolved, more than " + Short(kUnresolvedWarning) +
         ": the figures may be short by as much; " + why;
}

}  // namespace light
