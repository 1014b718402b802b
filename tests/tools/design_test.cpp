// The .asc reader and the stone builder on small designs.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "design/design.h"
#include "stone/stone.h"
#include "support/fixtures.h"
#include "support/many_tier_round.h"

namespace {

using design::BuildStone;
using design::ParseAsc;

design::Design Parsed(const std::string& text) {
  design::ParseResult r = ParseAsc(text);
  EXPECT_TRUE(r.ok) << r.error;
  return r.design;
}

const std::string kCube =
    "Facetlight 1\n"
    "g 4 0.0\n"
    "a 90 1 0 n G 1 2 3\n"
    "a 0 1 0 n T\n"
    "a -0.0 1 0 n C\n";

// A regular tetrahedron standing on a face: three faces whose normals
// rise at 1/3, the angle from the girdle plane being acos(1/3).
const std::string kTetrahedron =
    "Facetlight 1\n"
    "g 3 0\n"
    "a 70.528779366 1 0 1 2\n"
    "a -0.0 1 0\n";

struct Counts {
  int facets, vertices, entries;
};

Counts CountsOf(const std::string& text) {
  design::BuildResult b = BuildStone(Parsed(text));
  EXPECT_TRUE(b.ok) << b.error;
  if (!b.ok) return {0, 0, 0};
  const stone::StoneData& s = *b.stone;
  return {s.FacetCount, s.VertexCount, s.FacetEnd[s.FacetCount]};
}

TEST(BuildStone, CubeAndTetrahedronHaveTheirCounts) {
  Counts cube = CountsOf(kCube);
  EXPECT_EQ(cube.facets, 6);
  EXPECT_EQ(cube.vertices, 8);
  EXPECT_EQ(cube.entries, 30);
  Counts tetra = CountsOf(kTetrahedron);
  EXPECT_EQ(tetra.facets, 4);
  EXPECT_EQ(tetra.vertices, 4);
  EXPECT_EQ(tetra.entries, 16);

  design::BuildResult b = BuildStone(Parsed(kTetrahedron));
  ASSERT_TRUE(b.ok);
  EXPECT_EQ(stone::StoneFileImage(*b.stone).size(), 204u);
  EXPECT_TRUE(design::InspectStone(*b.stone).empty());
}

TEST(BuildStone, ScalesTheFarthestVertexTo095AndKeepsThePlaneDistance) {
  design::BuildResult b = BuildStone(Parsed(kCube));
  ASSERT_TRUE(b.ok);
  const stone::StoneData& s = *b.stone;
  double far = 0;
  for (int v = 1; v <= s.VertexCount; ++v) {
    far = std::max<double>(far, std::hypot(s.Vertex[v].x, s.Vertex[v].y, s.Vertex[v].z));
  }
  EXPECT_NEAR(far, 0.95, 1e-6);
  // A cube of half-size 1 has its corners at sqrt(3).
  for (int f = 1; f <= s.FacetCount; ++f) EXPECT_NEAR(s.FacetDistance[f], 0.95 / std::sqrt(3.0), 1e-6);
}

TEST(BuildStone, OutlinesRunCounterClockwiseSeenFromOutside) {
  design::BuildResult b = BuildStone(Parsed(kCube));
  ASSERT_TRUE(b.ok);
  const stone::StoneData& s = *b.stone;
  for (int f = 1; f <= s.FacetCount; ++f) {
    double ax = 0, ay = 0, az = 0;
    for (int k = s.FacetEnd[f - 1] + 1; k < s.FacetEnd[f]; ++k) {
      const stone::Vec3& p = s.Vertex[s.FacetVertexIndex[k]];
      const stone::Vec3& q = s.Vertex[s.FacetVertexIndex[k + 1]];
      ax += p.y * q.z - p.z * q.y;
      ay += p.z * q.x - p.x * q.z;
      az += p.x * q.y - p.y * q.x;
    }
    const stone::Vec3& n = s.FacetNormal[f];
    EXPECT_GT(ax * n.x + ay * n.y + az * n.z, 0) << "facet " << f;
  }
}

TEST(BuildStone, RefusesADesignWithoutAPavilionAsUnbounded) {
  design::BuildResult b = BuildStone(Parsed("x\ng 96 0\na 0 0.5 0\na 40 1 0 24 48 72\n"));
  ASSERT_FALSE(b.ok);
  EXPECT_NE(b.error.find("unbounded"), std::string::npos) << b.error;
  EXPECT_NE(b.error.find("below the girdle"), std::string::npos) << b.error;
  EXPECT_EQ(b.stone, nullptr);
}

TEST(BuildStone, RefusesAFlatDesign) {
  design::BuildResult b = BuildStone(Parsed("x\ng 4 0\na 90 1 0 1 2 3\na 0 0 0\na -0.0 0 0\n"));
  ASSERT_FALSE(b.ok);
  EXPECT_NE(b.error.find("no volume"), std::string::npos) << b.error;
}

TEST(BuildStone, ATierCutAwayEntirelyIsDroppedWithAWarningNamingIt) {
  // Corner facets far outside the cube never touch it.
  design::BuildResult b = BuildStone(Parsed(kCube + "a 45 5 0.5 1.5 2.5 3.5 n K\n"));
  ASSERT_TRUE(b.ok) << b.error;
  EXPECT_EQ(b.stone->FacetCount, 6);
  ASSERT_EQ(b.warnings.size(), 1u);
  EXPECT_EQ(b.warnings[0], "tier 4 (line 6, 45.00 deg, K) is cut away entirely by the other facets; dropped");

  // A deep cut at one corner leaves one facet of the tier without area.
  b = BuildStone(Parsed(kCube + "a 45 1.6 0.5 1.5\na 60 1.2 0.5\n"));
  ASSERT_TRUE(b.ok) << b.error;
  EXPECT_EQ(b.stone->FacetCount, 8);
  ASSERT_EQ(b.warnings.size(), 1u);
  EXPECT_EQ(b.warnings[0], "tier 4 (line 6, 45.00 deg): the facet at index 0.5 has no area; dropped");
}

TEST(BuildStone, ThePlaneListedTwiceIsKeptOnce) {
  // Index 4 is index 0 again on a gear of 4; the table is given twice.
  Counts c = CountsOf("x\ng 4 0\na 90 1 0 1 2 3 4\na 0 1 0\na 0 1.0 0\na -0.0 1 0\n");
  EXPECT_EQ(c.facets, 6);
  EXPECT_EQ(c.vertices, 8);
}

TEST(BuildStone, RefusesWhatTheStoneTablesCannotHold) {
  struct Case {
    std::string girdle;  // a tier line
    std::string figure;  // the figure the message must give
  };
  std::string many, forty;
  for (int i = 0; i < 300; ++i) many += " " + std::to_string(i);
  for (int i = 0; i < 40; ++i) forty += " " + std::to_string(i);
  const Case cases[] = {
      {"g 300 0\na 90 1" + many, "302 facets"},
      {"g 40 0\na 90 1" + forty, "40 corners"},
  };
  for (const Case& c : cases) {
    design::BuildResult b = BuildStone(Parsed("x\n" + c.girdle + "\na 0 0.5 0\na -0.0 0.5 0\n"));
    ASSERT_FALSE(b.ok);
    EXPECT_NE(b.error.find(c.figure), std::string::npos) << b.error;
  }
  // A girdle of 130 facets has 260 corners.
  std::string girdle;
  for (int i = 0; i < 130; ++i) girdle += " " + std::to_string(i);
  design::BuildResult b = BuildStone(Parsed("x\ng 130 0\na 90 1" + girdle + "\na 0 0.5 0\na -0.0 0.5 0\n"));
  ASSERT_FALSE(b.ok);
  EXPECT_NE(b.error.find("260 vertices"), std::string::npos) << b.error;
}

TEST(BuildStone, OrdersFacetsFromTheTableDownTierByTierAndByIndex) {
  // Tiers in a scrambled order; indices out of order and beyond the gear.
  design::Design d = Parsed(
      "x\ng 8 0\n"
      "a -41 1 6 2 0 4 n P\n"
      "a 90 1 1 3 5 7 n G\n"
      "a 0 0.4 0 n T\n"
      "a 35 1 10 0 4 6 n C\n"
      "a -0.0 2 0 n K\n");
  design::BuildResult b = BuildStone(d);
  ASSERT_TRUE(b.ok) << b.error;
  std::vector<std::string> got;
  for (const design::FacetOrigin& o : b.origins) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c%g", "PGTCK"[o.tier], o.index);
    got.push_back(buf);
  }
  // The culet plane at 2 lies below the pavilion's point: it is dropped.
  const std::vector<std::string> want = {"T0", "C0", "C2", "C4", "C6", "G1", "G3", "G5", "G7",
                                         "P0", "P2", "P4", "P6"};
  EXPECT_EQ(got, want);
}

// The order a tier lists its indices in is no part of the design: the
// stone file is the same byte for byte however they are listed.
TEST(BuildStone, TheStoneDoesNotDependOnTheOrderATiersIndicesAreListedIn) {
  const std::string head = "x\ng 96 0\na 0 0.37 00\n";
  const std::string rest = "a 90 1 96 12 24 36 48 60 72 84\na -41 0.67 96 12 24 36 48 60 72 84\n";
  const std::string orders[] = {"96 12 24 36 48 60 72 84", "84 72 60 48 36 24 12 96",
                                "48 12 84 00 36 72 24 60"};
  std::string first;
  for (const std::string& crown : orders) {
    design::BuildResult b = BuildStone(Parsed(head + "a 35 0.59 " + crown + "\n" + rest));
    ASSERT_TRUE(b.ok) << b.error;
    std::string image = stone::StoneFileImage(*b.stone);
    if (first.empty()) first = image;
    EXPECT_EQ(image, first) << crown;
  }
}

// Beyond the stone tables the solid is built all the same, in double
// precision, every corner on the planes of its facets; only the stone
// tables are refused, saying why.
TEST(BuildSolid, TakesADesignBeyondTheStoneTables) {
  const design::Design d = Parsed(fixtures::ManyTierRound());
  design::BuildResult tables = BuildStone(d);
  EXPECT_FALSE(tables.ok);
  EXPECT_NE(tables.error.find("1058 facets; a stone file holds at most 250"), std::string::npos) << tables.error;
  design::BuildResult solid = design::BuildSolid(d);
  ASSERT_TRUE(solid.ok) << solid.error;
  EXPECT_EQ(solid.stone, nullptr);
  EXPECT_EQ(solid.tablesFault, tables.error);
  ASSERT_EQ(solid.shapes.size(), 1058u);
  EXPECT_EQ(solid.vertices.size(), 2112u);
  EXPECT_EQ(solid.shapes.front().corners.size(), 96u);  // the table
  // Every plane touches the unit sphere: each facet's corners lie on it.
  for (std::size_t f = 0; f < solid.shapes.size(); ++f) {
    const design::FacetShape& s = solid.shapes[f];
    EXPECT_EQ(s.distance, 1.0);
    for (int v : solid.outlines[f]) {
      const design::Point3& p = solid.vertices[static_cast<std::size_t>(v)];
      EXPECT_NEAR(s.normal.x * p.x + s.normal.y * p.y + s.normal.z * p.z, 1.0, 1e-9) << "facet " << f + 1;
    }
  }
}

TEST(BuildStone, IndexTurnsTheFacetLikeTheViewersAzimuth) {
  struct Case {
    const char* gear;
    double index;
    float x, y;
  };
  // Index 24 of 96 faces +y, where the view C 90 24 looks from.
  const Case cases[] = {
      {"g 96 0", 24, 0, 1},
      {"g 96 0", 0, 1, 0},
      {"g -96 0", 24, 0, -1},  // teeth counted the other way
      {"g 96 6", 30, 0, 1},    // the offset is taken off first
      {"g 96 0", 120, 0, 1},   // modulo the teeth
  };
  for (const Case& c : cases) {
    std::string text = std::string("x\n") + c.gear + "\na 90 1";
    for (int quarter = 0; quarter < 4; ++quarter) text += " " + std::to_string(c.index + 24 * quarter);
    text += "\na 0 1 0\na -0.0 1 0\n";
    design::BuildResult b = BuildStone(Parsed(text));
    ASSERT_TRUE(b.ok) << b.error;
    bool found = false;
    for (std::size_t f = 0; f < b.origins.size(); ++f) {
      const stone::Vec3& n = b.stone->FacetNormal[f + 1];
      if (std::fabs(b.origins[f].index - std::fmod(c.index, 96.0)) < 1e-9 && n.z == 0.0f) {
        EXPECT_NEAR(n.x, c.x, 1e-7) << c.gear << " index " << c.index;
        EXPECT_NEAR(n.y, c.y, 1e-7) << c.gear << " index " << c.index;
        found = true;
      }
    }
    EXPECT_TRUE(found) << c.gear << " index " << c.index;
    EXPECT_EQ(b.stone->IndexGear, 96);
  }
}

TEST(BuildStone, RefusesADesignItCannotBuildWhateverItsSource) {
  // Built in memory, not parsed: the builder guards its own input.
  design::Design d = Parsed(kCube);
  d.tiers[0].names.clear();  // fewer names than indices is no fault
  EXPECT_TRUE(BuildStone(d).ok);
  struct Case {
    const char* what;
    void (*spoil)(design::Design&);
    std::string error;
  };
  const Case cases[] = {
      {"offset", [](design::Design& x) { x.offset = std::nan(""); }, "offset is out of range"},
      {"teeth", [](design::Design& x) { x.teeth = 0; }, "has no teeth"},
      {"distance", [](design::Design& x) { x.tiers[1].distance = 1e300; }, "out of range"},
      // One face of the cube through its centre: half a cube, which no .gem can hold.
      {"distance 0", [](design::Design& x) { x.tiers[1].distance = 0.0; }, "through the stone's centre"},
      {"distance too small to divide by", [](design::Design& x) { x.tiers[1].distance = -1e-310; },
       "through the stone's centre"},
      {"index", [](design::Design& x) { x.tiers[0].indices[1] = INFINITY; }, "index out of range"},
      {"no tier", [](design::Design& x) { x.tiers.clear(); }, "lists no facet"},
  };
  for (const Case& c : cases) {
    design::Design spoilt = Parsed(kCube);
    c.spoil(spoilt);
    design::BuildResult b = BuildStone(spoilt);
    EXPECT_FALSE(b.ok) << c.what;
    EXPECT_NE(b.error.find(c.error), std::string::npos) << c.what << ": " << b.error;
  }
}

TEST(ParseAsc, ReadsTheRecordsOfADesign) {
  design::Design d = Parsed(
      "Facetlight 1\n"
      "g 96 0.5\n"
      "y 8 y\n"
      "I 1.54\n"
      "H Round\n"
      "H second heading\n"
      "a -40.75 1.2 96 n P1 12\n"
      "24 36 n P3\n"
      "G Cut to a point\n"
      "F a footnote\n");
  EXPECT_EQ(d.teeth, 96);
  EXPECT_DOUBLE_EQ(d.offset, 0.5);
  EXPECT_EQ(d.folds, 8);
  EXPECT_TRUE(d.mirror);
  EXPECT_DOUBLE_EQ(d.refractiveIndex, 1.54);
  EXPECT_EQ(d.headings, (std::vector<std::string>{"Round", "second heading"}));
  EXPECT_EQ(d.footnotes, (std::vector<std::string>{"a footnote"}));
  ASSERT_EQ(d.tiers.size(), 1u);
  const design::Tier& t = d.tiers[0];
  EXPECT_EQ(t.line, 7);
  EXPECT_TRUE(t.pavilion);
  EXPECT_DOUBLE_EQ(t.angle, -40.75);
  EXPECT_EQ(t.indices, (std::vector<double>{96, 12, 24, 36}));
  EXPECT_EQ(t.names, (std::vector<std::string>{"P1", "", "", "P3"}));
  EXPECT_EQ(t.instructions, "Cut to a point");
  EXPECT_TRUE(d.warnings.empty());
}

TEST(ParseAsc, ReadsWhatRealFilesHold) {
  struct Case {
    const char* what;
    std::string text;
    double angle;      // of the first tier
    bool pavilion;
    std::size_t indices;
    std::string title;
  };
  const Case cases[] = {
      {"LF", "x\ng 8 0\nH t\na 40 1 0 2\n", 40, false, 2, "t"},
      {"CRLF", "x\r\ng 8 0\r\nH t\r\na 40 1 0 2\r\n", 40, false, 2, "t"},
      {"CR", "x\rg 8 0\rH t\ra 40 1 0 2\r", 40, false, 2, "t"},
      {"byte-order mark", "\xEF\xBB\xBFx\ng 8 0\nH t\na 40 1 0 2\n", 40, false, 2, "t"},
      {"Windows-1252 degree sign", "x\ng 8 0\nH 40\xB0 crown\na 40 1 0 2\n", 40, false, 2,
       "40\xC2\xB0 crown"},
      {"UTF-8 kept", "x\ng 8 0\nH 40\xC2\xB0\na 40 1 0 2\n", 40, false, 2, "40\xC2\xB0"},
      {"glued keywords", "x\ng8 0.0\nI1.54\nH t\na-40 1 0 2\n", -40, true, 2, "t"},
      {"Unicode minus", "x\ng 8 0\nH t\na \xE2\x88\x92" "40 1 0 2\n", -40, true, 2, "t"},
      {"negative zero is pavilion", "x\ng 8 0\nH t\na -0.0 1 0\n", 0, true, 1, "t"},
      {"culet by negative distance", "x\ng 8 0\nH t\na 0 -0.1 0\n", 0, true, 1, "t"},
      {"tabs and blanks", "x\n\tg  8\t0\n\nH t\n  a 40\t1  0 2  \n", 40, false, 2, "t"},
      {"continued by a number", "x\ng 8 0\nH t\na 40 1 0\n2 4\nn N 6\n", 40, false, 4, "t"},
  };
  for (const Case& c : cases) {
    design::ParseResult r = ParseAsc(c.text);
    ASSERT_TRUE(r.ok) << c.what << ": " << r.error;
    ASSERT_EQ(r.design.tiers.size(), 1u) << c.what;
    const design::Tier& t = r.design.tiers[0];
    EXPECT_EQ(t.angle, c.angle) << c.what;
    EXPECT_EQ(t.pavilion, c.pavilion) << c.what;
    EXPECT_EQ(t.indices.size(), c.indices) << c.what;
    ASSERT_FALSE(r.design.headings.empty()) << c.what;
    EXPECT_EQ(r.design.headings[0], c.title) << c.what;
    EXPECT_EQ(r.design.teeth, 8) << c.what;
  }
}

TEST(ParseAsc, SaysWhatIsWrong) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"x\na 40 1 0\n", "the design has no index gear"},
      {"x\ng 96 0\n", "the design has no tier"},
      {"x\ng 0 0\na 40 1 0\n", "line 2: index gear teeth must be a whole number"},
      {"x\ng 96.5 0\na 40 1 0\n", "line 2: index gear teeth must be a whole number"},
      {"x\ng 96 zero\na 40 1 0\n", "line 2: index gear offset 'zero' is not a number"},
      {"x\ng 96 0\na 95 1 0\n", "line 3: tier angle '95' lies outside -90 to 90 degrees"},
      {"x\ng 96 0\na 40 far 0\n", "line 3: tier distance 'far' is not a number"},
      {"x\ng 96 0\na 40\n", "line 3: a tier needs an angle and a distance"},
      {"x\ng 96 0\na 40 1 0\n4 x5\n", "line 4: 'x5' is not an index position"},
      {"x\ng 96 0\na 40 1 nan\n", "line 3: 'nan' is not an index position"},
  };
  for (const Case& c : cases) {
    design::ParseResult r = ParseAsc(c.text);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.error.substr(0, c.error.size()), c.error) << r.error;
  }
}

TEST(ParseAsc, SkipsRecordsItDoesNotKnowWithAWarning) {
  design::ParseResult r = ParseAsc("x\ng 96 0\nQ what\n7 8\na 40 1 0 G text\n5 6\ng 32 0\n");
  ASSERT_TRUE(r.ok) << r.error;
  // After G the record is text to its end, continuation lines included.
  EXPECT_EQ(r.design.tiers[0].indices, std::vector<double>{0});
  EXPECT_EQ(r.design.tiers[0].instructions, "text 5 6");
  EXPECT_EQ(r.design.teeth, 96);
  ASSERT_EQ(r.design.warnings.size(), 3u);
  EXPECT_EQ(r.design.warnings[0], "line 3: unknown record 'Q'; skipped");
  EXPECT_EQ(r.design.warnings[1], "line 4: continues a tier, but no tier is open; skipped");
  EXPECT_EQ(r.design.warnings[2], "line 7: a second index gear; the first one holds");
}

TEST(InspectStone, NamesWhatIsWrongWithADamagedStone) {
  struct Case {
    const char* what;
    void (*damage)(stone::StoneData&);
    std::string problem;
  };
  const Case cases[] = {
      {"long normal", [](stone::StoneData& s) { s.FacetNormal[1].z = 1.1f; },
       "facet 1: normal has length 1.100000, not 1"},
      {"corner off its plane", [](stone::StoneData& s) { s.Vertex[7].z = 0.6f; },
       "facet 1: corner 3 (vertex 7) lies 0.100000 off the plane of its first corner"},
      {"open outline", [](stone::StoneData& s) { s.FacetVertexIndex[5] = 6; },
       "facet 1: outline does not end with its first corner again"},
      {"inward normal", [](stone::StoneData& s) { s.FacetNormal[3] = {-1, 0, 0}; },
       "outside the plane of facet 3"},
      {"not convex", [](stone::StoneData& s) { std::swap(s.FacetVertexIndex[2], s.FacetVertexIndex[3]); },
       "facet 1 is not convex"},
  };
  EXPECT_TRUE(design::InspectStone(fixtures::Cube()).empty());
  for (const Case& c : cases) {
    stone::StoneData s = fixtures::Cube();
    c.damage(s);
    std::vector<std::string> problems = design::InspectStone(s);
    bool seen = false;
    for (const std::string& p : problems) seen = seen || p.find(c.problem) != std::string::npos;
    EXPECT_TRUE(seen) << c.what << ": " << (problems.empty() ? "no problem found" : problems[0]);
  }
}

TEST(DumpStone, PrintsGearFacetsAndVertices) {
  std::string text = design::DumpStone(fixtures::Tetrahedron());
  EXPECT_EQ(text.substr(0, 23), "index gear 4\nfacets 4\nf");
  EXPECT_NE(text.find("facet   1  normal -0.577350 -0.577350 -0.577350  aux 0.500000  corners 3: 2 3 4 2\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("vertices 4\nvertex   1   0.500000  0.500000  0.500000\n"), std::string::npos) << text;
}

}  // namespace
