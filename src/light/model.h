#pragma once

// The physical light model: from the viewer, a parallel beam enters every
// facet that faces it, and splits by the Fresnel equations at every
// surface it meets, inside and out, until what is left of it is too little
// to matter. Every figure is a sum over exact polygon areas; a beam too
// weak to be worth splitting further is followed as its middle ray.

#include <array>
#include <cstdint>
#include <span>

#include "geometry/vec.h"
#include "light/solid.h"

namespace light {

// A lighting that depends on the whole direction a beam leaves in, not only
// on its angle from V (small light sources): the light the viewer sees
// along a beam leaving in `d`, per unit of the beam's weight. `d` is given in
// the viewer's frame: x screen right, y screen up, z toward the viewer.
class DirectionalLighting {
 public:
  virtual ~DirectionalLighting() = default;
  virtual double LightFrom(geometry::Vec3d d) const = 0;
};

// Every setting of the model in one record.
struct Options {
  double refractiveIndex = 2.42;
  // A beam that carries less than this share of all the light is no longer
  // split exactly at the facets' edges but followed as its middle ray; one
  // that carries less than a thousandth of it is given up (unresolved).
  double weightThreshold = 5e-5;
  int depthLimit = 200;  // internal hits per path
  double headShadowDegrees = 10.0;
  // A patch smaller than this share of the stone's projected area is not
  // split further; what it carries is counted as unresolved.
  double sliverShare = 1e-12;
  // Beams traced at most, so that any stone ends in bounded time: a sound
  // stone stays far below (the catalogue's round as diamond at a threshold
  // of 1e-6: 26,069), one whose facets overlap would multiply its beams at
  // every hit. The rest is counted as unresolved. Each thread counts its
  // beams a few dozen at a time, so several threads may pass it by that
  // much each, and a spent budget's figures depend on the thread count.
  std::int64_t beamBudget = 2'000'000;
  // When set, PatchLight::directional and Figures::directional hold the light
  // returned under it.
  const DirectionalLighting* directional = nullptr;
  // Threads for work traced in parallel (0: all cores): a tilt curve's
  // poses, one on each; a single view's entry facets. The figures are the
  // same on any number.
  int threads = 0;
};

// The viewer's frame: toward the viewer, screen right and screen up, as
// the wireframe projects (R x U = -V).
struct ViewFrame {
  geometry::Vec3d toViewer{0, 0, 1};
  geometry::Vec3d right{0, -1, 0};
  geometry::Vec3d up{-1, 0, 0};
};

// polar: degrees from the crown axis (0 to 180, beyond 180 or below 0
// the tilt carries on through the axis); azimuth: degrees from +x
// toward +y.
ViewFrame ViewFromAngles(double polarDegrees, double azimuthDegrees);
// A view given as the viewer reads it: side C or P, the angle from that
// side's axis and the index-gear position.
ViewFrame ViewFromGear(bool pavilion, double angleDegrees, double gearIndex, int gear);
// A view as the studio and the page pose it: the tilt from the crown axis
// (negative leans the other way) and the turn in index positions of the gear
// (a gear of 0 counts as 1).
ViewFrame ViewFromTurn(double tiltDegrees, double turn, int gear);

// Where light that leaves the stone came from, by its angle from V.
enum Zone : int {
  kBlocked = 0,  // within the head-shadow angle: the viewer's own head
  kNear = 1,     // up to 45 degrees
  kWide = 2,     // 45 to 90 degrees
  kBehind = 3,   // from behind the stone: leakage
};
inline constexpr int kZones = 4;

// The light a patch of the picture shows, as fractions of the light that
// reaches the viewer through it.
struct PatchLight {
  std::array<double, kZones> zone{};  // weight leaving toward each zone
  double cosine = 0.0;                // cos-weighted, all directions in front
  double cosineBlocked = 0.0;         // the part of `cosine` within the head shadow
  double unresolved = 0.0;
  double surface = 0.0;               // glare off the entry facet
  double directional = 0.0;           // under Options::directional

  double Iso(bool headShadow) const { return zone[kNear] + zone[kWide] + (headShadow ? 0.0 : zone[kBlocked]); }
  double Cos(bool headShadow) const { return cosine - (headShadow ? cosineBlocked : 0.0); }
};

// Fractions of the stone's projected area (the facets facing the viewer).
// iso + window + surface + unresolved = 1 up to rounding.
struct Figures {
  double iso = 0.0;
  double cos = 0.0;
  double isoHeadShadow = 0.0;
  double cosHeadShadow = 0.0;
  double headShadow = 0.0;
  double window = 0.0;
  double surface = 0.0;
  double unresolved = 0.0;
  double directional = 0.0;  // returned under Options::directional, when set
  // Counts and checks.
  double projectedArea = 0.0;     // in the stone's units squared
  double geometryResidual = 0.0;  // beam area that no facet took (or took twice), as a share; in `unresolved`
  std::int64_t beams = 0;         // beams traced, the entry beams included
  std::int64_t chainSteps = 0;    // hits of weak beams followed as their middle ray
  std::int64_t patches = 0;       // patches of the picture
  std::int64_t depthLimited = 0;  // beams stopped at the depth limit
  std::int64_t overflows = 0;     // outlines too complex to carry on (counted as unresolved)
  bool budgetSpent = false;       // the beam budget ran out: the figures are incomplete
};

// A part of a beam leaving the stone at an internal hit.
struct Exit {
  int entryFacet = 0;
  // The facets met inside, in order, hashed: beams of different indices
  // (wavelengths) that took the same way through the stone share it.
  std::uint64_t path = 0;
  int facet = 0;                             // the facet it leaves through
  int depth = 0;                             // internal hits, this one included
  std::span<const geometry::Vec2d> outline;  // where the viewer sees it, screen coordinates
  double area = 0.0;                         // of the outline
  geometry::Vec3d direction;                 // unit, the stone's frame
  double weight = 0.0;                       // the fraction of the entering light it carries
};

// Receives the picture: patches of the entry facets (screen coordinates,
// right and up) that tile what the viewer sees, each with its light.
class PatchSink {
 public:
  virtual ~PatchSink() = default;
  virtual void Patch(int entryFacet, std::span<const geometry::Vec2d> outline, const PatchLight& light) = 0;
  // Every part of a beam that leaves the stone, when the sink asks for them.
  virtual bool WantsExits() const { return false; }
  virtual void Leave(const Exit&) {}
};

// Traces one view. Thread-safe: it reads only its arguments. Without a
// directional lighting, the figures come from a trace where entry facets
// that a turn or mirror of the stone leaving the view in place takes to one
// another are traced once (one that mirrors take to itself, on one side of
// them), and the others take its sums and counts. A sink is given the whole
// picture, traced apart, so the figures are the same with or without one;
// `patches` and a spent budget are the picture's too.
Figures TraceLight(const Stone& stone, const ViewFrame& view, const Options& options, PatchSink* sink = nullptr);

// Adds the counts of `from` (beams, chain steps, patches, ...) to `to`.
void AddCounts(Figures& to, const Figures& from);

// Screen coordinates of a point as the view projects it.
inline geometry::Vec2d Project(const ViewFrame& v, geometry::Vec3d p) {
  return {geometry::Dot(v.right, p), geometry::Dot(v.up, p)};
}

}  // namespace light
