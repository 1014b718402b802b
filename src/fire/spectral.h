#pragma once

// Dispersion traced exactly: the light model run once per wavelength, each
// with the stone's index at that wavelength, its pictures laid over each
// other into regions of one colour, and the fire figures taken from them.

#include <cstdint>
#include <vector>

#include "color/color.h"
#include "geometry/vec.h"
#include "light/model.h"
#include "light/solid.h"
#include "material/material.h"

namespace fire {

// The Fraunhofer lines G, F, D, C, B, shortest first.
std::vector<double> FraunhoferLines();

struct SpectralOptions {
  light::Options light;  // everything but the index, which each wavelength sets
  // Wavelengths in nm, increasing, within 380-780 (default the five lines).
  std::vector<double> wavelengths = FraunhoferLines();
  double fireChroma = 20.0;  // CIELAB chroma above which a patch counts toward fire_area
  bool keepRegions = true;   // false: figures only
  // Regions of one colour the face may be split into (each some 200 bytes);
  // past it no further wavelength is laid on and regionBudgetSpent says so.
  std::int64_t mostRegions = 2'000'000;
};

// Part of the face with one colour: screen coordinates on its entry facet.
struct ColourRegion {
  int entryFacet = 0;
  std::vector<geometry::Vec2d> outline;
  color::Xyz xyz;  // light returned, the illuminant's white being Y = 1
  double chroma = 0.0;
};

// The sRGB colour a region is shown in, its light scaled by `exposure`.
color::Rgb ShownColour(const ColourRegion& r, double exposure);

// Beams of the F and C lines that took the same way through the stone.
struct MatchedPair {
  std::uint64_t path = 0;
  int entryFacet = 0;
  int exitFacet = 0;
  int depth = 0;
  geometry::Vec3d f, c;     // leaving directions, the stone's frame
  double angleDegrees = 0.0;
  double weightArea = 0.0;  // mean of the two beams' weight times area
  bool returned = false;    // both leave toward the viewer's side: these make the spread
};

struct FireFigures {
  // Shares of the stone's projected area.
  double fire = 0.0;      // area-weighted mean chroma of the returned light
  double fireArea = 0.0;  // share whose chroma exceeds the threshold
  double spread = 0.0;    // degrees: weight- and area-weighted mean F-C angle of matched beams
  double luminance = 0.0; // area-weighted mean Y of the returned light
  std::vector<light::Figures> perWavelength;  // the light model's figures at each wavelength
  std::int64_t regions = 0;
  bool regionBudgetSpent = false;  // the figures and picture lack some wavelengths
  std::int64_t matchedPaths = 0;  // returned ones
  // Share of the face in pieces too small to keep where two wavelengths'
  // pictures overlap (below the light model's sliver share): left black.
  double slivers = 0.0;
};

struct SpectralPicture {
  std::vector<ColourRegion> regions;  // tile the face; empty unless keepRegions
  std::vector<MatchedPair> matched;
  FireFigures figures;
  double projectedArea = 0.0;
};

// `lighting` is required: the colour of each part of the face is the light
// it returns under it, per wavelength. Thread-safe: reads only its arguments.
SpectralPicture TraceSpectral(const light::Stone& stone, const light::ViewFrame& view,
                              const material::Material& material, const light::DirectionalLighting& lighting,
                              const SpectralOptions& options);

}  // namespace fire
