// From tiers to a stone: every facet's plane clipped by all the others.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "design/design.h"

namespace design {

namespace {

struct V3 {
  double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(double s, V3 a) { return {s * a.x, s * a.y, s * a.z}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Length(V3 a) { return std::sqrt(Dot(a, a)); }

// Sine and cosine of an angle in degrees, exact at multiples of 90 and
// symmetric about them, so that the facets of a symmetric tier come out as
// exact mirror images of each other.
void SinCosDegrees(double degrees, double& s, double& c) {
  double r = std::fmod(degrees, 360.0);
  if (r < 0) r += 360.0;
  double quadrant = std::nearbyint(r / 90.0);
  double rest = (r - 90.0 * quadrant) * (M_PI / 180.0);
  double rs = std::sin(rest), rc = std::cos(rest);
  switch (static_cast<int>(quadrant) & 3) {
    case 0: s = rs; c = rc; break;
    case 1: s = rc; c = -rs; break;
    case 2: s = -rs; c = -rc; break;
    default: s = -rc; c = rs; break;
  }
  if (s == 0.0) s = 0.0;  // no negative zero in a stored normal
  if (c == 0.0) c = 0.0;
}

struct Plane {
  V3 n;
  double d = 0;
  int tier = 0;
  double index = 0;   // reduced to 0 .. |teeth|
  double polar = 0;   // angle of the normal from +z, degrees: the facet order
  std::string name;
};

// Limits that keep the work bounded for any input; real designs stay far below.
constexpr std::size_t kMaxPlanes = 4096;
constexpr std::size_t kMaxPositions = kMaxFacetPositions;
constexpr double kFarthest = 1e12;  // distances are relative; this leaves room for the box below

// Keeps the part of a convex polygon where n.p <= d. Points within eps of
// the plane count as on it, so a plane through a corner adds no sliver.
std::vector<V3> Clip(const std::vector<V3>& poly, V3 n, double d, double eps) {
  std::vector<V3> out;
  std::size_t count = poly.size();
  if (count == 0) return out;
  out.reserve(count + 1);
  for (std::size_t i = 0; i < count; ++i) {
    V3 p = poly[i], q = poly[(i + 1) % count];
    double sp = Dot(n, p) - d, sq = Dot(n, q) - d;
    int cp = sp > eps ? 1 : (sp < -eps ? -1 : 0);
    int cq = sq > eps ? 1 : (sq < -eps ? -1 : 0);
    if (cp <= 0) out.push_back(p);
    if (cp * cq < 0) out.push_back(p + (sp / (sp - sq)) * (q - p));
  }
  return out;
}

// Twice the area vector of a polygon (Newell).
V3 AreaVector(const std::vector<V3>& poly) {
  V3 sum;
  for (std::size_t i = 0; i < poly.size(); ++i) sum = sum + Cross(poly[i], poly[(i + 1) % poly.size()]);
  return sum;
}

std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string IndexText(double index) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", index);
  return buf;
}

// A stored single, without negative zeros (they would only confuse a dump).
float Stored(double v) {
  float f = static_cast<float>(v);
  return f == 0.0f ? 0.0f : f;
}

// Where a far-off corner lies: the side the design leaves open.
std::string OpenSide(V3 p) {
  double horizontal = std::hypot(p.x, p.y);
  if (std::fabs(p.z) >= horizontal) {
    return p.z < 0 ? "below the girdle (no pavilion closes it)" : "above the girdle (no crown closes it)";
  }
  return "sideways (no girdle or facets close it around the axis)";
}

}  // namespace

std::string TierLabel(const Design& design, int tier) {
  const Tier& t = design.tiers[static_cast<std::size_t>(tier)];
  std::string label = "tier " + std::to_string(tier + 1) + " (" +
                      (t.line > 0 ? "line " + std::to_string(t.line) + ", " : std::string()) +
                      (t.pavilion && !std::signbit(t.angle) ? "-" : "") + Fixed(t.angle, 2) + " deg";
  for (const std::string& n : t.names) {
    if (!n.empty()) {
      label += ", " + n;
      break;
    }
  }
  return label + ")";
}

Point3 FacetNormal(const Design& design, double angle, bool pavilion, double index) {
  double sa, ca, sf, cf;
  SinCosDegrees(std::fabs(angle), sa, ca);
  const double gear = std::abs(design.teeth);
  double r = std::fmod(index, gear);
  if (r < 0) r += gear;
  if (r >= gear) r = 0;
  SinCosDegrees(360.0 * (r - design.offset) / design.teeth, sf, cf);
  return {sa * cf, sa * sf, pavilion ? -ca : ca};
}

namespace {

BuildResult Build(const Design& design, bool needTables) {
  BuildResult result;
  auto fail = [&](std::string message) {
    result.ok = false;
    result.error = std::move(message);
    result.stone.reset();
    result.origins.clear();
    result.shapes.clear();
    return std::move(result);
  };

  const int teeth = design.teeth;
  if (teeth == 0 || std::abs(teeth) > 32767) return fail("the index gear has no teeth");
  if (!std::isfinite(design.offset) || std::fabs(design.offset) > 1e9) {
    return fail("the index gear offset is out of range");
  }
  const double gear = std::abs(teeth);
  std::size_t positions = 0;
  for (const Tier& tier : design.tiers) positions += tier.indices.size();
  if (positions > kMaxPositions) {
    return fail("the design lists " + std::to_string(positions) + " facet positions; more than " +
                std::to_string(kMaxPositions) + " make no stone");
  }

  // The planes, each listed once.
  std::vector<Plane> planes;
  for (std::size_t t = 0; t < design.tiers.size(); ++t) {
    const Tier& tier = design.tiers[t];
    if (!std::isfinite(tier.angle) || std::fabs(tier.angle) > 90.0 || !std::isfinite(tier.distance) ||
        std::fabs(tier.distance) > kFarthest) {
      return fail(TierLabel(design, static_cast<int>(t)) + ": angle or distance out of range");
    }
    double a = std::fabs(tier.angle);
    double sa, ca;
    SinCosDegrees(a, sa, ca);
    // A tier's facets go in by index, however the file lists them: the
    // clipping order, and with it every outline's first corner, is the
    // design's own.
    std::vector<std::pair<double, std::size_t>> byIndex;
    for (std::size_t k = 0; k < tier.indices.size(); ++k) {
      double i = tier.indices[k];
      if (!std::isfinite(i) || std::fabs(i) > 1e9) return fail(TierLabel(design, static_cast<int>(t)) + ": index out of range");
      double r = std::fmod(i, gear);
      if (r < 0) r += gear;
      if (r >= gear) r = 0;
      byIndex.emplace_back(r, k);
    }
    std::stable_sort(byIndex.begin(), byIndex.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [r, k] : byIndex) {
      double sf, cf;
      SinCosDegrees(360.0 * (r - design.offset) / teeth, sf, cf);
      Plane p;
      p.n = {sa * cf, sa * sf, tier.pavilion ? -ca : ca};
      p.d = std::fabs(tier.distance);
      p.tier = static_cast<int>(t);
      p.index = r;
      p.polar = tier.pavilion ? 180.0 - a : a;
      p.name = k < tier.names.size() ? tier.names[k] : std::string();
      bool seen = false;
      for (const Plane& q : planes) {
        if (Length(q.n - p.n) < 1e-9 && std::fabs(q.d - p.d) <= 1e-9 * std::max(q.d, p.d)) {
          seen = true;
          break;
        }
      }
      if (seen) continue;
      if (planes.size() >= kMaxPlanes) {
        return fail("the design lists more than " + std::to_string(kMaxPlanes) +
                    " facet planes; no design has so many");
      }
      planes.push_back(std::move(p));
    }
  }
  if (planes.empty()) return fail("the design lists no facet");

  double reach = 0;
  for (const Plane& p : planes) reach = std::max(reach, p.d);
  if (!(reach > 0)) return fail("every facet plane passes through the centre: the design encloses nothing");

  // Each plane's polygon starts as a square far larger than any sensible
  // stone and is cut by the box |x|,|y|,|z| <= box and by every other plane.
  // A corner left on the box shows a side that no facet closes.
  const V3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  std::vector<std::vector<V3>> polys(planes.size());
  double size = 0;
  // The box and the tolerance follow the farthest plane. One far beyond the
  // stone (it is cut away) would leave them too coarse for the stone, so the
  // stone is then cut again at its own size.
  for (int pass = 0; pass < 2; ++pass) {
    const double box = 1e4 * reach;
    const double eps = 1e-9 * reach;
    V3 open;
    bool unbounded = false;
    for (std::size_t i = 0; i < planes.size(); ++i) {
      V3 n = planes[i].n;
      V3 helper = std::fabs(n.z) < 0.9 ? V3{0, 0, 1} : V3{1, 0, 0};
      V3 u = Cross(helper, n);
      u = (1.0 / Length(u)) * u;
      V3 v = Cross(n, u);
      V3 foot = planes[i].d * n;
      double h = 2.0 * box;
      std::vector<V3> poly = {foot + h * u + h * v, foot - h * u + h * v, foot - h * u - h * v,
                              foot + h * u - h * v};
      for (const V3& axis : axes) {
        poly = Clip(poly, axis, box, eps);
        poly = Clip(poly, -1.0 * axis, box, eps);
      }
      for (std::size_t j = 0; j < planes.size() && !poly.empty(); ++j) {
        if (j != i) poly = Clip(poly, planes[j].n, planes[j].d, eps);
      }
      for (const V3& c : poly) {
        if (std::max({std::fabs(c.x), std::fabs(c.y), std::fabs(c.z)}) > 0.5 * box) {
          open = open + (1.0 / Length(c)) * c;
          unbounded = true;
        }
      }
      polys[i] = std::move(poly);
    }
    // The far corners, taken together, point where the stone is open.
    if (unbounded) return fail("the design is unbounded: it is open " + OpenSide(open));

    size = 0;
    for (const auto& poly : polys) {
      for (const V3& c : poly) size = std::max(size, Length(c));
    }
    if (!(size > 0)) return fail("the design encloses nothing");
    if (pass > 0 || reach <= 1e3 * size) break;
    reach = size;
  }
  const double merge = 1e-6 * size;

  // Facet order: normal angle from the crown axis, then tier, then index.
  std::vector<std::size_t> order(planes.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const Plane& p = planes[a];
    const Plane& q = planes[b];
    if (p.polar != q.polar) return p.polar < q.polar;
    if (p.tier != q.tier) return p.tier < q.tier;
    return p.index < q.index;
  });

  // Corners closer than `merge` are one vertex, numbered as first reached.
  std::vector<V3> vertices;
  auto vertexOf = [&](V3 c) {
    for (std::size_t k = 0; k < vertices.size(); ++k) {
      if (Length(vertices[k] - c) <= merge) return static_cast<int>(k);
    }
    vertices.push_back(c);
    return static_cast<int>(vertices.size()) - 1;
  };

  struct Facet {
    std::size_t plane;
    std::vector<int> corners;
  };
  std::vector<Facet> facets;
  std::vector<std::vector<std::string>> dropped(design.tiers.size());
  std::vector<int> listed(design.tiers.size(), 0);
  for (std::size_t i : order) {
    ++listed[static_cast<std::size_t>(planes[i].tier)];
    const std::vector<V3>& poly = polys[i];
    bool hasArea = poly.size() >= 3 && Dot(AreaVector(poly), planes[i].n) > 2.0 * merge * merge;
    std::vector<int> corners;
    if (hasArea) {
      // Vertices are made only for facets that stay, so none is left unused.
      std::vector<V3> distinct;
      for (const V3& c : poly) {
        bool near = false;
        for (const V3& s : distinct) near = near || Length(s - c) <= merge;
        if (!near) distinct.push_back(c);
      }
      hasArea = distinct.size() >= 3;
    }
    if (hasArea) {
      for (const V3& c : poly) {
        int id = vertexOf(c);
        if (corners.empty() || corners.back() != id) corners.push_back(id);
      }
      while (corners.size() > 1 && corners.front() == corners.back()) corners.pop_back();
      hasArea = corners.size() >= 3;
    }
    if (!hasArea) {
      dropped[static_cast<std::size_t>(planes[i].tier)].push_back(IndexText(planes[i].index));
      continue;
    }
    facets.push_back({i, std::move(corners)});
  }

  for (std::size_t t = 0; t < design.tiers.size(); ++t) {
    const auto& gone = dropped[t];
    if (gone.empty()) continue;
    std::string label = TierLabel(design, static_cast<int>(t));
    if (static_cast<int>(gone.size()) == listed[t]) {
      result.warnings.push_back(label + " is cut away entirely by the other facets; dropped");
    } else {
      std::string list;
      for (const std::string& g : gone) list += (list.empty() ? "" : ", ") + g;
      result.warnings.push_back(label + ": the facet" + (gone.size() > 1 ? "s" : "") + " at index " +
                                list + (gone.size() > 1 ? " have" : " has") +
                                " no area; dropped");
    }
  }

  // Volume from the facets' planes and areas: a flat design has none.
  double volume = 0;
  for (const Facet& f : facets) {
    volume += planes[f.plane].d * 0.5 * Dot(AreaVector(polys[f.plane]), planes[f.plane].n) / 3.0;
  }
  if (facets.size() < 4 || !(volume > 1e-9 * size * size * size)) {
    return fail("the design encloses no volume");
  }

  // Capacities of the stone tables: the counts first, then each facet.
  std::string tablesFault;
  std::size_t entries = 0;
  for (const Facet& f : facets) entries += f.corners.size() + 1;
  if (facets.size() > static_cast<std::size_t>(stone::MaxFacets)) {
    tablesFault = "the stone has " + std::to_string(facets.size()) + " facets; a stone file holds at most " +
                  std::to_string(stone::MaxFacets);
  } else if (vertices.size() > static_cast<std::size_t>(stone::MaxVertices)) {
    tablesFault = "the stone has " + std::to_string(vertices.size()) +
                  " vertices; a stone file holds at most " + std::to_string(stone::MaxVertices);
  } else if (entries > static_cast<std::size_t>(stone::MaxOutlineEntries)) {
    tablesFault = "the stone's outlines need " + std::to_string(entries) +
                  " entries; a stone file holds at most " + std::to_string(stone::MaxOutlineEntries);
  }
  for (const Facet& f : facets) {
    if (!tablesFault.empty()) break;
    if (f.corners.size() > static_cast<std::size_t>(stone::MaxFacetCorners)) {
      tablesFault = TierLabel(design, planes[f.plane].tier) + ": the facet at index " +
                    IndexText(planes[f.plane].index) + " has " + std::to_string(f.corners.size()) +
                    " corners; a facet may have at most " + std::to_string(stone::MaxFacetCorners);
    }
  }
  if (!tablesFault.empty() && needTables) return fail(tablesFault);

  // Scaled so that the farthest vertex lies at 0.95.
  double far = 0;
  for (const V3& v : vertices) far = std::max(far, Length(v));
  const double scale = 0.95 / far;

  result.scale = scale;
  result.gear = static_cast<int>(gear);
  result.tablesFault = tablesFault;
  for (const V3& v : vertices) result.vertices.push_back({v.x, v.y, v.z});
  for (const Facet& f : facets) result.outlines.push_back(f.corners);
  std::unique_ptr<stone::StoneData> out;
  if (tablesFault.empty()) {
    out = std::make_unique<stone::StoneData>();
    out->IndexGear = static_cast<std::int16_t>(gear);
    out->FacetCount = static_cast<std::int16_t>(facets.size());
    out->VertexCount = static_cast<std::int16_t>(vertices.size());
    out->FacetEnd[0] = 0;
  }
  // A kept facet's plane must pass the stone's centre by some distance: a
  // .gem stores a plane as its normal over that distance, which 0 (or one
  // too small to divide by) cannot give, and the reader would refuse the file.
  for (const auto& facet : facets) {
    const Plane& p = planes[facet.plane];
    if (!std::isfinite(1.0 / p.d)) {
      return fail(TierLabel(design, p.tier) + ": a distance of 0 puts the facets' plane through the stone's centre");
    }
  }
  int entry = 0;
  for (std::size_t f = 0; f < facets.size(); ++f) {
    const Plane& p = planes[facets[f].plane];
    std::size_t slot = f + 1;
    if (out) {
      out->FacetNormal[slot] = {Stored(p.n.x), Stored(p.n.y), Stored(p.n.z)};
      out->FacetDistance[slot] = Stored(p.d * scale);
      for (int c : facets[f].corners) {
        out->FacetVertexIndex[static_cast<std::size_t>(++entry)] = static_cast<std::int16_t>(c + 1);
      }
      out->FacetVertexIndex[static_cast<std::size_t>(++entry)] = static_cast<std::int16_t>(facets[f].corners.front() + 1);
      out->FacetEnd[slot] = static_cast<std::int16_t>(entry);
    }
    result.origins.push_back({p.tier, p.index, p.name});
    FacetShape shape;
    shape.normal = {p.n.x, p.n.y, p.n.z};
    shape.distance = p.d;
    // Merged corners lie up to the merge distance off the plane; put back
    // on it, they give the plane's distance to rounding.
    for (int c : facets[f].corners) {
      V3 v = vertices[static_cast<std::size_t>(c)];
      v = v - (Dot(p.n, v) - p.d) * p.n;
      shape.corners.push_back({v.x, v.y, v.z});
    }
    result.shapes.push_back(std::move(shape));
  }
  for (std::size_t v = 0; v < vertices.size() && out; ++v) {
    V3 s = scale * vertices[v];
    out->Vertex[v + 1] = {Stored(s.x), Stored(s.y), Stored(s.z)};
  }
  result.stone = std::move(out);
  result.ok = true;
  return result;
}

}  // namespace

BuildResult BuildStone(const Design& design) { return Build(design, true); }

BuildResult BuildSolid(const Design& design) { return Build(design, false); }

}  // namespace design
