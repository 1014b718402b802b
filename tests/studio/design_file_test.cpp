#include "studio/design_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "design/formats.h"
#include "support.h"
#include "studio/geometry.h"
#include "studio/scene.h"
#include "studio/studio.h"
#include "support/many_tier_round.h"

namespace studio {
namespace {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    path_ = fs::temp_directory_path() /
            ("studio_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() { fs::remove_all(path_); }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const fs::path p = path_ / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  std::string path() const { return path_.string(); }

 private:
  fs::path path_;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(LoadDesign, EveryCatalogueDesignInBothForms) {
  for (const std::string& name : studio_test::kCatalogue) {
    LoadResult xyz = LoadDesign(studio_test::Xyz(name));
    ASSERT_TRUE(xyz.design) << xyz.error;
    EXPECT_FALSE(xyz.design->fromAsc);
    EXPECT_GT(xyz.design->stone->FacetCount, 3);
    LoadResult asc = LoadDesign(studio_test::Asc(name));
    ASSERT_TRUE(asc.design) << asc.error;
    EXPECT_TRUE(asc.design->fromAsc);
    EXPECT_EQ(asc.design->origins.size(), static_cast<std::size_t>(asc.design->stone->FacetCount));
    EXPECT_NE(asc.design->title, asc.design->fileName) << "the heading is the title";
    EXPECT_GT(asc.design->radius, 0.5);
  }
}

TEST(LoadDesign, AGemDesignOpensWithItsTiers) {
  TempFolder t;
  LoadResult asc = LoadDesign(studio_test::Asc("ROUND"));
  ASSERT_TRUE(asc.design);
  const design::BuildResult built = design::BuildStone(asc.design->design);
  ASSERT_TRUE(built.ok);
  LoadResult gem = LoadDesign(t.Write("round.gem", design::WriteGem(asc.design->design, built)));
  ASSERT_TRUE(gem.design) << gem.error;
  EXPECT_TRUE(gem.design->fromAsc);
  EXPECT_EQ(gem.design->design.tiers.size(), asc.design->design.tiers.size());
  EXPECT_EQ(gem.design->stone->FacetCount, asc.design->stone->FacetCount);
}

TEST(LoadDesign, RefusesWhatIsNoDesignAndSaysWhichFile) {
  TempFolder t;
  const std::string good = Slurp(studio_test::Xyz("ROUND"));
  struct Case {
    std::string path;
    std::string says;
  };
  const Case cases[] = {
      {t.path() + "/missing.asc", "missing.asc cannot be opened"},
      {t.Write("short.XYZ", good.substr(0, 100)), "short.XYZ cannot be read as a stone"},
      {t.Write("noise.xyz", std::string(400, '\x7f')), "noise.xyz cannot be read as a stone"},
      {t.Write("words.asc", "not a design at all\n"), "words.asc is not a readable design"},
      {t.Write("flat.asc", "Test 1\ng 96 0\na 0 0.5 0\n"), "flat.asc"},
      {t.Write("notes.txt", "g 96 0\n"), "notes.txt is not a design file"},
      {t.Write("junk.gem", "not a gem"), "junk.gem"},
      {t.path(), "is a folder"},
  };
  for (const Case& c : cases) {
    LoadResult r = LoadDesign(c.path);
    EXPECT_FALSE(r.design) << c.path;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
  }
}

TEST(LoadDesign, LabelsFacetsByTierFromAscAndByPlaceFromStone) {
  LoadResult asc = LoadDesign(studio_test::Asc("ROUND"));
  ASSERT_TRUE(asc.design);
  const stone::StoneData& s = *asc.design->stone;
  bool sawTable = false, sawMain = false;
  for (int f = 1; f <= s.FacetCount; ++f) {
    const FacetLabel l = LabelFacet(*asc.design, f);
    EXPECT_EQ(l.number, f);
    if (l.tier == "T") {
      sawTable = true;
      EXPECT_DOUBLE_EQ(l.angle, 0.0);
    }
    if (l.tier == "P") {
      sawMain = true;
      EXPECT_DOUBLE_EQ(l.angle, -40.75);
      // The index written for the tier is the way the facet's normal points.
      EXPECT_NEAR(l.index, FacetIndex(s.FacetNormal[f], s.IndexGear), 1e-3);
    }
  }
  EXPECT_TRUE(sawTable && sawMain);

  LoadResult xyz = LoadDesign(studio_test::Xyz("ROUND"));
  ASSERT_TRUE(xyz.design);
  EXPECT_EQ(LabelFacet(*xyz.design, 1).tier, "table");
  const FacetLabel last = LabelFacet(*xyz.design, xyz.design->stone->FacetCount);
  EXPECT_EQ(last.tier, "pavilion");
  EXPECT_LT(last.angle, -30.0);
  EXPECT_EQ(LabelFacet(*xyz.design, 0).number, 0);
}

TEST(ListDesigns, FindsDesignsTwoLevelsDownSorted) {
  TempFolder t;
  t.Write("b.asc", "");
  t.Write("A.XYZ", "");
  t.Write("notes.txt", "");
  t.Write("c.GEM", "");
  t.Write("sub/c.Asc", "");
  t.Write("sub/deeper/d.xyz", "");
  t.Write("sub/deeper/too/deep.asc", "");
  std::string error;
  const std::vector<BrowserEntry> e = ListDesigns(t.path(), error);
  EXPECT_TRUE(error.empty());
  std::vector<std::string> labels;
  for (const BrowserEntry& x : e) labels.push_back(x.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"A.XYZ", "b.asc", "c.GEM", "sub/c.Asc", "sub/deeper/d.xyz"}));

  EXPECT_TRUE(ListDesigns(t.path() + "/none", error).empty());
  EXPECT_NE(error.find("is not a folder"), std::string::npos);
}

// A design beyond the viewer's stone tables opens all the same: the light
// models show it from its solid in double precision; only the grey map,
// which needs a stone file's tables, stays blank, and a warning says so.
TEST(LoadDesign, ADesignOfOverAThousandFacetsOpensForTheLightModels) {
  TempFolder t;
  LoadResult r = LoadDesign(t.Write("big.asc", fixtures::ManyTierRound()));
  ASSERT_TRUE(r.design) << r.error;
  EXPECT_EQ(r.design->stone, nullptr);
  ASSERT_TRUE(r.design->lightStone);
  EXPECT_EQ(r.design->lightStone->facets.size(), 1058u);
  EXPECT_NEAR(r.design->radius, 0.95, 1e-9);
  ASSERT_FALSE(r.design->warnings.empty());
  EXPECT_NE(r.design->warnings.back().find("1058 facets"), std::string::npos) << r.design->warnings.back();
  Shading s;
  s.model = "iso";
  s.refractiveIndex = 1.54;
  const Frame f = RenderFrame(*r.design, Pose{20, 3, 1}, s);
  EXPECT_GT(f.picture.outlines.size(), 300u);
  EXPECT_FALSE(f.picture.fills.empty());
  double area = 0.0;
  for (const Fill& fill : f.picture.fills) area += PolygonArea(fill.points);
  const double percent = 100.0 * area / r.design->faceUpArea;
  EXPECT_NEAR(percent, studio_test::FigureValue(f.figures, "seen_area"), 1e-6 * percent);
  s.model = "greymap";
  EXPECT_TRUE(RenderFrame(*r.design, Pose{}, s).picture.fills.empty());
  // Face up, the middle of the picture is the table, named as in the file.
  EXPECT_EQ(FacetUnder(*r.design, ViewOf(Pose{}, 96), Vec2{0, 0}), 1);
  const FacetLabel table = LabelFacet(*r.design, 1);
  EXPECT_EQ(table.tier, "T");
  EXPECT_EQ(table.angle, 0.0);
  EXPECT_EQ(LabelFacet(*r.design, 1059).number, 0);
}

}  // namespace
}  // namespace studio
