// The tests that skip facets far from a beam must not change a picture: with
// them and without, every cache file and every pixel is the same.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "support/fixtures_trace.h"
#include "trace/facet_bounds.h"
#include "trace/raytrace.h"
#include "trace/stats.h"
#include "trace_fixture.h"

namespace trace {
namespace {

namespace fs = std::filesystem;

struct Picture {
  std::string bytes;
  platform::FrameBuffer screen;
  std::int64_t clipCalls = 0;
};

class CullingTest : public trace_testing::TraceTest {
 protected:
  ~CullingTest() override { CullFacets = true; }
  Picture Take(bool cull, float index) {
    CullFacets = cull;
    platform::ClearViewPort();
    const std::string path = Trace(index);
    Picture p{trace_testing::ReadFile(path), platform::Screen(), Stats.clipCalls};
    fs::remove(path);
    return p;
  }
  void Compare(const std::string& what) {
    struct View {
      char side;
      float angle, index, refractive;
    };
    const View views[] = {{'C', 0, 0, 1.54f}, {'C', 0, 0, 2.42f}, {'C', 40, 3, 2.42f}, {'P', 30, 7, 1.76f}};
    for (const View& v : views) {
      SCOPED_TRACE(what + " " + v.side + std::to_string(v.angle) + " " + std::to_string(v.index) + " " +
                   std::to_string(v.refractive));
      UseView(v.side, v.angle, v.index);
      const Picture plain = Take(false, v.refractive);
      const Picture culled = Take(true, v.refractive);
      EXPECT_EQ(culled.bytes, plain.bytes);
      EXPECT_TRUE(culled.screen == plain.screen);
      EXPECT_LE(culled.clipCalls, plain.clipCalls);
    }
  }
};

TEST_F(CullingTest, FixtureStonesPaintTheSame) {
  UseStone(fixtures::TableOverPyramid(), "PYR.XYZ");
  Compare("PYR");
  UseStone(fixtures::Box(0.04f, 0.04f, 0.9f), "BOX.XYZ");
  Compare("thin BOX");
}

TEST_F(CullingTest, BundledDesignsPaintTheSame) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(FACETLIGHT_DESIGNS, ec)) {
    if (e.path().extension() == ".XYZ") files.push_back(e.path());
  }
  if (files.empty()) GTEST_SKIP() << "no bundled designs in " << FACETLIGHT_DESIGNS;
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    stone::StoneData d;
    std::string fault;
    ASSERT_TRUE(stone::ReadStoneFile(f.string(), d, fault)) << f << ": " << fault;
    UseStone(d, f.filename().string());
    Compare(f.filename().string());
  }
}

}  // namespace
}  // namespace trace
