// The beam tree. A beam is a bundle of parallel rays that all started at
// the viewer; it is kept as the outline the viewer sees it through (screen
// coordinates on the entry facet) and a map that takes any point of any of
// its rays back to those coordinates. The map is affine and constant along
// the beam, so the facets a beam may reach, pulled back through it, tile
// the stone's outline in the same screen coordinates; clipping the beam's
// outline against them splits the beam exactly, and areas in screen
// coordinates are the projected areas the figures are shares of.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "geometry/polygon.h"
#include "light/fresnel.h"
#include "core/parallel.h"
#include "light/model.h"
#include "light/symmetry.h"
#include "light/planes.h"

namespace light {

using geometry::Box2;
using geometry::kCornersTestedOneByOne;
using geometry::Plane;
using geometry::Polygon2;
using geometry::Vec2d;
using geometry::Vec3d;

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;
constexpr double kPiOver(int k) { return 3.14159265358979323846 / k; }

// A chain is given up once it carries less than this part of the split
// threshold's light: the light so dropped stays far below what the chains
// themselves carry.
constexpr double kGiveUpShare = 1e-3;

struct Beam {
  Vec3d dir;
  // Screen coordinates of a point x of the beam: (sx . x + s0, sy . x + t0).
  Vec3d sx;
  double s0 = 0.0;
  Vec3d sy;
  double t0 = 0.0;
  double weight = 1.0;
  int depth = 0;  // internal hits before this beam
  int from = 0;   // the facet it last turned at
  std::uint64_t path = 0;
};

// Folds one more facet into a path's hash (FNV-1a over the facet numbers).
std::uint64_t Extend(std::uint64_t path, std::size_t facet) {
  return (path ^ (facet + 1)) * 0x100000001b3ull;
}

// The beam turns into `dir` where it meets `plane`; its map follows, so a
// point on the new rays goes back along them to the plane first.
void Turn(Beam& b, const Plane& plane, Vec3d dir) {
  const double nd = geometry::Dot(plane.normal, dir);
  const double ks = geometry::Dot(b.sx, dir) / nd;
  const double kt = geometry::Dot(b.sy, dir) / nd;
  b.sx = b.sx - ks * plane.normal;
  b.s0 += ks * plane.offset;
  b.sy = b.sy - kt * plane.normal;
  b.t0 += kt * plane.offset;
  b.dir = dir;
}

// Area sums, in screen units, turned into shares at the end.
struct Sums {
  std::array<double, kZones> zone{};
  double cosine = 0.0, cosineBlocked = 0.0, surface = 0.0, unresolved = 0.0, residual = 0.0, directional = 0.0;
};

// Where a beam (or a ray) that left a facet went next.
struct Landing {
  Vec3d dir;
  int tile = -1;
};
constexpr int kLandings = 4;  // remembered per facet

// Of the last few that left a facet, where the one likest in direction to d
// landed; -1 when none did.
int Likest(const Landing* ring, Vec3d d) {
  int at = -1;
  double likest = -2.0;
  for (int k = 0; k < kLandings; ++k) {
    const double like = geometry::Dot(ring[k].dir, d);
    if (ring[k].tile >= 0 && like > likest) {
      likest = like;
      at = ring[k].tile;
    }
  }
  return at;
}

class Tracer {
 public:
  Tracer(const Stone& stone, const ViewFrame& view, const Options& options, PatchSink* sink,
         std::atomic<std::int64_t>* budget)
      : stone_(stone),
        view_(view),
        o_(options),
        sink_(sink),
        exits_(sink != nullptr && sink->WantsExits()),
        budget_(budget) {
    cosBlocked_ = std::cos(options.headShadowDegrees * kDegree);
    cosNear_ = std::cos(45.0 * kDegree);
    landings_.assign(stone.facets.size() * kLandings, Landing{});
    landingNext_.assign(stone.facets.size(), 0);
    std::vector<Plane> planes;
    for (const Facet& f : stone.facets) {
      nx_.push_back(f.plane.normal.x);
      ny_.push_back(f.plane.normal.y);
      nz_.push_back(f.plane.normal.z);
      cx_.push_back(f.centre.x);
      cy_.push_back(f.centre.y);
      cz_.push_back(f.centre.z);
      radius_.push_back(f.radius);
      offset_.push_back(f.plane.offset);
      planes.push_back(f.plane);
    }
    planes_ = PlaneTable(planes);
  }

  // The light that enters through facet e, traced whole: its sums and
  // counts start from nothing, and so do the guesses of where beams land
  // (they set the order the parts of a beam are told to a sink in), so an
  // entry's light does not depend on which entries this tracer traced
  // before, and the figures are the same on any number of threads.
  // Only the part of the entry facet left of every line from the screen's
  // origin along `cuts` is traced (a mirror's half, or the wedge between
  // two mirrors); entryArea() is that part's.
  // The part stands for `parts` like it. A beam of it is split as the same
  // beam of the whole facet would be, its images being beams of their own
  // there; but where the whole facet's beam would have been it and its
  // images in one (a cube face reflected straight back), it is followed as
  // far as that one, so what is given up is no more.
  void TraceEntry(std::size_t e, double total, std::span<const Vec2d> cuts = {}, int parts = 1) {
    sums_ = Sums{};
    figures_ = Figures{};
    std::fill(landings_.begin(), landings_.end(), Landing{});
    const double share = total / parts;
    minArea_ = o_.sliverShare * share;
    minPower_ = o_.weightThreshold * total;
    givenUp_ = o_.weightThreshold * kGiveUpShare * share;
    const Vec3d V = view_.toViewer;
    const double n = o_.refractiveIndex;
    const Facet& f = stone_.facets[e];
    const double cosI = geometry::Dot(f.plane.normal, V);
    if (!(cosI > 0.0)) return;
    Polygon2 outline;
    EntryOutline(f, outline);
    for (const Vec2d& cut : cuts) {
      Polygon2 kept;
      geometry::ClipToLeftOf(outline, Vec2d{}, cut, kept);
      outline = kept;
    }
    const double area = std::abs(geometry::SignedArea(outline.corners()));
    entryArea_ = area;
    if (!(area > 0.0)) return;
    const Fresnel fr = FresnelSplit(1.0, n, cosI);
    const double r = fr.reflectance();
    sums_.surface += r * area;
    Beam beam;
    beam.dir = -V;
    beam.sx = view_.right;
    beam.sy = view_.up;
    Turn(beam, f.plane, Refract(-V, f.plane.normal, 1.0 / n, cosI, fr.cosT));
    beam.from = static_cast<int>(e);
    beam.path = Extend(0xcbf29ce484222325ull, e);
    beam.weight = 1.0 - r;
    PatchLight light;
    light.surface = r;
    CountBeam();
    TraceBeam(beam, outline, area, light, static_cast<int>(e));
    Flush();
  }

  const Sums& sums() const { return sums_; }
  double entryArea() const { return entryArea_; }
  void SetSink(PatchSink* sink) {
    sink_ = sink;
    exits_ = sink != nullptr && sink->WantsExits();
  }
  const Figures& counts() const { return figures_; }

 private:
  // Beams are counted against the budget shared by every tracer of the
  // view, a few at a time.
  void CountBeam() {
    ++figures_.beams;
    if (++unflushed_ == 64) Flush();
  }
  void Flush() {
    traced_ = budget_->fetch_add(unflushed_, std::memory_order_relaxed) + unflushed_;
    unflushed_ = 0;
  }
  bool Spent() const { return traced_ + unflushed_ >= o_.beamBudget; }

  std::span<const Vec2d> EntryOutline(const Facet& f, Polygon2& out) const {
    out.count = 0;
    out.overflow = false;
    for (int v : stone_.CornersOf(f)) out.Add(Project(view_, stone_.vertices[v]));
    return out.corners();
  }

  // Vertex v pulled back through the beam's map, once per beam.
  Vec2d Pull(int v, const Beam& beam, Vec2d* pulled, std::uint32_t* stamp, std::uint32_t serial) const {
    if (stamp[v] != serial) {
      const Vec3d& p = stone_.vertices[static_cast<std::size_t>(v)];
      pulled[v] = {geometry::Dot(beam.sx, p) + beam.s0, geometry::Dot(beam.sy, p) + beam.t0};
      stamp[v] = serial;
    }
    return pulled[v];
  }

  // Facet f's corners pulled back through the beam's map into clipper_,
  // counter-clockwise; returns how many.
  int PullTile(const Facet& f, const Beam& beam, Vec2d* pulled, std::uint32_t* stamp, std::uint32_t serial,
               bool reversed) {
    const int* corners = stone_.corners.data() + f.firstCorner;
    const int m = std::min<int>(f.cornerCount, Polygon2::kCapacity);
    for (int k = 0; k < m; ++k) {
      clipper_[k] = Pull(corners[reversed ? m - 1 - k : k], beam, pulled, stamp, serial);
    }
    return m;
  }

  static Vec2d Middle(const Polygon2& outline) {
    Vec2d middle;
    for (const Vec2d& p : outline.corners()) middle = middle + p;
    return outline.count > 0 ? (1.0 / outline.count) * middle : middle;
  }

  // The facet whose tile holds `middle` (of the beam's outline), found by walking
  // across edges from where the last beam leaving the same facet landed (or
  // from the facet the beam meets most squarely); -1 when the walk fails.
  int FindTile(Vec2d middle, const Beam& beam, Vec2d* pulled, std::uint32_t* stamp, std::uint32_t serial,
               bool reversed) {
    if (stone_.across.size() != stone_.corners.size()) return -1;
    const Vec3d d = beam.dir;
    const std::size_t nf = stone_.facets.size();
    // Where a beam lands depends most on its direction: of the last few
    // beams that left the same facet, start where the likest one landed.
    Landing* ring = &landings_[static_cast<std::size_t>(beam.from) * kLandings];
    int at = Likest(ring, d);
    const auto facing = [&](int i) {
      return i >= 0 && geometry::Dot(stone_.facets[static_cast<std::size_t>(i)].plane.normal, d) > 0.0;
    };
    if (at >= 0 && !facing(at)) {
      // Facing away now; a neighbour that faces along the beam is as near.
      const Facet& f = stone_.facets[static_cast<std::size_t>(at)];
      int found = -1;
      for (int k = 0; k < f.cornerCount && found < 0; ++k) {
        const int next = stone_.across[static_cast<std::size_t>(f.firstCorner + k)];
        if (facing(next)) found = next;
      }
      at = found;
    }
    if (at < 0) {
      double best = 0.0;
      for (std::size_t i = 0; i < nf; ++i) {
        const double cosI = nx_[i] * d.x + ny_[i] * d.y + nz_[i] * d.z;
        if (cosI > best) {
          best = cosI;
          at = static_cast<int>(i);
        }
      }
    }
    const int* corners = stone_.corners.data();
    for (std::size_t steps = 0; at >= 0 && steps <= nf; ++steps) {
      const Facet& f = stone_.facets[static_cast<std::size_t>(at)];
      // Sides are taken along the facet's own corner order; a map that turns
      // the tiles clockwise turns every side's sign too.
      const int m = f.cornerCount;
      const int* c = corners + f.firstCorner;
      int out = -1;
      double worst = 0.0;
      Vec2d a = Pull(c[m - 1], beam, pulled, stamp, serial);
      for (int j = 0; j < m; ++j) {
        const Vec2d b = Pull(c[j], beam, pulled, stamp, serial);
        const double cross = geometry::Cross(b - a, middle - a);
        const double side = reversed ? -cross : cross;
        if (side < worst) {
          worst = side;
          out = j == 0 ? m - 1 : j - 1;
        }
        a = b;
      }
      if (out < 0) {
        Landing& slot = ring[landingNext_[static_cast<std::size_t>(beam.from)]++ % kLandings];
        slot.dir = d;
        slot.tile = at;
        return at;
      }
      const int next = stone_.across[static_cast<std::size_t>(f.firstCorner + out)];
      if (next < 0 || !(geometry::Dot(stone_.facets[static_cast<std::size_t>(next)].plane.normal, d) > 0.0)) return -1;
      at = next;
    }
    return -1;
  }

  // `area`: the outline's, as its maker measured it.
  void TraceBeam(const Beam& beam, const Polygon2& outline, double area, const PatchLight& light, int entry) {
    // Vertices are pulled back when a facet first needs them, once per
    // beam; the facets share them, so neighbours meet exactly and the
    // tiling has no gaps of its own making.
    Level& at = LevelAt(beam.depth);
    Vec2d* pulled = at.pulled.data();
    std::uint32_t* stamp = at.stamps.data();
    const std::uint32_t serial = ++serial_;
    // A facet runs counter-clockwise about its normal; pulled back it turns
    // the way the map's orientation says, the same for every facet.
    const bool reversed = geometry::Dot(beam.dir, geometry::Cross(beam.sx, beam.sy)) < 0.0;
    // Only a clip of a many-cornered outline and the search below read it.
    Box2 box;
    const bool boxed = outline.count > kCornersTestedOneByOne;
    if (boxed) box = geometry::Bounds(outline.corners());
    double covered = 0.0;
    // Buffers kept from beam to beam: each depth has its own hit outline,
    // which the beams below it trace from.
    Polygon2& hit = at.hit;
    const std::size_t nf = stone_.facets.size();
    std::uint32_t* tested = at.tested.data();
    const Vec3d d = beam.dir;
    // Clips the beam by facet i's tile; true when they share some area.
    // `reaching` gets the facet's edges (its own numbering) that the beam
    // may reach across.
    std::uint64_t reaching = 0;
    const auto visit = [&](std::size_t i) {
      tested[i] = serial;
      const Facet& f = stone_.facets[i];
      const double cosI = geometry::Dot(f.plane.normal, d);
      const int m = PullTile(f, beam, pulled, stamp, serial, reversed);
      const std::span<const Vec2d> q(clipper_.data(), static_cast<std::size_t>(m));
      std::uint64_t tileEdges = 0;
      geometry::ClipConvex(outline, box, q, hit, scratch_, &tileEdges);
      reaching = 0;
      if (m > 64) {
        // Beyond the mask's bits: every edge may be reached (and no bit is shifted past 63).
        reaching = ~std::uint64_t{0};
      } else {
        for (std::uint64_t t = tileEdges; t != 0; t &= t - 1) {
          const int j = std::countr_zero(t);
          reaching |= std::uint64_t{1} << (reversed ? (j == m - 1 ? m - 1 : m - 2 - j) : j);
        }
      }
      if (hit.overflow) {
        ++figures_.overflows;  // its area stays uncovered, so it is counted below
        return false;
      }
      const double a = std::abs(geometry::SignedArea(hit.corners()));
      if (!(a > 0.0)) return false;
      covered += a;
      Hit(beam, f, cosI, hit, a, light, entry);
      return true;
    };
    // The tiles a convex beam meets are joined edge to edge: find the one
    // under the middle of the beam by walking across edges toward it, then
    // spread to neighbours for as long as they share area with the beam.
    const int start = FindTile(Middle(outline), beam, pulled, stamp, serial, reversed);
    if (start >= 0) {
      int* queue = at.queue.data();
      int head = 0, tail = 0;
      queue[tail++] = start;
      tested[static_cast<std::size_t>(start)] = serial;
      while (head < tail) {
        const std::size_t i = static_cast<std::size_t>(queue[head++]);
        if (!visit(i)) continue;
        const Facet& f = stone_.facets[i];
        const auto spread = [&](int k) {
          const int next = stone_.across[static_cast<std::size_t>(f.firstCorner + k)];
          if (next < 0 || tested[static_cast<std::size_t>(next)] == serial) return;
          if (!(geometry::Dot(stone_.facets[static_cast<std::size_t>(next)].plane.normal, d) > 0.0)) return;
          tested[static_cast<std::size_t>(next)] = serial;
          queue[tail++] = next;
        };
        for (std::uint64_t t = reaching; t != 0; t &= t - 1) spread(std::countr_zero(t));
        // Edges past the first 64 have no bit: each may be reached.
        for (int k = 64; k < f.cornerCount; ++k) spread(k);
      }
    }
    // Anything the walk could not place (a stone whose facets do not meet
    // edge to edge, or a beam at the very rim) is looked for among the rest.
    if (start < 0 || covered < area * (1.0 - 1e-9)) {
      if (!boxed) box = geometry::Bounds(outline.corners());
      const double reachS = geometry::Length(beam.sx), reachT = geometry::Length(beam.sy);
      const Vec3d sx = beam.sx, sy = beam.sy;
      for (std::size_t i = 0; i < nf; ++i) {
        if (tested[i] == serial) continue;
        const double cosI = nx_[i] * d.x + ny_[i] * d.y + nz_[i] * d.z;
        if (!(cosI > 0.0)) continue;
        // The map is constant along the beam, so a ball of radius r pulls
        // back into a box r |sx| by r |sy| about its centre's image.
        const double cs = sx.x * cx_[i] + sx.y * cy_[i] + sx.z * cz_[i] + beam.s0;
        const double ct = sy.x * cx_[i] + sy.y * cy_[i] + sy.z * cz_[i] + beam.t0;
        const double rs = radius_[i] * reachS, rt = radius_[i] * reachT;
        if (cs + rs < box.low.x || cs - rs > box.high.x || ct + rt < box.low.y || ct - rt > box.high.y) continue;
        visit(i);
      }
    }
    const double rest = beam.weight * (area - covered);
    sums_.unresolved += rest;
    sums_.residual += std::abs(rest);
  }

  // What leaves through facet f where the beam meets it from inside, lit
  // and summed over the outline's area `a`; returns the share reflected.
  double Leave(const Beam& beam, const Facet& f, double cosI, std::span<const Vec2d> outline, double a,
               PatchLight& light, int entry, std::uint64_t path) {
    const double n = o_.refractiveIndex;
    const Fresnel fr = FresnelSplit(n, 1.0, cosI);
    if (fr.total) return 1.0;
    const double r = fr.reflectance();
    const double out = beam.weight * (1.0 - r);
    const Vec3d leaving = Refract(beam.dir, -f.plane.normal, n, cosI, fr.cosT);
    const double c = geometry::Dot(leaving, view_.toViewer);
    const Zone z = c > cosBlocked_ ? kBlocked : c >= cosNear_ ? kNear : c > 0.0 ? kWide : kBehind;
    light.zone[z] += out;
    sums_.zone[z] += out * a;
    if (c > 0.0) {
      light.cosine += out * c;
      sums_.cosine += out * c * a;
      if (z == kBlocked) {
        light.cosineBlocked += out * c;
        sums_.cosineBlocked += out * c * a;
      }
    }
    if (o_.directional != nullptr) {
      const double l =
          out * o_.directional->LightFrom({geometry::Dot(leaving, view_.right), geometry::Dot(leaving, view_.up), c});
      light.directional += l;
      sums_.directional += l * a;
    }
    if (exits_) {
      const std::size_t facet = static_cast<std::size_t>(&f - stone_.facets.data());
      sink_->Leave(Exit{entry, path, static_cast<int>(facet), beam.depth + 1, outline, a, leaving, out});
    }
    return r;
  }

  // What a beam still carries when it is not followed further.
  void GiveUp(const Beam& beam, std::span<const Vec2d> outline, double a, PatchLight& light, int entry) {
    sums_.unresolved += beam.weight * a;
    light.unresolved += beam.weight;
    if (sink_ != nullptr) {
      ++figures_.patches;
      sink_->Patch(entry, outline, light);
    }
  }

  // Part of the beam meets facet f from inside: what leaves is lit, the rest
  // is reflected and traced on while it matters.
  void Hit(const Beam& beam, const Facet& f, double cosI, const Polygon2& hit, double a, PatchLight light,
           int entry) {
    const std::size_t facet = static_cast<std::size_t>(&f - stone_.facets.data());
    Beam next = beam;
    next.path = Extend(beam.path, facet);
    const double r = Leave(beam, f, cosI, hit.corners(), a, light, entry, next.path);
    next.weight = beam.weight * r;
    next.depth = beam.depth + 1;
    const bool deep = next.depth >= o_.depthLimit;
    const bool spent = Spent();
    if (deep || spent || next.weight * a < givenUp_ || !(next.weight > 0.0)) {
      if (deep) ++figures_.depthLimited;
      if (spent) figures_.budgetSpent = true;
      GiveUp(next, hit.corners(), a, light, entry);
      return;
    }
    Turn(next, f.plane, geometry::Reflect(beam.dir, f.plane.normal));
    next.from = static_cast<int>(facet);
    if (next.weight * a < minPower_ || a < minArea_) {
      Chain(next, hit, a, light, entry, f);
      return;
    }
    CountBeam();
    TraceBeam(next, hit, a, light, entry);
  }

  // A beam too weak (or too thin) to be worth splitting at the facets' edges
  // is followed as one ray from a point inside it: each hit sends part out
  // and reflects the rest on, a chain rather than a tree, until what is left
  // is negligible. The whole beam takes that ray's way, so all the light it
  // carries is accounted for, only placed by one ray's fate.
  void Chain(const Beam& beam, const Polygon2& outline, double a, PatchLight& light, int entry, const Facet& from) {
    // The ray's point on the facet it just turned at: the one the beam's
    // map takes to the chosen screen point.
    const Vec2d m = Middle(outline);
    const Vec3d n = from.plane.normal;
    const Vec3d r0 = beam.sx, r1 = beam.sy;
    const Vec3d c0 = geometry::Cross(r1, n), c1 = geometry::Cross(n, r0), c2 = geometry::Cross(r0, r1);
    const double det = geometry::Dot(r0, c0);
    Beam ray = beam;
    if (!(std::abs(det) > 0.0)) {
      sums_.residual += beam.weight * a;
      GiveUp(beam, outline.corners(), a, light, entry);
      return;
    }
    const double b0 = m.x - beam.s0, b1 = m.y - beam.t0, b2 = from.plane.offset;
    Vec3d p = (1.0 / det) * (b0 * c0 + b1 * c1 + b2 * c2);
    for (;;) {
      const Vec3d d = ray.dir;
      double nearest = 0.0;
      int at = RayExit(p, d, ray.from, nearest);
      ++figures_.chainSteps;
      if (at < 0) {
        // Nothing ahead: a stone that does not close.
        sums_.residual += ray.weight * a;
        GiveUp(ray, outline.corners(), a, light, entry);
        return;
      }
      const std::size_t k = static_cast<std::size_t>(at);
      p = p + nearest * d;
      const Facet& f = stone_.facets[k];
      const double cosI = nx_[k] * d.x + ny_[k] * d.y + nz_[k] * d.z;
      const std::uint64_t path = Extend(ray.path, k);
      const double r = Leave(ray, f, cosI, outline.corners(), a, light, entry, path);
      ray.path = path;
      ray.weight *= r;
      ray.depth += 1;
      if (ray.depth >= o_.depthLimit || ray.weight * a < givenUp_ || !(ray.weight > 0.0)) {
        if (ray.depth >= o_.depthLimit) ++figures_.depthLimited;
        GiveUp(ray, outline.corners(), a, light, entry);
        return;
      }
      ray.dir = geometry::Reflect(d, f.plane.normal);
      ray.from = at;
    }
  }

  // The facet a ray from p (on facet `from`) along d leaves the stone's
  // inside through, and how far along. The stone is convex, so that is the
  // plane ahead the ray meets first; trying every plane side by side costs
  // less than walking across edges from a guess (which is right for under a
  // fifth of the hits). -1 when none is ahead.
  int RayExit(Vec3d p, Vec3d d, int from, double& distance) {
    double t = 0.0;
    const int at = planes_.Nearest(p, d, from, t);
    distance = std::max(t, 0.0);
    return at;
  }
  // Buffers for the beams at one depth; made when a beam first gets there,
  // and kept at their address while deeper ones are made.
  struct Level {
    std::vector<Vec2d> pulled;
    std::vector<std::uint32_t> stamps;   // which beam pulled each vertex back last
    std::vector<std::uint32_t> tested;   // which beam clipped each facet last
    std::vector<int> queue;              // facets waiting to be clipped
    Polygon2 hit;
  };
  void Allocate(Level& l) const {
    l.pulled.resize(stone_.vertices.size());
    l.stamps.assign(stone_.vertices.size(), 0);
    l.tested.assign(stone_.facets.size(), 0);
    l.queue.resize(stone_.facets.size());
  }
  Level& LevelAt(int depth) {
    const std::size_t d = static_cast<std::size_t>(depth);
    while (levels_.size() <= d) {
      levels_.push_back(std::make_unique<Level>());
      Allocate(*levels_.back());
    }
    return *levels_[d];
  }

  const Stone& stone_;
  const ViewFrame& view_;
  const Options& o_;
  PatchSink* sink_;
  bool exits_ = false;
  double cosBlocked_ = 1.0, cosNear_ = 0.0, minArea_ = 0.0, minPower_ = 0.0, givenUp_ = 0.0;
  std::vector<std::unique_ptr<Level>> levels_;
  std::vector<Landing> landings_;         // by facet: where the last beams leaving it were found
  std::vector<unsigned> landingNext_;
  // The facets' normals and balls, a number to an array, for the quick misses.
  std::vector<double> nx_, ny_, nz_, cx_, cy_, cz_, radius_, offset_;
  PlaneTable planes_;  // the same planes packed for chains' rays
  std::uint32_t serial_ = 0;
  Polygon2 scratch_;
  std::array<Vec2d, Polygon2::kCapacity> clipper_;
  Sums sums_;
  double entryArea_ = 0.0;
  Figures figures_;
  std::atomic<std::int64_t>* budget_;
  std::int64_t traced_ = 0;  // beams of the view counted so far, as last seen
  int unflushed_ = 0;
};

}  // namespace

namespace {

// What a sink would have been told of one entry's light, kept to be told in
// the order of the entries.
class Recording : public PatchSink {
 public:
  explicit Recording(bool exits) : exits_(exits) {}
  void Patch(int entry, std::span<const Vec2d> outline, const PatchLight& light) override {
    Event e;
    e.patch = true;
    e.entry = entry;
    e.light = light;
    Keep(e, outline);
  }
  bool WantsExits() const override { return exits_; }
  void Leave(const Exit& x) override {
    Event e;
    e.exit = x;
    Keep(e, x.outline);
  }
  void Replay(PatchSink& sink) const {
    for (const Event& e : events_) {
      const std::span<const Vec2d> outline(points_.data() + e.first, e.count);
      if (e.patch) {
        sink.Patch(e.entry, outline, e.light);
      } else {
        Exit x = e.exit;
        x.outline = outline;
        sink.Leave(x);
      }
    }
  }

 private:
  struct Event {
    bool patch = false;
    int entry = 0;
    std::size_t first = 0, count = 0;
    PatchLight light;
    Exit exit;
  };
  void Keep(Event& e, std::span<const Vec2d> outline) {
    e.first = points_.size();
    e.count = outline.size();
    e.exit.outline = {};
    points_.insert(points_.end(), outline.begin(), outline.end());
    events_.push_back(e);
  }
  bool exits_;
  std::vector<Event> events_;
  std::vector<Vec2d> points_;
};

void Add(Sums& to, const Sums& s, double scale) {
  for (int z = 0; z < kZones; ++z) to.zone[static_cast<std::size_t>(z)] += scale * s.zone[static_cast<std::size_t>(z)];
  to.cosine += scale * s.cosine;
  to.cosineBlocked += scale * s.cosineBlocked;
  to.surface += scale * s.surface;
  to.unresolved += scale * s.unresolved;
  to.residual += scale * s.residual;
  to.directional += scale * s.directional;
}

}  // namespace

void AddCounts(Figures& to, const Figures& from) {
  to.beams += from.beams;
  to.chainSteps += from.chainSteps;
  to.patches += from.patches;
  to.depthLimited += from.depthLimited;
  to.overflows += from.overflows;
  to.budgetSpent = to.budgetSpent || from.budgetSpent;
}

namespace {

// The facets the light enters by, with their projected areas.
struct Entries {
  std::vector<std::size_t> facets;
  std::vector<double> areas;
  double total = 0.0;  // the stone's projected area
};

Entries EntriesOf(const Stone& stone, const ViewFrame& view) {
  Entries es;
  Polygon2 outline;
  for (std::size_t e = 0; e < stone.facets.size(); ++e) {
    const Facet& f = stone.facets[e];
    if (!(geometry::Dot(f.plane.normal, view.toViewer) > 0.0)) continue;
    outline.count = 0;
    outline.overflow = false;
    for (int v : stone.CornersOf(f)) outline.Add(Project(view, stone.vertices[static_cast<std::size_t>(v)]));
    es.areas.push_back(std::abs(geometry::SignedArea(outline.corners())));
    es.total += es.areas.back();
    es.facets.push_back(e);
  }
  return es;
}

// Which entries are traced, and how: entry k takes the sums of `same[k]`
// (itself when traced), and a traced one is cut at `cutCount[k]` lines
// through the screen's origin and stands for `parts[k]` like it.
struct Sharing {
  std::vector<std::size_t> same;
  std::vector<std::array<Vec2d, 2>> cuts;
  std::vector<int> cutCount, parts;
  bool any = false;  // some entry is shared or cut
  explicit Sharing(std::size_t n) : same(n), cuts(n), cutCount(n, 0), parts(n, 1) {
    for (std::size_t k = 0; k < n; ++k) same[k] = k;
  }
};

// Under a lighting that only the angle from V sets, an entry facet that a
// turn or mirror of the stone leaving V where it is takes to an earlier one
// takes in the same light, mirrored or turned, so it is given that one's
// sums instead of being traced. An entry facet that mirrors leaving V in
// place take to itself is traced on one side of one mirror (or between two
// neighbouring mirrors, of k mirrors through it face up) and stands for its
// `parts` images.
Sharing ShareBySymmetry(const Stone& stone, const ViewFrame& view, const Entries& es) {
  const std::vector<std::size_t>& entries = es.facets;
  Sharing s(entries.size());
  const std::vector<FacetMap> maps = FacetMapsFixing(stone, SymmetryOf(stone), view.toViewer);
  std::vector<int> at(stone.facets.size(), -1);
  for (std::size_t k = 0; k < entries.size(); ++k) at[entries[k]] = static_cast<int>(k);
  for (std::size_t k = 0; k < entries.size(); ++k) {
    std::vector<Vec3d> mirrors;
    for (const FacetMap& map : maps) {
      const int j = at[static_cast<std::size_t>(map.image[entries[k]])];
      if (j >= 0 && static_cast<std::size_t>(j) < s.same[k]) s.same[k] = static_cast<std::size_t>(j);
      if (map.mirror && static_cast<std::size_t>(j) == k) mirrors.push_back(map.normal);
    }
    if (s.same[k] != k) s.any = true;
    if (s.same[k] != k || mirrors.empty()) continue;
    s.any = true;
    // Keep the side where a mirror's normal m has m . p >= 0: m is level
    // and square to V, so m . p = (m . right) s + (m . up) t on screen.
    const auto keep = [&](Vec3d m) { return Vec2d{geometry::Dot(m, view.up), -geometry::Dot(m, view.right)}; };
    const int count = static_cast<int>(mirrors.size());
    s.cuts[k][0] = keep(mirrors[0]);
    s.cutCount[k] = 1;
    s.parts[k] = 2 * count;
    if (count >= 2) {
      // The neighbouring mirror's plane is pi / count further round; its
      // far side closes the wedge.
      const double c = std::cos(kPiOver(count)), sn = std::sin(kPiOver(count));
      const Vec3d m = mirrors[0];
      s.cuts[k][1] = keep({-(c * m.x - sn * m.y), -(sn * m.x + c * m.y), 0.0});
      s.cutCount[k] = 2;
    }
  }
  return s;
}

Figures TraceEntries(const Stone& stone, const ViewFrame& view, const Options& o, PatchSink* sink, const Entries& es,
                     const Sharing& plan) {
  const std::vector<std::size_t>& entries = es.facets;
  const double total = es.total;
  const std::vector<std::size_t>& same = plan.same;
  const auto& cuts = plan.cuts;
  const std::vector<int>& cutCount = plan.cutCount;
  const std::vector<int>& parts = plan.parts;
  std::vector<std::size_t> traced;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (same[k] == k) traced.push_back(k);
  }
  std::vector<double> tracedArea(entries.size(), 0.0);
  const int n = static_cast<int>(traced.size());
  std::vector<Sums> sums(entries.size());
  std::vector<Figures> counts(entries.size());
  std::atomic<std::int64_t> budget{0};
  const int threads = o.threads > 0 ? o.threads : core::DefaultConcurrency();
  if (threads <= 1 || n < 2) {
    Tracer tracer(stone, view, o, sink, &budget);
    for (const std::size_t k : traced) {
      tracer.TraceEntry(entries[k], total, std::span<const Vec2d>(cuts[k].data(), static_cast<std::size_t>(cutCount[k])),
                        parts[k]);
      tracedArea[k] = tracer.entryArea();
      sums[k] = tracer.sums();
      counts[k] = tracer.counts();
    }
  } else {
    // The entries spread over the threads, each traced whole by one tracer
    // taken from a pool; what the sink is told is kept per entry and told
    // in order afterwards, on this thread.
    std::vector<Recording> records(sink != nullptr ? entries.size() : 0, Recording(sink != nullptr && sink->WantsExits()));
    std::vector<std::unique_ptr<Tracer>> pool;
    std::mutex pooling;
    core::ForEach(threads, 0, n, [&](int t) {
      const std::size_t i = traced[static_cast<std::size_t>(t)];
      PatchSink* to = sink != nullptr ? &records[i] : nullptr;
      std::unique_ptr<Tracer> tracer;
      {
        std::lock_guard<std::mutex> lock(pooling);
        if (!pool.empty()) {
          tracer = std::move(pool.back());
          pool.pop_back();
        }
      }
      if (!tracer) tracer = std::make_unique<Tracer>(stone, view, o, nullptr, &budget);
      tracer->SetSink(to);
      tracer->TraceEntry(entries[i], total, std::span<const Vec2d>(cuts[i].data(), static_cast<std::size_t>(cutCount[i])),
                         parts[i]);
      tracedArea[i] = tracer->entryArea();
      sums[i] = tracer->sums();
      counts[i] = tracer->counts();
      std::lock_guard<std::mutex> lock(pooling);
      pool.push_back(std::move(tracer));
    });
    if (sink != nullptr) {
      for (const Recording& r : records) r.Replay(*sink);
    }
  }
  Sums all;
  Figures g;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    // An image's sums, to its own area: the corners' rounding makes the two
    // differ a little, and each entry's light must add up to its area.
    const std::size_t j = same[k];
    const bool whole = j == k && cutCount[j] == 0;
    Add(all, sums[j], whole || !(tracedArea[j] > 0.0) ? 1.0 : es.areas[k] / tracedArea[j]);
    for (int p = 0; p < parts[j]; ++p) AddCounts(g, counts[j]);
  }
  g.projectedArea = total;
  if (total > 0.0) {
    const auto share = [&](double a) { return a / total; };
    g.headShadow = share(all.zone[kBlocked]);
    g.isoHeadShadow = share(all.zone[kNear] + all.zone[kWide]);
    g.iso = share(all.zone[kBlocked] + all.zone[kNear] + all.zone[kWide]);
    g.window = share(all.zone[kBehind]);
    g.cos = share(all.cosine);
    g.cosHeadShadow = share(all.cosine - all.cosineBlocked);
    g.surface = share(all.surface);
    g.unresolved = share(all.unresolved);
    g.geometryResidual = share(all.residual);
    g.directional = share(all.directional);
  }
  return g;
}

}  // namespace

// The figures come from the symmetric trace whether or not a picture is
// drawn, so that a view's printed figures never depend on it; the picture
// is traced whole (its patches and exits are not mirrored).
Figures TraceLight(const Stone& stone, const ViewFrame& view, const Options& options, PatchSink* sink) {
  Options o = options;
  o.depthLimit = std::max(o.depthLimit, 1);
  const Entries es = EntriesOf(stone, view);
  const Sharing whole(es.facets.size());
  if (o.directional != nullptr) return TraceEntries(stone, view, o, sink, es, whole);
  const Sharing shared = ShareBySymmetry(stone, view, es);
  if (!shared.any) return TraceEntries(stone, view, o, sink, es, whole);
  Figures g = TraceEntries(stone, view, o, nullptr, es, shared);
  if (sink == nullptr) return g;
  const Figures picture = TraceEntries(stone, view, o, sink, es, whole);
  g.patches = picture.patches;
  g.budgetSpent = g.budgetSpent || picture.budgetSpent;
  return g;
}

}  // namespace light
