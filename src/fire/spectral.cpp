#include "fire/spectral.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <unordered_map>

#include "core/parallel.h"
#include "geometry/polygon.h"

namespace fire {

using geometry::Box2;
using geometry::Polygon2;
using geometry::Vec2d;
using geometry::Vec3d;

namespace {

struct Piece {
  int first = 0, count = 0;  // into a shared list of points, counter-clockwise
  Box2 box;
  color::Xyz xyz;      // a piece of the picture: its light, weighted into colour
  double value = 0.0;  // a patch of one wavelength: the light it returns
};

struct Leaving {
  Vec3d dir;
  int entry = 0;
  int exit = 0;
  int depth = 0;
  double weightArea = 0.0;
};

// One wavelength's picture: its patches by entry facet, each with the light
// it returns, and (for F and C) where every beam left.
class Collect : public light::PatchSink {
 public:
  Collect(std::size_t facets, bool patches, bool exits) : byFacet_(facets), patches_(patches), exits_(exits) {}

  void Patch(int entry, std::span<const Vec2d> outline, const light::PatchLight& light) override {
    if (!patches_ || outline.size() < 3) return;
    Piece p;
    p.first = static_cast<int>(points_.size());
    p.box = geometry::Bounds(outline);
    p.value = light.directional;
    // Clipping leaves corners a rounding error apart; as an edge of a
    // clipper such a pair has no direction to speak of and would cut away
    // part of whatever it clips, so the patch keeps one of them.
    const double tol = 1e-10 * ((p.box.high.x - p.box.low.x) + (p.box.high.y - p.box.low.y));
    const bool reverse = geometry::SignedArea(outline) < 0.0;
    const std::size_t n = outline.size();
    for (std::size_t i = 0; i < n; ++i) {
      const Vec2d q = outline[reverse ? n - 1 - i : i];
      if (static_cast<int>(points_.size()) > p.first) {
        const Vec2d d = q - points_.back();
        if (std::abs(d.x) + std::abs(d.y) <= tol) continue;
      }
      points_.push_back(q);
    }
    while (static_cast<int>(points_.size()) - p.first > 1) {
      const Vec2d d = points_.back() - points_[static_cast<std::size_t>(p.first)];
      if (std::abs(d.x) + std::abs(d.y) > tol) break;
      points_.pop_back();
    }
    p.count = static_cast<int>(points_.size()) - p.first;
    if (p.count < 3) {
      points_.resize(static_cast<std::size_t>(p.first));
      return;
    }
    byFacet_[static_cast<std::size_t>(entry)].push_back(p);
  }
  bool WantsExits() const override { return exits_; }
  void Leave(const light::Exit& e) override {
    Leaving& l = leaving_[e.path];
    l.dir = e.direction;
    l.entry = e.entryFacet;
    l.exit = e.facet;
    l.depth = e.depth;
    l.weightArea += e.weight * e.area;
  }

  std::vector<std::vector<Piece>> byFacet_;
  std::vector<Vec2d> points_;
  std::unordered_map<std::uint64_t, Leaving> leaving_;

 private:
  bool patches_, exits_;
};

void Load(Polygon2& poly, std::span<const Vec2d> corners) {
  poly.count = 0;
  poly.overflow = false;
  for (const Vec2d& c : corners) poly.Add(c);
}

std::span<const Vec2d> CornersOf(const std::vector<Vec2d>& points, const Piece& p) {
  return {points.data() + p.first, static_cast<std::size_t>(p.count)};
}

double AngleDegrees(Vec3d a, Vec3d b) {
  return std::atan2(geometry::Length(geometry::Cross(a, b)), geometry::Dot(a, b)) * 180.0 / std::numbers::pi;
}

bool Near(double a, double b) { return std::abs(a - b) < 1e-9; }

enum class Side { kLeft, kRight, kBoth };

// Where a polygon lies against the directed line a -> b, by the same test
// ClipToLeftOf makes (left: cross >= 0).
Side SideOf(std::span<const Vec2d> p, Vec2d a, Vec2d b) {
  const Vec2d edge = b - a;
  bool left = false, right = false;
  for (const Vec2d& c : p) {
    if (geometry::Cross(edge, c - a) >= 0.0) {
      left = true;
    } else {
      right = true;
    }
    if (left && right) return Side::kBoth;
  }
  return right ? Side::kRight : Side::kLeft;
}

// Whether an edge of the patch `q` (convex, counter-clockwise) has the
// whole of `p` strictly on its right: then they do not overlap, and cutting
// p by q would leave nothing but rounding. (The pieces' own edges are not
// tried: cutting leaves some a rounding error long, of no direction.)
bool Apart(std::span<const Vec2d> p, std::span<const Vec2d> q) {
  for (std::size_t k = 0; k < q.size(); ++k) {
    const Vec2d a = q[k], edge = q[k + 1 == q.size() ? 0 : k + 1] - a;
    bool all = true;
    for (const Vec2d& c : p) {
      if (geometry::Cross(edge, c - a) >= 0.0) {
        all = false;
        break;
      }
    }
    if (all) return true;
  }
  return false;
}

}  // namespace

std::vector<double> FraunhoferLines() {
  return {material::kLineG, material::kLineF, material::kLineD, material::kLineC, material::kLineB};
}

namespace {

// One entry facet's part of the picture: pieces and their corners.
struct Layer {
  std::vector<Piece> pieces;
  std::vector<Vec2d> points;
};

// What laying one wavelength on a run of a layer's pieces made: the pieces
// that now stand for them, in order, with the area of every sliver left
// dark, in the order they were found.
struct Laid {
  std::vector<Piece> pieces;
  std::vector<Vec2d> points;
  std::vector<double> slivers;
};

// A wavelength's lit patches on one facet, in the order they are laid on
// (by their left edges), and a grid of cells over them, each listing the
// patches whose boxes meet it, so that a piece meets only the patches near it.
class Lit {
 public:
  void Clear() { patches_.clear(); }
  void Add(const Piece* q) { patches_.push_back(q); }
  bool Empty() const { return patches_.empty(); }

  void Index() {
    std::sort(patches_.begin(), patches_.end(),
              [](const Piece* a, const Piece* b) { return a->box.low.x < b->box.low.x; });
    box_ = patches_.front()->box;
    for (const Piece* q : patches_) {
      box_.low.x = std::min(box_.low.x, q->box.low.x);
      box_.low.y = std::min(box_.low.y, q->box.low.y);
      box_.high.x = std::max(box_.high.x, q->box.high.x);
      box_.high.y = std::max(box_.high.y, q->box.high.y);
    }
    // About one cell a patch, as square as the patches' box allows.
    const double w = box_.high.x - box_.low.x, h = box_.high.y - box_.low.y;
    const double n = static_cast<double>(patches_.size());
    const double side = w > 0.0 && h > 0.0 ? std::sqrt(w * h / n) : 0.0;
    nx_ = side > 0.0 ? static_cast<int>(std::clamp(std::ceil(w / side), 1.0, n)) : 1;
    ny_ = side > 0.0 ? static_cast<int>(std::clamp(std::ceil(h / side), 1.0, n)) : 1;
    sx_ = w > 0.0 ? nx_ / w : 0.0;
    sy_ = h > 0.0 ? ny_ / h : 0.0;
    start_.assign(static_cast<std::size_t>(nx_ * ny_) + 1, 0);
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t i = 0; i < patches_.size(); ++i) {
        const Box2& b = patches_[i]->box;
        const int x0 = X(b.low.x), x1 = X(b.high.x), y0 = Y(b.low.y), y1 = Y(b.high.y);
        for (int y = y0; y <= y1; ++y) {
          for (int x = x0; x <= x1; ++x) {
            const std::size_t c = static_cast<std::size_t>(y * nx_ + x);
            if (pass == 0) {
              ++start_[c + 1];
            } else {
              items_[static_cast<std::size_t>(fill_[c]++)] = static_cast<int>(i);
            }
          }
        }
      }
      if (pass == 0) {
        for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
        items_.assign(static_cast<std::size_t>(start_.back()), 0);
        fill_.assign(start_.begin(), start_.end() - 1);
      }
    }
  }

  // The patches whose boxes meet `b`, in the order they are laid on.
  void Near(const Box2& b, std::vector<int>& found) const {
    found.clear();
    if (!b.Overlaps(box_)) return;
    const int x0 = X(b.low.x), x1 = X(b.high.x), y0 = Y(b.low.y), y1 = Y(b.high.y);
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const std::size_t c = static_cast<std::size_t>(y * nx_ + x);
        for (int k = start_[c]; k < start_[c + 1]; ++k) {
          const int i = items_[static_cast<std::size_t>(k)];
          if (b.Overlaps(patches_[static_cast<std::size_t>(i)]->box)) found.push_back(i);
        }
      }
    }
    if (x0 != x1 || y0 != y1) {
      std::sort(found.begin(), found.end());
      found.erase(std::unique(found.begin(), found.end()), found.end());
    }
  }
  const Piece& operator[](int i) const { return *patches_[static_cast<std::size_t>(i)]; }

 private:
  // Cells by a monotonic map, so that boxes that meet share a cell.
  int X(double x) const { return std::clamp(static_cast<int>((x - box_.low.x) * sx_), 0, nx_ - 1); }
  int Y(double y) const { return std::clamp(static_cast<int>((y - box_.low.y) * sy_), 0, ny_ - 1); }

  std::vector<const Piece*> patches_;
  Box2 box_;
  int nx_ = 1, ny_ = 1;
  double sx_ = 0.0, sy_ = 0.0;
  std::vector<int> start_, items_, fill_;
};

// Runs of pieces laid on as one task: small enough to share the work of a
// face of a few large facets, large enough that a task's cost is the work.
constexpr std::size_t kRun = 32;

// Lays the patches of `lit` (corners in `patchPoints`, light weighted by
// `w`) on pieces [begin, end) of `layer`.
void LayOn(const Layer& layer, std::size_t begin, std::size_t end, const Lit& lit,
           const std::vector<Vec2d>& patchPoints, const color::Xyz& w, double minArea, Laid& out) {
  std::vector<Vec2d>& points = out.points;
  // Buffers kept by each thread from run to run.
  struct Scratch {
    Polygon2 subject, outside, scratch;
    std::vector<Piece> open, rest;
    std::vector<int> near;
  };
  thread_local std::unique_ptr<Scratch> kept;
  if (!kept) kept = std::make_unique<Scratch>();
  Scratch& buffers = *kept;
  Polygon2 &subject = buffers.subject, &outside = buffers.outside, &scratch = buffers.scratch;
  std::vector<Piece> &open = buffers.open, &rest = buffers.rest;
  std::vector<int>& near = buffers.near;
  const auto place = [&](std::vector<Piece>& into, const Polygon2& poly, double area, const color::Xyz& xyz) {
    if (poly.count < 3 || !(area > minArea)) {
      out.slivers.push_back(area);
      return;
    }
    Piece n;
    n.first = static_cast<int>(points.size());
    n.count = poly.count;
    n.box = geometry::Bounds(poly.corners());
    n.xyz = xyz;
    points.insert(points.end(), poly.corners().begin(), poly.corners().end());
    into.push_back(n);
  };
  const auto keep = [&](std::vector<Piece>& into, const Polygon2& poly, const color::Xyz& xyz) {
    place(into, poly, std::abs(geometry::SignedArea(poly.corners())), xyz);
  };
  for (std::size_t i = begin; i < end; ++i) {
    // A piece not cut keeps its corners in the layer's list, marked by a
    // negative start; the parts cut from it have theirs in the run's own.
    Piece r = layer.pieces[i];
    r.first = -1 - r.first;
    // The patches of one wavelength do not overlap: a part inside one is
    // done, the parts outside it go on to the next.
    open.assign(1, r);
    lit.Near(r.box, near);
    for (std::size_t j = 0; j < near.size() && !open.empty(); ++j) {
      const Piece& q = lit[near[j]];
      const std::span<const Vec2d> qc = CornersOf(patchPoints, q);
      const double v = q.value;
      // The parts the patch leaves go to `rest`, in order, only from the
      // first part it may cut: until then they are the open ones as they are.
      bool cutting = false;
      for (std::size_t m = 0; m < open.size(); ++m) {
        const Piece& part = open[m];
        if (!part.box.Overlaps(q.box)) {
          if (cutting) rest.push_back(part);
          continue;
        }
        const std::span<const Vec2d> pc =
            part.first < 0
                ? std::span<const Vec2d>(layer.points.data() + (-1 - part.first), static_cast<std::size_t>(part.count))
                : CornersOf(points, part);
        // Half the parts whose boxes meet a patch do not overlap it; told
        // apart before any cutting, they stay whole as they would after it.
        if (Apart(pc, qc)) {
          if (cutting) rest.push_back(part);
          continue;
        }
        if (!cutting) {
          rest.assign(open.begin(), open.begin() + static_cast<std::ptrdiff_t>(m));
          cutting = true;
        }
        // Cut by the patch's edges in turn: what lies right of an edge is
        // outside the patch and keeps the part's light. An edge with the
        // whole part on one side cuts nothing. The two buffers take
        // turns, so nothing is copied; a part no edge cuts is not copied
        // at all.
        const std::size_t restBefore = rest.size(), pointsBefore = points.size(), sliversBefore = out.slivers.size();
        bool whole = pc.size() <= static_cast<std::size_t>(Polygon2::kCapacity), gone = false;
        if (!whole) Load(subject, pc);
        Polygon2* from = &subject;
        Polygon2* to = &scratch;
        for (std::size_t k = 0; k < qc.size() && (whole || from->count > 0); ++k) {
          const Vec2d a = qc[k], b = qc[k + 1 == qc.size() ? 0 : k + 1];
          const Side side = SideOf(whole ? pc : from->corners(), a, b);
          if (side == Side::kLeft) continue;
          if (side == Side::kRight) {
            gone = true;
            break;
          }
          if (whole) {
            Load(subject, pc);
            whole = false;
          }
          geometry::ClipToLeftOf(*from, b, a, outside);
          if (outside.count > 0) keep(rest, outside, part.xyz);
          geometry::ClipToLeftOf(*from, a, b, *to);
          std::swap(from, to);
        }
        const std::span<const Vec2d> inside = whole ? pc : from->corners();
        const double area = gone ? 0.0 : std::abs(geometry::SignedArea(inside));
        if (gone || inside.size() < 3 || !(area > minArea)) {
          // No real overlap: the part stays whole.
          rest.resize(restBefore);
          points.resize(pointsBefore);
          out.slivers.resize(sliversBefore);
          rest.push_back(part);
          continue;
        }
        const color::Xyz lit{part.xyz.x + w.x * v, part.xyz.y + w.y * v, part.xyz.z + w.z * v};
        if (whole) {
          // Inside the patch: the same corners, only lit.
          Piece n = part;
          n.xyz = lit;
          out.pieces.push_back(n);
        } else {
          place(out.pieces, *from, area, lit);
        }
      }
      if (cutting) std::swap(open, rest);
    }
    out.pieces.insert(out.pieces.end(), open.begin(), open.end());
  }
}

}  // namespace

SpectralPicture TraceSpectral(const light::Stone& stone, const light::ViewFrame& view,
                              const material::Material& material, const light::DirectionalLighting& lighting,
                              const SpectralOptions& options) {
  const color::SpectralWeights weights(options.wavelengths);
  const std::size_t nw = options.wavelengths.size();
  SpectralPicture out;

  light::Options o = options.light;
  o.directional = &lighting;
  const int threads = o.threads > 0 ? o.threads : core::DefaultConcurrency();
  const auto run = [&](double nm, Collect& sink) {
    light::Options at = o;
    at.refractiveIndex = material.IndexAt(nm);
    return light::TraceLight(stone, view, at, &sink);
  };

  // The face starts as the entry facets, dark; each wavelength's lit patches
  // are then laid on, facet by facet: a piece a patch overlaps splits into
  // the part inside it, which gains the patch's light, and the parts outside
  // it, convex each, cut off by the patch's edges in turn. Pieces tile the
  // face throughout, each with one colour; the dark stays in large pieces.
  // Every piece is laid on by itself, so runs of them are shared among the
  // threads and put back in order: the picture is the same on any number.
  const std::size_t nf = stone.facets.size();
  std::vector<Layer> regions(nf);
  for (std::size_t e = 0; e < nf; ++e) {
    const light::Facet& f = stone.facets[e];
    if (!(geometry::Dot(f.plane.normal, view.toViewer) > 0.0)) continue;
    std::vector<Vec2d>& points = regions[e].points;
    Piece p;
    for (int v : stone.CornersOf(f)) points.push_back(light::Project(view, stone.vertices[v]));
    p.count = static_cast<int>(points.size());
    if (geometry::SignedArea(points) < 0.0) std::reverse(points.begin(), points.end());
    p.box = geometry::Bounds(points);
    regions[e].pieces.push_back(p);
  }
  double minArea = 0.0, sliverArea = 0.0;
  Collect* sinkF = nullptr;
  Collect* sinkC = nullptr;
  std::vector<Collect> sinks;
  std::vector<Lit> lit(nf);
  struct Task {
    std::size_t facet, begin, end;
  };
  std::vector<Task> tasks;
  std::vector<std::size_t> facetTasks;  // where each facet's runs start, and the end
  std::vector<Laid> laid;
  // The wavelengths are traced side by side, each spreading its entry
  // facets over the same threads; and the F and C lines for the spread, on
  // their own when the picture's wavelengths do not include them.
  std::vector<double> traced = options.wavelengths;
  std::size_t atF = traced.size(), atC = traced.size();
  for (std::size_t k = 0; k < nw; ++k) {
    if (Near(traced[k], material::kLineF)) atF = k;
    if (Near(traced[k], material::kLineC)) atC = k;
  }
  if (atF == nw) {
    atF = traced.size();
    traced.push_back(material::kLineF);
  }
  if (atC == nw) {
    atC = traced.size();
    traced.push_back(material::kLineC);
  }
  for (std::size_t k = 0; k < traced.size(); ++k) {
    sinks.emplace_back(nf, k < nw, k >= nw || Near(traced[k], material::kLineF) || Near(traced[k], material::kLineC));
  }
  sinkF = &sinks[atF];
  sinkC = &sinks[atC];
  std::vector<light::Figures> traces(traced.size());
  core::ForEach(threads, 0, static_cast<int>(traced.size()), [&](int k) {
    const std::size_t i = static_cast<std::size_t>(k);
    traces[i] = run(traced[i], sinks[i]);
  });
  for (std::size_t k = 0; k < nw; ++k) {
    Collect& sink = sinks[k];
    out.figures.perWavelength.push_back(traces[k]);
    if (k == 0) minArea = o.sliverShare * out.figures.perWavelength[0].projectedArea;
    const color::Xyz w = weights.WeightOf(static_cast<int>(k));
    tasks.clear();
    for (std::size_t e = 0; e < nf; ++e) {
      Lit& l = lit[e];
      l.Clear();
      for (const Piece& q : sink.byFacet_[e]) {
        if (q.value > 0.0) l.Add(&q);
      }
      if (l.Empty()) continue;
      l.Index();
      const std::size_t n = regions[e].pieces.size();
      for (std::size_t b = 0; b < n; b += kRun) tasks.push_back({e, b, std::min(n, b + kRun)});
    }
    laid.resize(tasks.size());
    for (Laid& l : laid) {
      l.pieces.clear();
      l.points.clear();
      l.slivers.clear();
    }
    core::ForEach(threads, 0, static_cast<int>(tasks.size()), [&](int t) {
      const Task& task = tasks[static_cast<std::size_t>(t)];
      LayOn(regions[task.facet], task.begin, task.end, lit[task.facet], sink.points_, w, minArea,
            laid[static_cast<std::size_t>(t)]);
    });
    // The runs' pieces, in order, become their facets' layers, facet by
    // facet on the threads; only the corners of pieces that tile the face
    // are kept, or the cut pieces' corners would pile up with every
    // wavelength. The slivers are summed in the runs' order.
    std::int64_t pieceCount = 0;
    facetTasks.clear();
    for (std::size_t t = 0; t < tasks.size(); ++t) {
      if (t == 0 || tasks[t].facet != tasks[t - 1].facet) facetTasks.push_back(t);
    }
    facetTasks.push_back(tasks.size());
    core::ForEach(threads, 0, static_cast<int>(facetTasks.size()) - 1, [&](int g) {
      const std::size_t from = facetTasks[static_cast<std::size_t>(g)], to = facetTasks[static_cast<std::size_t>(g) + 1];
      const std::size_t e = tasks[from].facet;
      Layer next;
      std::size_t pieces = 0, corners = 0;
      for (std::size_t t = from; t < to; ++t) {
        pieces += laid[t].pieces.size();
        for (const Piece& r : laid[t].pieces) corners += static_cast<std::size_t>(r.count);
      }
      next.pieces.reserve(pieces);
      next.points.reserve(corners);
      for (std::size_t t = from; t < to; ++t) {
        const Laid& l = laid[t];
        for (Piece r : l.pieces) {
          const auto c = r.first < 0 ? regions[e].points.begin() + (-1 - r.first) : l.points.begin() + r.first;
          r.first = static_cast<int>(next.points.size());
          next.points.insert(next.points.end(), c, c + r.count);
          next.pieces.push_back(r);
        }
      }
      regions[e] = std::move(next);
    });
    for (const Laid& l : laid) {
      for (double a : l.slivers) sliverArea += a;
    }
    for (const Layer& l : regions) pieceCount += static_cast<std::int64_t>(l.pieces.size());
    sink.points_.clear();
    sink.points_.shrink_to_fit();
    sink.byFacet_.clear();
    if (pieceCount > options.mostRegions && k + 1 < nw) {
      out.figures.regionBudgetSpent = true;
      break;
    }
  }

  const double total = out.figures.perWavelength.empty() ? 0.0 : out.figures.perWavelength[0].projectedArea;
  out.projectedArea = total;
  const color::Xyz white = weights.White();
  // Each piece's area and chroma on the threads, facet by facet; the sums
  // in the pieces' order.
  std::vector<std::size_t> firstRegion(nf + 1, 0);
  for (std::size_t e = 0; e < nf; ++e) firstRegion[e + 1] = firstRegion[e] + regions[e].pieces.size();
  const std::size_t count = firstRegion[nf];
  std::vector<double> areas(count), chromas(count);
  if (options.keepRegions) out.regions.resize(count);
  core::ForEach(threads, 0, static_cast<int>(nf), [&](int f) {
    const std::size_t e = static_cast<std::size_t>(f);
    const Layer& layer = regions[e];
    for (std::size_t i = 0; i < layer.pieces.size(); ++i) {
      const Piece& r = layer.pieces[i];
      const std::size_t j = firstRegion[e] + i;
      const auto c = CornersOf(layer.points, r);
      areas[j] = std::abs(geometry::SignedArea(c));
      chromas[j] = color::Chroma(color::LabFromXyz(r.xyz, white));
      if (options.keepRegions) out.regions[j] = {static_cast<int>(e), {c.begin(), c.end()}, r.xyz, chromas[j]};
    }
  });
  double chromaArea = 0.0, fireArea = 0.0, luminanceArea = 0.0;
  for (std::size_t e = 0; e < nf; ++e) {
    for (std::size_t i = 0; i < regions[e].pieces.size(); ++i) {
      const std::size_t j = firstRegion[e] + i;
      chromaArea += chromas[j] * areas[j];
      luminanceArea += regions[e].pieces[i].xyz.y * areas[j];
      if (chromas[j] > options.fireChroma) fireArea += areas[j];
    }
  }
  out.figures.regions = static_cast<std::int64_t>(count);

  double angleSum = 0.0, weightSum = 0.0;
  out.matched.reserve(sinkF->leaving_.size());
  const Vec3d V = view.toViewer;
  for (const auto& [path, f] : sinkF->leaving_) {
    const auto it = sinkC->leaving_.find(path);
    if (it == sinkC->leaving_.end()) continue;
    const Leaving& c = it->second;
    MatchedPair m{path, f.entry, f.exit, f.depth, f.dir, c.dir, AngleDegrees(f.dir, c.dir),
                  0.5 * (f.weightArea + c.weightArea), geometry::Dot(f.dir, V) > 0.0 && geometry::Dot(c.dir, V) > 0.0};
    if (m.returned) {
      angleSum += m.angleDegrees * m.weightArea;
      weightSum += m.weightArea;
      ++out.figures.matchedPaths;
    }
    out.matched.push_back(m);
  }

  if (total > 0.0) {
    out.figures.fire = chromaArea / total;
    out.figures.fireArea = fireArea / total;
    out.figures.luminance = luminanceArea / total;
    out.figures.slivers = sliverArea / total;
  }
  out.figures.spread = weightSum > 0.0 ? angleSum / weightSum : 0.0;
  return out;
}

color::Rgb ShownColour(const ColourRegion& r, double exposure) {
  const color::Xyz xyz{exposure * r.xyz.x, exposure * r.xyz.y, exposure * r.xyz.z};
  return color::SrgbEncode(color::LinearSrgbFromXyz(xyz));
}

}  // namespace fire
