#include "studio/design_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>

#include "design/formats.h"
#include "design/light_objective.h"
#include "studio/geometry.h"
#include "studio/picture.h"

namespace studio {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Extension(const std::string& path) { return Lower(fs::path(path).extension().string()); }

std::string FileName(const std::string& path) { return fs::path(path).filename().string(); }

LoadResult Fail(const std::string& path, const std::string& why) {
  return {nullptr, FileName(path) + " " + why};
}

// Trims the spaces a tier name or heading may carry.
std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

double FaceUpArea(const stone::StoneData& stone) {
  const light::ViewFrame faceUp = ViewOf(Pose{}, stone.IndexGear);
  double area = 0.0;
  for (const Outline& o : FacingOutlines(stone, faceUp)) area += PolygonArea(o.points);
  return area;
}

LoadResult FromStone(const std::string& path, std::unique_ptr<stone::StoneData> data) {
  auto d = std::make_shared<LoadedDesign>();
  d->path = path;
  d->fileName = FileName(path);
  d->title = d->fileName;
  d->radius = StoneRadius(*data);
  d->faceUpArea = FaceUpArea(*data);
  d->lightStone = std::make_shared<light::Stone>(light::FromTables(*data, d->fileName));
  d->stone = std::move(data);
  return {d, ""};
}

LoadResult FromAsc(const std::string& path, design::Design parsed, const std::string& fileName) {
  design::BuildResult built = design::BuildSolid(parsed);
  if (!built.ok) return {nullptr, fileName + ": " + built.error};
  auto d = std::make_shared<LoadedDesign>();
  d->path = path;
  d->fileName = fileName;
  d->title = !parsed.headings.empty() && !Trim(parsed.headings[0]).empty() ? Trim(parsed.headings[0])
                                                                           : fileName;
  d->fromAsc = true;
  d->warnings = parsed.warnings;
  d->warnings.insert(d->warnings.end(), built.warnings.begin(), built.warnings.end());
  d->design = std::move(parsed);
  d->origins = std::move(built.origins);
  d->lightStone = std::make_shared<light::Stone>(design::TracedStone(built, fileName));
  if (!built.stone) {
    // Beyond the viewer's stone tables: the light model's solid alone, so
    // no grey map.
    d->radius = 0.0;
    for (const geometry::Vec3d& v : d->lightStone->vertices) d->radius = std::max(d->radius, std::sqrt(Dot(v, v)));
    const light::ViewFrame faceUp = ViewOf(Pose{}, d->lightStone->gear);
    for (const Outline& o : FacingOutlines(*d->lightStone, faceUp)) d->faceUpArea += PolygonArea(o.points);
    d->warnings.push_back(built.tablesFault + ": the grey map needs a stone file's tables; the light models show it");
    return {d, ""};
  }
  d->radius = StoneRadius(*built.stone);
  d->faceUpArea = FaceUpArea(*built.stone);
  d->stone = std::move(built.stone);
  return {d, ""};
}

}  // namespace

LoadResult LoadDesign(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return Fail(path, "is a folder, not a design file.");
  design::LoadedFile file = design::LoadDesign(path);
  using Fault = design::LoadedFile::Fault;
  switch (file.fault) {
    case Fault::None:
      break;
    case Fault::UnknownKind:
      return Fail(path, "is not a design file (.asc, .gem or .XYZ).");
    case Fault::Unreadable:
      return Fail(path, file.reason + ".");
    case Fault::NotAStone:
      return Fail(path, "cannot be read as a stone: " + file.reason + ".");
    case Fault::NotADesign:
      return Fail(path, "is not a readable design: " + file.reason + ".");
  }
  if (file.stone) {
    if (file.stone->FacetCount < 1 || file.stone->VertexCount < 1) return Fail(path, "holds no facets.");
    return FromStone(path, std::move(file.stone));
  }
  return FromAsc(path, std::move(file.design), FileName(path));
}

LoadResult Rebuild(const LoadedDesign& base, const design::Design& changed) {
  return FromAsc(base.path, changed, base.fileName);
}

int FacetCount(const LoadedDesign& d) {
  if (d.stone) return d.stone->FacetCount;
  return d.lightStone ? static_cast<int>(d.lightStone->facets.size()) : 0;
}

int FacetUnder(const LoadedDesign& d, const light::ViewFrame& view, Vec2 point) {
  if (d.stone) return FacetAt(*d.stone, view, point);
  return d.lightStone ? FacetAt(*d.lightStone, view, point) : 0;
}

FacetLabel LabelFacet(const LoadedDesign& d, int facet) {
  FacetLabel label;
  if (facet < 1 || facet > FacetCount(d)) return label;
  core::Vec3 n;
  if (d.stone) {
    n = d.stone->FacetNormal[facet];
  } else {
    const geometry::Vec3d& m = d.lightStone->facets[static_cast<std::size_t>(facet - 1)].plane.normal;
    n = {static_cast<float>(m.x), static_cast<float>(m.y), static_cast<float>(m.z)};
  }
  label.number = facet;
  label.angle = FacetAngle(n);
  label.index = FacetIndex(n, d.stone ? d.stone->IndexGear : d.lightStone->gear);
  // Without tables the facets are the solid's, one for each origin.
  const bool sameFacets = d.stone || d.origins.size() == d.lightStone->facets.size();
  if (d.fromAsc && sameFacets && facet - 1 < static_cast<int>(d.origins.size())) {
    const design::FacetOrigin& o = d.origins[static_cast<std::size_t>(facet - 1)];
    label.index = o.index;
    if (o.tier >= 0 && o.tier < static_cast<int>(d.design.tiers.size())) {
      const design::Tier& t = d.design.tiers[static_cast<std::size_t>(o.tier)];
      label.angle = t.angle;
      std::string name = o.name;
      for (std::size_t k = 0; name.empty() && k < t.names.size(); ++k) name = t.names[k];
      label.tier = name.empty() ? "tier " + std::to_string(o.tier + 1) : name;
    }
    return label;
  }
  const double a = std::fabs(label.angle);
  label.tier = a < 0.01 ? (label.angle < 0 || n.z < 0 ? "culet" : "table")
               : std::fabs(a - 90.0) < 0.01 ? "girdle"
               : n.z > 0 ? "crown"
                         : "pavilion";
  return label;
}

std::vector<BrowserEntry> ListDesigns(const std::string& folder, std::string& error) {
  std::vector<BrowserEntry> entries;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    error = folder + " is not a folder.";
    return entries;
  }
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  if (ec) {
    error = folder + " cannot be read: " + ec.message() + ".";
    return entries;
  }
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it.depth() >= 2) it.disable_recursion_pending();
    const std::string ext = Extension(it->path().string());
    if (!it->is_regular_file(ec) || (ext != ".asc" && ext != ".gem" && ext != ".xyz")) continue;
    entries.push_back({it->path().string(), fs::relative(it->path(), folder, ec).string()});
  }
  std::sort(entries.begin(), entries.end(),
            [](const BrowserEntry& a, const BrowserEntry& b) { return a.label < b.label; });
  error.clear();
  return entries;
}

}  // namespace studio
