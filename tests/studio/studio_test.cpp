#include "studio/studio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "studio/curve_axes.h"
#include "studio/scene.h"
#include "support.h"
#include "light/settings.h"
#include "material/material.h"

namespace studio {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

fs::path Scratch(const std::string& name) {
  fs::path p = fs::temp_directory_path() / ("studio_state_" + name);
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}


TEST(Studio, OpensTheFolderAndItsFirstDesign) {
  Studio s(FACETLIGHT_DESIGNS_DIR);
  ASSERT_EQ(s.entries().size(), 14u);
  ASSERT_NE(s.design(), nullptr);
  EXPECT_EQ(s.design()->path, s.entries()[0].path);
  EXPECT_FALSE(s.messageIsError());
}

TEST(Studio, AFileThatCannotBeReadKeepsTheLastGoodDesign) {
  const fs::path dir = Scratch("damaged");
  std::ofstream(dir / "BROKEN.XYZ", std::ios::binary) << std::string(37, '\x01');
  Studio s(FACETLIGHT_DESIGNS_DIR);
  ASSERT_TRUE(s.Open(studio_test::Asc("ROUND")));
  const auto before = s.designShared();
  s.SetPose({20, 3, 1});
  EXPECT_FALSE(s.Open((dir / "BROKEN.XYZ").string()));
  EXPECT_TRUE(s.messageIsError());
  EXPECT_NE(s.message().find("BROKEN.XYZ"), std::string::npos) << s.message();
  EXPECT_NE(s.message().find("Still showing round.asc"), std::string::npos) << s.message();
  EXPECT_EQ(s.designShared(), before);
  EXPECT_EQ(s.pose(), (Pose{20, 3, 1}));
  // A folder that is no folder keeps the browser too.
  const auto entries = s.entries();
  EXPECT_FALSE(s.OpenFolder((dir / "nothing").string()));
  EXPECT_EQ(s.entries().size(), entries.size());
  fs::remove_all(dir);
}

TEST(Studio, PoseActions) {
  Studio s(FACETLIGHT_DESIGNS_DIR);
  ASSERT_TRUE(s.Open(studio_test::Xyz("ROUND")));
  ASSERT_EQ(s.gear(), 96);
  s.Drag(12.5, 7.5);  // 7.5 degrees is two index steps of a 96 gear
  EXPECT_DOUBLE_EQ(s.pose().tilt, 12.5);
  EXPECT_DOUBLE_EQ(s.pose().turn, 2.0);
  s.StepTilt(1);
  EXPECT_DOUBLE_EQ(s.pose().tilt, 14.0);  // to the next whole degree
  s.StepIndex(-3);
  EXPECT_DOUBLE_EQ(s.pose().turn, 95.0);
  s.Zoom(2);
  EXPECT_NEAR(s.pose().zoom, 1.21, 1e-12);
  s.Drag(500, 0);
  EXPECT_DOUBLE_EQ(s.pose().tilt, 180.0);
  s.FaceUp();  // everything back: tilt, index and zoom
  EXPECT_EQ(s.pose(), (Pose{0, 0, 1}));
  // Far past the zoom's limit and back the same number of steps is 1 again.
  s.Zoom(100);
  EXPECT_NEAR(s.pose().zoom, kMaxZoom, 0.1 * kMaxZoom);
  EXPECT_LE(s.pose().zoom, kMaxZoom);
  s.Zoom(-100);
  EXPECT_GE(s.pose().zoom, kMinZoom);
  s.Zoom(100);
  const double steps = std::round(std::log(s.pose().zoom) / std::log(1.1));
  for (int i = 0; i < steps; ++i) s.Zoom(-1);
  EXPECT_NEAR(s.pose().zoom, 1.0, 1e-12);
}

// The menu is the wireframe and then the registry's models; a name that is
// neither is refused with the list and the model stays.
TEST(Studio, ModelsAreTheWireframeAndTheRegistrysByName) {
  const std::vector<std::string> menu = AvailableModels();
  ASSERT_EQ(menu.size(), models::All().size() + 1);
  EXPECT_EQ(menu.front(), "wireframe");
  for (std::size_t k = 0; k < models::All().size(); ++k) EXPECT_EQ(menu[k + 1], models::All()[k].name);
  Studio s(FACETLIGHT_DESIGNS_DIR);
  ASSERT_TRUE(s.SetModel("zones"));
  const unsigned version = s.curveVersion();
  EXPECT_FALSE(s.SetModel("Zones"));
  EXPECT_EQ(s.shading().model, "zones");
  EXPECT_EQ(s.curveVersion(), version);
  EXPECT_TRUE(s.messageIsError());
  EXPECT_NE(s.message().find("give wireframe, greymap, iso, cos, zones or fire"), std::string::npos) << s.message();
  EXPECT_TRUE(Previews("fire"));
  EXPECT_FALSE(Previews("greymap"));
  EXPECT_FALSE(Previews("wireframe"));
}

// The slider and the page set the head shadow within the one range every
// program takes: 0 to below 45 degrees.
TEST(Studio, TheHeadShadowStaysInTheModelsRange) {
  Studio s(FACETLIGHT_DESIGNS_DIR);
  for (const auto& [given, kept] : {std::pair{20.0, 20.0}, {-3.0, 0.0}, {44.99, 44.99}}) {
    s.SetHeadShadow(given);
    EXPECT_EQ(s.shading().headShadow, kept) << given;
  }
  for (double beyond : {45.0, 89.0}) {
    s.SetHeadShadow(beyond);
    EXPECT_TRUE(light::HeadShadowFault(s.shading().headShadow).empty()) << beyond;
    EXPECT_GT(s.shading().headShadow, 44.99) << beyond;
  }
}

TEST(Studio, DiamondIsThePresetsIndexFromTheStart) {
  Studio s(FACETLIGHT_DESIGNS_DIR);
  ASSERT_TRUE(s.Open(studio_test::Xyz("ROUND")));  // a stone file says no index
  s.SetModel("iso");
  ASSERT_EQ(s.shading().material, "diamond");
  EXPECT_EQ(s.shading().refractiveIndex, material::Find("diamond")->nD);
  const std::vector<Figure> before = s.CurrentFrame().figures;
  ASSERT_TRUE(s.SetMaterial("diamond"));  // choosing it from the list changes nothing
  const std::vector<Figure> after = s.CurrentFrame().figures;
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t k = 0; k < before.size(); ++k) EXPECT_EQ(before[k].value, after[k].value) << before[k].key;
}

TEST(Studio, TuningSaysWhenItCutsIntoTheGirdleAndTheSavedDesignSaysWhatChanged) {
  const fs::path dir = Scratch("tuned");
  Studio s(FACETLIGHT_DESIGNS_DIR);
  ASSERT_TRUE(s.Open(studio_test::Asc("ROUND")));
  // Tiers turned alone, as with the meets freed: kept, the tiers cut after
  // the mains would follow them and the girdle would stay whole.
  s.SetKeepMeets(false);
  const std::size_t warned = s.design()->warnings.size();
  // The crown's bezels a little steeper stay clear of the girdle.
  ASSERT_TRUE(s.SetTierAngle(2, 35.0));
  EXPECT_EQ(s.design()->warnings.size(), warned);
  // The pavilion mains steepened to 45 degrees at the same distance reach
  // past the girdle's edge (sin 45 > 0.677): built, and said.
  ASSERT_TRUE(s.SetTierAngle(5, 45.0));
  ASSERT_EQ(s.design()->warnings.size(), warned + 1);
  EXPECT_NE(s.design()->warnings.back().find("cut into the girdle"), std::string::npos);
  EXPECT_NE(s.message().find("cut into the girdle"), std::string::npos) << s.message();
  ASSERT_TRUE(s.SetTierAngle(5, 40.75));
  EXPECT_EQ(s.design()->warnings.size(), warned);
  s.SetRefractiveIndex(2.0);
  ASSERT_TRUE(s.SaveAsc((dir / "round-tuned.asc").string())) << s.message();
  const LoadResult saved = LoadDesign((dir / "round-tuned.asc").string());
  ASSERT_TRUE(saved.design) << saved.error;
  EXPECT_EQ(saved.design->title, "Standard round brilliant (tuned)");
  EXPECT_DOUBLE_EQ(saved.design->design.refractiveIndex, 2.0);
  const std::string text = Slurp((dir / "round-tuned.asc").string());
  EXPECT_NE(text.find("Tuned in the studio from round.asc: B angle 34.5 to 35; index 1.54 to 2."), std::string::npos)
      << text;
  fs::remove_all(dir);
}

TEST(Studio, HoverNamesAndClickBlinksTheFacetUnderThePointer) {
  Studio s(FACETLIGHT_DESIGNS_DIR);
  ASSERT_TRUE(s.Open(studio_test::Asc("ROUND")));
  s.Hover(Vec2{0, 0});  // face up, the centre is the table
  ASSERT_NE(s.hovered(), 0);
  ASSERT_TRUE(s.hoveredLabel());
  EXPECT_EQ(s.hoveredLabel()->tier, "T");
  s.Hover(Vec2{10, 10});
  EXPECT_EQ(s.hovered(), 0);
  s.Hover(std::nullopt);
  EXPECT_FALSE(s.hoveredLabel());

  s.Click({0, 0}, 100.0);
  const int table = s.blinkFacet();
  EXPECT_NE(table, 0);
  EXPECT_TRUE(s.BlinkLit(100.05));
  EXPECT_FALSE(s.BlinkLit(100.25));  // off half the period
  EXPECT_TRUE(s.BlinkLit(100.4));
  EXPECT_FALSE(s.BlinkLit(100.0 + kBlinkSeconds + 0.05));
  s.Click({10, 10}, 200.0);
  EXPECT_EQ(s.blinkFacet(), 0);
  EXPECT_FALSE(s.BlinkLit(200.05));
}

TEST(Studio, TierSliderRebuildsTheStoneAndTheFiguresFollow) {
  Studio s(FACETLIGHT_DESIGNS_DIR);
  ASSERT_TRUE(s.Open(studio_test::Asc("ROUND")));
  ASSERT_TRUE(s.tunable());
  s.SetPose({50, 0, 1});
  const unsigned curves = s.curveVersion();
  const auto before = s.designShared();
  const double area = studio_test::FigureValue(s.CurrentFrame().figures, "seen_area");
  // Tier 2 is the bezels at 34.5 degrees: steeper bezels make a taller crown.
  ASSERT_DOUBLE_EQ(before->design.tiers[2].angle, 34.5);
  ASSERT_TRUE(s.SetTierAngle(2, 38.0));
  EXPECT_TRUE(s.tuned());
  EXPECT_NE(s.designShared(), before);
  EXPECT_DOUBLE_EQ(s.design()->design.tiers[2].angle, 38.0);
  EXPECT_TRUE(stone::StoneFileImage(*s.design()->stone) != stone::StoneFileImage(*before->stone));
  EXPECT_NE(studio_test::FigureValue(s.CurrentFrame().figures, "seen_area"), area);
  EXPECT_NE(s.curveVersion(), curves);

  // A pavilion tier keeps its side whatever sign the slider gives.
  ASSERT_TRUE(s.design()->design.tiers[5].pavilion);
  ASSERT_TRUE(s.SetTierAngle(5, 41.0));
  EXPECT_DOUBLE_EQ(s.design()->design.tiers[5].angle, -41.0);
  ASSERT_TRUE(s.SetTierDistance(5, 0.7));
  EXPECT_DOUBLE_EQ(s.design()->design.tiers[5].distance, 0.7);
}

TEST(Studio, TierSlidersKeepTheMeetsUnlessFreed) {
  Studio s(FACETLIGHT_DESIGNS_DIR);
  ASSERT_TRUE(s.Open(studio_test::Asc("ROUND")));
  ASSERT_EQ(s.design()->stone->VertexCount, 57);
  // The bezels turned: upper halves, stars and table follow; no vertex is lost or split.
  ASSERT_TRUE(s.SetTierAngle(2, 37.0));
  EXPECT_EQ(s.design()->stone->VertexCount, 57);
  EXPECT_NE(s.design()->design.tiers[3].distance, 0.660854138);
  // Mains nearly as steep as the lower halves would leave the girdle points:
  // the slider stops where the meets still hold, and says why.
  ASSERT_TRUE(s.SetTierAngle(5, 42.0));
  const double stop = std::fabs(s.design()->design.tiers[5].angle);
  EXPECT_GT(stop, 41.2);
  EXPECT_LT(stop, 41.6);
  EXPECT_EQ(s.design()->stone->VertexCount, 57);
  EXPECT_NE(s.message().find("no longer holds"), std::string::npos) << s.message();
  // Pushed again, it stays where it is.
  const auto kept = s.designShared();
  EXPECT_FALSE(s.SetTierAngle(5, 42.0));
  EXPECT_EQ(s.designShared(), kept);
  // Freed, the tier turns alone and the meets break.
  s.SetKeepMeets(false);
  ASSERT_TRUE(s.SetTierAngle(5, 42.0));
  EXPECT_NE(s.design()->stone->VertexCount, 57);
}

TEST(Studio, ATierChangeTheBuilderRefusesKeepsTheLastGoodStone) {
  Studio s(FACETLIGHT_DESIGNS_DIR);
  ASSERT_TRUE(s.Open(studio_test::Asc("SINGLE")));
  const auto before = s.designShared();
  // Every pavilion tier flattened into the girdle plane leaves the stone open
  // below (with the meets kept, the slider would stop short of that instead).
  s.SetKeepMeets(false);
  bool refused = false;
  for (std::size_t i = 0; i < before->design.tiers.size() && !refused; ++i) {
    if (before->design.tiers[i].pavilion) refused = !s.SetTierAngle(static_cast<int>(i), 90.0);
  }
  ASSERT_TRUE(refused);
  EXPECT_TRUE(s.messageIsError());
  EXPECT_NE(s.message().find("Keeping the last stone"), std::string::npos) << s.message();
  ASSERT_NE(s.design(), nullptr);
  EXPECT_GT(s.design()->stone->FacetCount, 0);
  // A stone without tiers cannot be tuned or saved as .asc.
  ASSERT_TRUE(s.Open(studio_test::Xyz("SINGLE")));
  EXPECT_FALSE(s.SetTierAngle(0, 30.0));
  EXPECT_FALSE(s.SaveAsc((Scratch("xyzsave") / "x.asc").string()));
}

TEST(Studio, SavedTunedDesignOpensWithTheNewAngle) {
  const fs::path dir = Scratch("save");
  Studio s(FACETLIGHT_DESIGNS_DIR);
  ASSERT_TRUE(s.Open(studio_test::Asc("ROUND")));
  ASSERT_TRUE(s.SetTierAngle(5, 41.25));
  const std::string path = (dir / "round-tuned.asc").string();
  ASSERT_TRUE(s.SaveAsc(path));
  const auto tuned = s.designShared();
  ASSERT_TRUE(s.Open(path));
  EXPECT_DOUBLE_EQ(s.design()->design.tiers[5].angle, -41.25);
  EXPECT_TRUE(stone::StoneFileImage(*s.design()->stone) == stone::StoneFileImage(*tuned->stone));
  EXPECT_FALSE(s.SaveAsc((dir / "no" / "such" / "folder.asc").string()));
  EXPECT_TRUE(s.messageIsError());
  fs::remove_all(dir);
}

TEST(Studio, MaterialPresetsSetTheIndexAndAFreeIndexLeavesThem) {
  Studio s(FACETLIGHT_DESIGNS_DIR);
  ASSERT_TRUE(s.Open(studio_test::Asc("ROUND")));
  EXPECT_DOUBLE_EQ(s.shading().refractiveIndex, 1.54) << "the design's own index first";
  const unsigned v = s.curveVersion();
  ASSERT_TRUE(s.SetMaterial("Cubic Zirconia"));
  EXPECT_EQ(s.shading().material, "cubic-zirconia");
  EXPECT_DOUBLE_EQ(s.shading().refractiveIndex, material::Find("cubic-zirconia")->nD);
  EXPECT_NE(s.curveVersion(), v);
  EXPECT_FALSE(s.SetMaterial("unobtainium"));
  EXPECT_TRUE(s.messageIsError());
  EXPECT_EQ(s.shading().material, "cubic-zirconia");
  s.SetRefractiveIndex(1.9);
  EXPECT_TRUE(s.shading().material.empty());
  EXPECT_DOUBLE_EQ(s.shading().refractiveIndex, 1.9);
  // A chosen index holds when another design opens.
  ASSERT_TRUE(s.Open(studio_test::Asc("OVAL")));
  EXPECT_DOUBLE_EQ(s.shading().refractiveIndex, 1.9);
}

TEST(Studio, ADesignsIndexThatIsNoRefractiveIndexIsNotTaken) {
  const fs::path dir = fs::temp_directory_path() / ("studio_index_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    std::ifstream round(studio_test::Asc("ROUND"));
    std::ofstream huge(dir / "huge.asc");
    std::string line;
    while (std::getline(round, line)) huge << (line.rfind("I ", 0) == 0 ? "I 1e300" : line) << "\n";
  }
  Studio s(FACETLIGHT_DESIGNS_DIR);
  const double before = s.shading().refractiveIndex;
  ASSERT_TRUE(s.Open((dir / "huge.asc").string()));
  EXPECT_DOUBLE_EQ(s.shading().refractiveIndex, before);
  fs::remove_all(dir);
}

TEST(Studio, PinnedDesignIsShownAtTheSamePose) {
  Studio s(FACETLIGHT_DESIGNS_DIR);
  ASSERT_TRUE(s.Open(studio_test::Xyz("ROUND")));
  s.Pin();
  ASSERT_TRUE(s.Open(studio_test::Xyz("SHALLOW")));
  s.SetPose({35, 4, 1});
  ASSERT_NE(s.pinned(), nullptr);
  EXPECT_EQ(s.pinned()->fileName, "ROUND.XYZ");
  const std::optional<Frame> pinned = s.PinnedFrame();
  ASSERT_TRUE(pinned);
  const Frame alone = RenderFrame(*s.pinned(), s.pose(), s.shading());
  EXPECT_EQ(studio_test::FigureValue(pinned->figures, "seen_area"), studio_test::FigureValue(alone.figures, "seen_area"));
  EXPECT_NE(studio_test::FigureValue(pinned->figures, "seen_area"), studio_test::FigureValue(s.CurrentFrame().figures, "seen_area"));
  s.Unpin();
  EXPECT_FALSE(s.PinnedFrame());
}

TEST(Studio, CurvesFollowTheRangeAndAPointTurnsTheStone) {
  Studio s(FACETLIGHT_DESIGNS_DIR);
  ASSERT_TRUE(s.Open(studio_test::Xyz("ROUND")));
  s.SetPose({0, 6, 1});
  s.SetCurveRange({-10, 20, 2.5});
  const TiltCurves c = s.CurrentCurves();
  ASSERT_EQ(c.tilts.size(), 13u);
  EXPECT_DOUBLE_EQ(c.tilts.back(), 20.0);
  EXPECT_DOUBLE_EQ(c.turn, 6.0);
  ASSERT_FALSE(c.figures.empty());
  for (const auto& row : c.values) EXPECT_EQ(row.size(), c.tilts.size());
  // The value at a point is the figure of that pose.
  s.HoverCurvePoint(c, 4);
  EXPECT_DOUBLE_EQ(s.pose().tilt, 0.0);
  const Frame f = s.CurrentFrame();
  for (std::size_t k = 0; k < c.figures.size(); ++k) {
    EXPECT_DOUBLE_EQ(c.values[k][4], studio_test::FigureValue(f.figures, c.figures[k].key));
  }
  // A tilt alone does not ask for the curves again; a turn does.
  const unsigned v = s.curveVersion();
  s.Drag(5, 0);
  EXPECT_EQ(s.curveVersion(), v);
  s.StepIndex(1);
  EXPECT_NE(s.curveVersion(), v);
  // Leaving the curves gives back the pose the user had.
  s.HoverCurvePoint(c, 8);
  s.LeaveCurves();
  EXPECT_EQ(s.pose(), (Pose{5, 7, 1}));
}

TEST(Studio, ARangeTheCurvesCannotTakeIsRefusedAloud) {
  Studio s(FACETLIGHT_DESIGNS_DIR);
  ASSERT_TRUE(s.Open(studio_test::Xyz("ROUND")));
  ASSERT_TRUE(s.SetCurveRange({-10, 20, 2.5}));
  const CurveRange kept = s.curveRange();
  const unsigned v = s.curveVersion();
  for (const CurveRange bad : {CurveRange{0, 10, 0}, CurveRange{0, 10, -1}, CurveRange{30, 10, 1},
                               CurveRange{10, 10, 1}, CurveRange{0, 90, 0.01}, CurveRange{-200, 10, 1},
                               CurveRange{0, std::nan(""), 1}}) {
    EXPECT_FALSE(s.SetCurveRange(bad)) << bad.start << " " << bad.end << " " << bad.step;
    EXPECT_TRUE(s.messageIsError());
    EXPECT_NE(s.message().find("kept from -10 to 20 by 2.5"), std::string::npos) << s.message();
    EXPECT_EQ(s.curveRange(), kept);
  }
  EXPECT_EQ(s.curveVersion(), v);
}

TEST(Studio, ExportWritesPicturesFiguresAndCurves) {
  const fs::path dir = Scratch("export");
  Studio s(FACETLIGHT_DESIGNS_DIR);
  ASSERT_TRUE(s.Open(studio_test::Xyz("ROUND")));
  s.Pin();
  ASSERT_TRUE(s.Open(studio_test::Asc("OVAL")));
  s.SetCurveRange({0, 10, 5});
  s.ShowFigure("facing_facets", false);
  const std::vector<std::string> files = s.Export(dir.string());
  ASSERT_EQ(files.size(), 8u) << s.message();
  for (const std::string& f : files) EXPECT_GT(fs::file_size(f), 40u) << f;
  EXPECT_EQ(Slurp((dir / "oval.png").string()).substr(1, 3), "PNG");
  EXPECT_NE(Slurp((dir / "oval.svg").string()).find("<svg"), std::string::npos);
  const std::string csv = Slurp((dir / "oval-figures.csv").string());
  EXPECT_EQ(csv.substr(0, csv.find('\n')), "figure,oval.asc,ROUND.XYZ (pinned)");
  const auto figures = nlohmann::json::parse(Slurp((dir / "oval-figures.json").string()));
  ASSERT_EQ(figures["designs"].size(), 2u);
  EXPECT_EQ(figures["designs"][0]["figures"]["seen_area"].get<double>(),
            studio_test::FigureValue(s.CurrentFrame().figures, "seen_area"));
  const auto curves = nlohmann::json::parse(Slurp((dir / "oval-curves.json").string()));
  EXPECT_EQ(curves["tilt"].size(), 3u);
  const std::string curveCsv = Slurp((dir / "oval-curves.csv").string());
  EXPECT_EQ(std::count(curveCsv.begin(), curveCsv.end(), '\n'), 4);
  EXPECT_EQ(Slurp((dir / "oval-curves.png").string()).substr(1, 3), "PNG");
  // A figure switched off leaves the plot but stays in the tables.
  EXPECT_TRUE(curves["figures"].contains("facing_facets"));
  for (const auto& e : fs::directory_iterator(dir)) {
    EXPECT_EQ(e.path().extension(), e.path().extension() == ".tmp" ? ".none" : e.path().extension());
  }
  // A folder standing at an export's name is not replaced.
  fs::remove(dir / "oval.svg");
  fs::create_directories(dir / "oval.svg");
  EXPECT_TRUE(s.Export(dir.string()).empty());
  EXPECT_NE(s.message().find("oval.svg is a folder"), std::string::npos) << s.message();
  EXPECT_TRUE(fs::is_directory(dir / "oval.svg"));
  // An export folder that cannot be made is told, not ignored.
  std::ofstream(dir / "file") << "x";
  EXPECT_TRUE(s.Export((dir / "file" / "sub").string()).empty());
  EXPECT_TRUE(s.messageIsError());
  fs::remove_all(dir);
}

TEST(Studio, EachUnitOfTheCurvesGetsAnAxisThatHoldsItsValues) {
  Studio s(FACETLIGHT_DESIGNS_DIR);
  ASSERT_TRUE(s.Open(studio_test::Asc("ROUND")));
  s.SetModel("iso");
  s.ShowFigure("facing_facets", true);
  s.ShowFigure("seen_area", true);
  ASSERT_TRUE(s.SetCurveRange({0, 40, 5}));
  const TiltCurves c = s.CurrentCurves();
  const CurvePlan plan = PlanCurves({&c, nullptr}, [&](const std::string& key) { return s.FigureShown(key); });
  std::map<std::string, const CurveAxis*> byUnit;
  for (const CurveAxis& a : plan.axes) byUnit[a.unit] = &a;
  ASSERT_TRUE(byUnit.count(kShareUnit) && byUnit.count("facets") && byUnit.count(kPercentFaceUp));
  EXPECT_EQ(byUnit[kShareUnit]->ticks.lo, 0.0);
  EXPECT_EQ(byUnit[kShareUnit]->ticks.hi, 1.0);
  for (std::size_t k = 0; k < c.figures.size(); ++k) {
    if (!s.FigureShown(c.figures[k].key)) continue;
    const CurveAxis& a = *byUnit[c.figures[k].unit];
    EXPECT_NE(std::find(a.keys.begin(), a.keys.end(), c.figures[k].key), a.keys.end());
    for (double v : c.values[k]) {
      EXPECT_GE(v, a.ticks.lo - 1e-9 * a.ticks.step) << c.figures[k].key;
      EXPECT_LE(v, a.ticks.hi + 1e-9 * a.ticks.step) << c.figures[k].key;
    }
  }
  // Face up the whole outline is seen; tilted, less of it.
  const auto& area = c.values[static_cast<std::size_t>(
      std::find_if(c.figures.begin(), c.figures.end(), [](const Figure& f) { return f.key == "seen_area"; }) -
      c.figures.begin())];
  EXPECT_NEAR(area.front(), 100.0, 1e-6);
  EXPECT_LT(area.back(), 90.0);
  EXPECT_EQ(plan.tilt.lo, 0.0);
  EXPECT_EQ(plan.tilt.hi, 40.0);
  EXPECT_EQ(plan.tiltLabels.front(), "0");
  EXPECT_EQ(plan.tiltLabels.back(), "40");
}

}  // namespace
// A zoom is the window's: the cache draws the same picture again without a
// trace; a change of pose or shading traces anew.
TEST(Studio, AZoomDoesNotTraceAgain) {
  Studio s(FACETLIGHT_DESIGNS_DIR);
  ASSERT_NE(s.design(), nullptr);
  s.SetModel("greymap");
  s.Drag(12.0, 0.0);
  FrameCache cache;
  const Frame first = cache.Get(s.designShared(), s.pose(), s.shading());
  ASSERT_FALSE(first.picture.fills.empty());
  s.Zoom(4);
  ASSERT_NE(s.pose().zoom, 1.0);
  const Frame zoomed = cache.Get(s.designShared(), s.pose(), s.shading());
  EXPECT_EQ(cache.traces(), 1);
  // What a fresh trace at the zoomed pose gives.
  const Frame fresh = RenderFrame(*s.design(), s.pose(), s.shading());
  ASSERT_EQ(zoomed.picture.fills.size(), fresh.picture.fills.size());
  ASSERT_EQ(zoomed.figures.size(), fresh.figures.size());
  for (std::size_t k = 0; k < fresh.figures.size(); ++k) EXPECT_EQ(zoomed.figures[k].value, fresh.figures[k].value);
  s.Drag(1.0, 0.0);
  cache.Get(s.designShared(), s.pose(), s.shading());
  EXPECT_EQ(cache.traces(), 2);
  s.SetModel("iso");
  cache.Get(s.designShared(), s.pose(), s.shading());
  cache.Get(s.designShared(), s.pose(), s.shading());
  EXPECT_EQ(cache.traces(), 3);
}

}  // namespace studio
