// The bundled designs: each committed stone is exactly what its .asc builds,
// and each is a sound, symmetric stone that the program shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "design/design.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "support/harness.h"

namespace {

namespace fs = std::filesystem;

const fs::path kDesigns = FACETLIGHT_DESIGNS_DIR;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string StoneNameFor(const fs::path& asc) {
  std::string stem = asc.stem().string();
  std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return std::toupper(c); });
  return stem + ".XYZ";
}

std::vector<fs::path> Sources() {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(kDesigns / "src")) {
    if (e.path().extension() == ".asc") out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

struct Built {
  design::Design design;
  design::BuildResult result;
};

Built Build(const fs::path& asc) {
  Built b;
  design::ParseResult p = design::ParseAsc(ReadAll(asc));
  EXPECT_TRUE(p.ok) << asc << ": " << p.error;
  EXPECT_TRUE(p.design.warnings.empty()) << asc << ": " << p.design.warnings[0];
  b.design = p.design;
  b.result = design::BuildStone(p.design);
  EXPECT_TRUE(b.result.ok) << asc << ": " << b.result.error;
  for (const std::string& w : b.result.warnings) ADD_FAILURE() << asc << ": " << w;
  return b;
}

struct P3 {
  double x, y, z;
};

// A facet's shape up to rotation and mirroring: its edge lengths and corner
// cosines, read around the outline from every start and in both directions.
bool Congruent(const std::vector<P3>& a, const std::vector<P3>& b) {
  if (a.size() != b.size()) return false;
  auto signature = [](const std::vector<P3>& p) {
    std::vector<std::pair<double, double>> s;
    std::size_t n = p.size();
    for (std::size_t i = 0; i < n; ++i) {
      P3 u = p[i], v = p[(i + 1) % n], w = p[(i + 2) % n];
      P3 e1{v.x - u.x, v.y - u.y, v.z - u.z}, e2{w.x - v.x, w.y - v.y, w.z - v.z};
      double l1 = std::sqrt(e1.x * e1.x + e1.y * e1.y + e1.z * e1.z);
      double l2 = std::sqrt(e2.x * e2.x + e2.y * e2.y + e2.z * e2.z);
      s.push_back({l1, (e1.x * e2.x + e1.y * e2.y + e1.z * e2.z) / (l1 * l2)});
    }
    return s;
  };
  auto same = [](const std::vector<std::pair<double, double>>& s, const std::vector<std::pair<double, double>>& t,
                 std::size_t shift) {
    for (std::size_t i = 0; i < s.size(); ++i) {
      const auto& q = t[(i + shift) % t.size()];
      if (std::fabs(s[i].first - q.first) > 1e-5 || std::fabs(s[i].second - q.second) > 1e-5) return false;
    }
    return true;
  };
  auto sa = signature(a);
  std::vector<P3> reversed(b.rbegin(), b.rend());
  for (const auto& sb : {signature(b), signature(reversed)}) {
    for (std::size_t shift = 0; shift < sb.size(); ++shift) {
      if (same(sa, sb, shift)) return true;
    }
  }
  return false;
}

TEST(Catalogue, HoldsTheIssuedDesignsUnderShortNames) {
  std::vector<std::string> names;
  for (const fs::path& asc : Sources()) {
    std::string name = StoneNameFor(asc);
    EXPECT_LE(name.size(), 12u) << name;
    EXPECT_TRUE(fs::exists(kDesigns / "XYZ" / name)) << name << " is not built";
    names.push_back(name);
  }
  for (const char* wanted : {"EMERALD.XYZ", "OVAL.XYZ", "PRINCESS.XYZ", "ROUND.XYZ", "SHALLOW.XYZ",
                             "SINGLE.XYZ", "TRILLION.XYZ"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
  }
  // Every committed stone has its source.
  for (const auto& e : fs::directory_iterator(kDesigns / "XYZ")) {
    std::string stem = e.path().stem().string();
    std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_TRUE(fs::exists(kDesigns / "src" / (stem + ".asc"))) << e.path();
  }
}

TEST(Catalogue, EveryStoneIsExactlyWhatItsDesignBuilds) {
  for (const fs::path& asc : Sources()) {
    Built b = Build(asc);
    ASSERT_TRUE(b.result.ok) << asc;
    std::string committed = ReadAll(kDesigns / "XYZ" / StoneNameFor(asc));
    EXPECT_TRUE(stone::StoneFileImage(*b.result.stone) == committed)
        << asc << " builds other bytes than " << StoneNameFor(asc)
        << "; rebuild it with facetlight-design";
  }
}

TEST(Catalogue, EveryStoneIsSoundAndItsTiersAreCongruent) {
  for (const fs::path& asc : Sources()) {
    SCOPED_TRACE(asc.filename().string());
    static stone::StoneData s;
    std::string fault;
    ASSERT_TRUE(stone::ReadStoneFile((kDesigns / "XYZ" / StoneNameFor(asc)).string(), s, fault)) << fault;
    // Planar, convex, closed, every vertex on the inner side of every facet.
    for (const std::string& p : design::InspectStone(s)) ADD_FAILURE() << p;
    EXPECT_GT(design::StoneVolume(s), 0.1);
    for (int f = 1; f <= s.FacetCount; ++f) {
      double length = std::hypot(s.FacetNormal[f].x, s.FacetNormal[f].y, s.FacetNormal[f].z);
      EXPECT_NEAR(length, 1.0, 1e-6) << "facet " << f;
    }

    Built b = Build(asc);
    ASSERT_TRUE(b.result.ok);
    ASSERT_EQ(b.result.origins.size(), static_cast<std::size_t>(s.FacetCount));
    std::map<int, std::vector<P3>> firstOfTier;
    for (int f = 1; f <= s.FacetCount; ++f) {
      std::vector<P3> corners;
      for (int k = s.FacetEnd[f - 1] + 1; k < s.FacetEnd[f]; ++k) {
        const stone::Vec3& v = s.Vertex[s.FacetVertexIndex[k]];
        corners.push_back({v.x, v.y, v.z});
      }
      int tier = b.result.origins[static_cast<std::size_t>(f - 1)].tier;
      auto [it, first] = firstOfTier.emplace(tier, corners);
      if (!first) {
        EXPECT_TRUE(Congruent(it->second, corners))
            << "facet " << f << " differs from the first facet of " << design::TierLabel(b.design, tier);
      }
    }
  }
}

TEST(Catalogue, TheRoundBrilliantHasItsFacetsAndAngles) {
  Built b = Build(kDesigns / "src" / "round.asc");
  ASSERT_TRUE(b.result.ok);
  const stone::StoneData& s = *b.result.stone;
  EXPECT_EQ(s.IndexGear, 96);
  int girdle = 0, crown = 0, pavilion = 0;
  for (int f = 1; f <= s.FacetCount; ++f) {
    float z = s.FacetNormal[f].z;
    (z > 0 ? crown : z < 0 ? pavilion : girdle)++;
  }
  EXPECT_EQ(girdle, 16);
  EXPECT_EQ(crown + pavilion, 57);
  // Facet 1 is the table; the steepest pavilion tier holds the mains.
  EXPECT_EQ(s.FacetNormal[1].z, 1.0f);
  double mains = 90.0;
  for (int f = 1; f <= s.FacetCount; ++f) {
    if (s.FacetNormal[f].z < 0) mains = std::min(mains, std::acos(-s.FacetNormal[f].z) * 180.0 / M_PI);
  }
  EXPECT_NEAR(mains, 40.75, 1e-4);
}

// Pixels drawn in the drawing area, below the prompt line.
int InkedPixels() {
  int inked = 0;
  const platform::FrameBuffer& screen = platform::Screen();
  for (std::size_t i = 20 * platform::kScreenWidth; i < screen.size(); ++i) inked += screen[i] != 0;
  return inked;
}

TEST(Catalogue, TheProgramShowsEveryStoneFromCrownPavilionAndSide) {
  for (const fs::path& asc : Sources()) {
    std::string name = StoneNameFor(asc);
    SCOPED_TRACE(name);
    testing_support::TempFolder folder;
    folder.AddFile("XYZ/" + name, ReadAll(kDesigns / "XYZ" / name));
    platform::HeadlessBackend backend;
    std::vector<int> drawn;
    backend.beforeKey = [&](std::size_t taken) {
      if (taken == 7 || taken == 14 || taken == 22) drawn.push_back(InkedPixels());
    };
    // Choose the stone, then three views, each followed by another key.
    backend.Key(13).Type("C 0 0\r").Key('x').Type("P 0 0\r").Key('x').Type("C 90 0\r").Key(27);
    EXPECT_EQ(testing_support::RunProgram(backend), 0);
    ASSERT_EQ(drawn.size(), 3u);
    for (int ink : drawn) EXPECT_GT(ink, 1500) << "too little outline drawn";
  }
}

}  // namespace
