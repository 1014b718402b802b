// facetlight-render --catalogue on a folder of hand-made designs.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "light/model.h"
#include "light/solid.h"
#include "light/tilt.h"
#include "support/harness.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int Render(const std::string& args, std::string& err) {
  std::string command = std::string("'") + FACETLIGHT_RENDER_TOOL + "' " + args + " >out.txt 2>err.txt";
  int status = std::system(command.c_str());
  err = ReadAll("err.txt");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CatalogueSheet, TablesEveryDesignOfAFolderWithItsFigures) {
  testing_support::TempFolder folder;
  fs::create_directory("designs");
  std::ofstream("designs/cube.asc") << "x\ng 4 0\nI 1.54\nH Cube\na 0 1 0\na 90 1 0 1 2 3\na -0.0 1 0\n";
  std::ofstream("designs/open.asc") << "x\ng 4 0\na 90 1 0 1 2 3\na 0 1 0\n";
  std::ofstream("designs/notes.txt") << "not a design";
  std::string err;
  ASSERT_EQ(Render("--catalogue designs --png sheet.png --csv table.csv --json table.json --tilts 0:20:10", err), 0)
      << err;
  EXPECT_NE(err.find("1 of 2: cube.asc"), std::string::npos) << err;  // progress, design by design
  EXPECT_NE(err.find("open.asc: "), std::string::npos) << err;
  EXPECT_NE(ReadAll("out.txt").find("1 of 2 designs traced"), std::string::npos);
  EXPECT_EQ(ReadAll("sheet.png").substr(1, 3), "PNG");

  // The cube's figures are those of the light model's own box over the same tilts.
  light::TiltPlan plan;
  plan.tilts = {0, 10, 20};
  plan.azimuths = light::DefaultTiltAzimuths();
  light::Options o;
  o.refractiveIndex = 1.54;
  const light::Figures box = light::TraceTiltCurve(light::Box({1, 1, 1}), plan, o).mean;
  nlohmann::json j = nlohmann::json::parse(ReadAll("table.json"));
  ASSERT_EQ(j["designs"].size(), 2u);
  const nlohmann::json& cube = j["designs"][0];
  EXPECT_EQ(cube["file"], "cube.asc");
  // To far below what a figure shows: see LightFigures.ABuiltCubeTracesAsTheModelsOwnBox.
  // A tilt curve shares the cube's mirrored entry facets, so where a weak
  // beam's ray meets an edge exactly the two can differ by a few 1e-5
  // (the box traced shared and whole agree to 1e-8 at a threshold of 1e-7).
  EXPECT_NEAR(cube["figures"]["iso_head_shadow"].get<double>(), box.isoHeadShadow, 5e-5);
  EXPECT_NEAR(cube["figures"]["window"].get<double>(), box.window, 5e-5);
  EXPECT_NEAR(cube["proportions"]["totalDepthPercent"].get<double>(), 100.0, 1e-9);
  EXPECT_NE(j["designs"][1]["error"].get<std::string>().find("unbounded"), std::string::npos);

  std::istringstream csv(ReadAll("table.csv"));
  std::string header, first, second, extra;
  std::getline(csv, header);
  std::getline(csv, first);
  std::getline(csv, second);
  EXPECT_FALSE(std::getline(csv, extra));
  EXPECT_EQ(header.substr(0, 30), "file,title,index,facets,length");
  EXPECT_EQ(first.substr(0, 34), "cube.asc,Cube,1.5400,6,1.0000,100.");
  EXPECT_EQ(second.rfind("open.asc,", 0), 0u);

  // On request, each design's mesh: the cube 12 mm wide is 12 triangles.
  ASSERT_EQ(Render("--catalogue designs --meshes meshes --mesh-width 12 --tilts 0:0:1 --quiet", err), 0) << err;
  const std::string stl = ReadAll("meshes/cube.stl");
  ASSERT_EQ(stl.size(), 84u + 12 * 50);
  float x = 0;
  for (std::size_t t = 0; t < 12; ++t) {
    for (int k = 0; k < 9; ++k) {
      float v;
      std::memcpy(&v, stl.data() + 84 + 50 * t + 12 + 4 * k, 4);
      x = std::max(x, v);
    }
  }
  EXPECT_FLOAT_EQ(x, 6.0f);
  EXPECT_FALSE(fs::exists("meshes/open.stl"));

  ASSERT_EQ(Render("--catalogue designs", err), 2);
  EXPECT_NE(err.find("give --png, --csv, --json or --meshes"), std::string::npos) << err;
  ASSERT_EQ(Render("--catalogue nowhere --csv t.csv", err), 1);
  EXPECT_NE(err.find("nowhere is not a folder"), std::string::npos) << err;
}

// --json prints the table as JSON on the standard output, as it prints the
// figures in the renderer's other modes; the catalogue's older --json FILE
// still writes the file, with a word that it is deprecated.
TEST(CatalogueSheet, JsonIsTheReportOnTheStandardOutputAsInEveryMode) {
  testing_support::TempFolder folder;
  fs::create_directory("designs");
  std::ofstream("designs/cube.asc") << "x\ng 4 0\nI 1.54\nH Cube\na 0 1 0\na 90 1 0 1 2 3\na -0.0 1 0\n";
  struct Case {
    const char* args;
    const char* file;  // the JSON's file; empty: the standard output
    bool deprecated;
  };
  std::string table;
  for (const Case& c : {Case{"--json", "", false}, Case{"--json -", "", false}, Case{"--json --csv t.csv", "", false},
                        Case{"--json t.json", "t.json", true}, Case{"--json=u.json", "u.json", true}}) {
    std::string err;
    ASSERT_EQ(Render(std::string("--catalogue designs --tilts 0:0:1 --quiet ") + c.args, err), 0) << c.args << err;
    const std::string out = ReadAll("out.txt");
    const std::string json = *c.file ? ReadAll(c.file) : out;
    ASSERT_TRUE(nlohmann::json::accept(json)) << c.args << ": " << json.substr(0, 200);
    EXPECT_EQ(nlohmann::json::parse(json)["designs"][0]["file"], "cube.asc") << c.args;
    if (table.empty()) table = json;
    EXPECT_EQ(json, table) << c.args << ": the same table either way";
    // With the table on the standard output the count of designs goes to the errors' stream.
    EXPECT_NE((*c.file ? out : err).find("1 of 1 designs traced"), std::string::npos) << c.args;
    EXPECT_EQ(err.find("deprecated") != std::string::npos, c.deprecated) << c.args << ": " << err;
    if (c.deprecated) {
      EXPECT_NE(err.find(std::string("give --json > ") + c.file), std::string::npos) << err;
    }
  }
  // The standard output holds one report.
  std::string err;
  ASSERT_EQ(Render("--catalogue designs --tilts 0:0:1 --json --csv -", err), 1);
  EXPECT_NE(err.find("already taken"), std::string::npos) << err;
}

}  // namespace
