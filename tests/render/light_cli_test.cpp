// facetlight-render's light model as a user runs it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "models/models.h"
#include "paint/paint.h"
#include "render/light_cli.h"
#include "render/light_draw.h"
#include "support/harness.h"
#include "support/many_tier_round.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int code = 0;
  std::string out, err;
};

Outcome Render(std::vector<std::string> args) {
  args.insert(args.begin(), "facetlight-render");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  Outcome r;
  EXPECT_TRUE(render::WantsLightModel(static_cast<int>(argv.size()), argv.data()));
  r.code = render::LightMain(static_cast<int>(argv.size()), argv.data(), out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

std::string Stone(const char* name) { return std::string(FACETLIGHT_DESIGNS_DIR) + "/XYZ/" + name; }

class LightCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("light-cli-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string File(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

std::string Head(const std::string& path, std::size_t n) {
  std::ifstream f(path, std::ios::binary);
  std::string s(n, '\0');
  f.read(s.data(), static_cast<std::streamsize>(n));
  return s.substr(0, static_cast<std::size_t>(f.gcount()));
}

TEST_F(LightCli, OneViewWritesPicturesAndBalancedFigures) {
  for (const char* lighting : {"iso", "cos", "zones"}) {
    const Outcome r = Render({Stone("ROUND.XYZ"), "--view", "C 10 3", "--light", lighting, "--material", "diamond",
                          "--png", File("p.png"), "--svg", File("p.svg"), "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_DOUBLE_EQ(j["refractive_index"].get<double>(), 2.417);
    const auto& f = j["figures"];
    EXPECT_NEAR(f["iso"].get<double>() + f["window"].get<double>() + f["surface"].get<double>() +
                    f["unresolved"].get<double>(),
                1.0, 1e-9);
    EXPECT_EQ(Head(File("p.png"), 8), "\x89PNG\r\n\x1a\n");
    EXPECT_NE(Head(File("p.svg"), 400).find("<svg"), std::string::npos);
    EXPECT_GT(fs::file_size(File("p.svg")), 20000u);  // one path per patch
  }
}

TEST_F(LightCli, TiltCurveGivesEveryPoseAndTheirMean) {
  const Outcome r = Render({Stone("ROUND.XYZ"), "--tilt-curve", "-10:10:5", "--ri", "2.42", "--csv", File("t.csv"),
                        "--plot", File("t.svg"), "--plot", File("t.png"), "--json", "--quiet"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const nlohmann::json j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j["poses"].size(), 20u);  // 4 axes by 5 tilts
  double sum = 0;
  for (const auto& p : j["poses"]) sum += p["figures"]["iso"].get<double>();
  EXPECT_NEAR(j["mean"]["iso"].get<double>(), sum / 20, 1e-12);
  std::ifstream csv(File("t.csv"));
  std::string line;
  int lines = 0;
  while (std::getline(csv, line)) ++lines;
  EXPECT_EQ(lines, 21);
  EXPECT_EQ(Head(File("t.png"), 4), "\x89PNG");
  EXPECT_NE(Head(File("t.svg"), 400).find("<svg"), std::string::npos);
  // Axes of one's own, as gear positions.
  const Outcome two = Render({Stone("ROUND.XYZ"), "--tilt-curve", "-5:5:5", "--tilt-axes", "0,24", "--ri", "2.42",
                              "--json", "--quiet"});
  ASSERT_EQ(two.code, 0) << two.err;
  const nlohmann::json t = nlohmann::json::parse(two.out);
  EXPECT_EQ(t["poses"].size(), 6u);
  EXPECT_EQ(t["axes_azimuth_deg"], nlohmann::json::parse("[0.0, 90.0]"));
  // Progress goes to standard error unless asked not to.
  const Outcome loud = Render({Stone("ROUND.XYZ"), "--tilt-curve", "0:4:2", "--ri", "2.42"});
  EXPECT_NE(loud.err.find("12/12 poses"), std::string::npos) << loud.err;
  EXPECT_NE(loud.out.find("tilt-averaged figures"), std::string::npos);
}

TEST_F(LightCli, CompareRanksTheShallowRoundBelowTheRoundInQuartz) {
  const Outcome r = Render({"--compare", Stone("ROUND.XYZ"), Stone("SHALLOW.XYZ"), "--tilt-curve", "0:10:5", "--material",
                        "quartz", "--json", "--quiet", "--csv", File("c.csv"), "--plot", File("c.png")});
  ASSERT_EQ(r.code, 0) << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j["designs"].size(), 2u);
  EXPECT_GT(j["designs"][0]["mean"]["iso"].get<double>(), j["designs"][1]["mean"]["iso"].get<double>() + 0.1);
  EXPECT_TRUE(fs::exists(File("c.png")));
  // One row per design; the material's name holds a comma, so it is quoted.
  std::ifstream csv(File("c.csv"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(csv, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].rfind("ROUND.XYZ,\"Quartz (amethyst, citrine)\",1.544,", 0), 0u) << lines[1];
}

TEST_F(LightCli, BadRequestsSayWhatIsWrongAndWriteNothing) {
  const std::string png = File("never.png");
  struct Case {
    std::vector<std::string> args;
    const char* message;
    int code;  // 1: the input fails; 2: the command line is wrong
  } cases[] = {
      {{Stone("ROUND.XYZ"), "--light", "sunny", "--ri", "2.42", "--png", png}, "give iso, cos or zones", 2},
      {{Stone("ROUND.XYZ"), "--light", "iso", "--material", "unobtainium", "--png", png}, "not a known material", 2},
      {{Stone("ROUND.XYZ"), "--light", "iso", "--png", png}, "give --material NAME or --ri N", 2},
      {{Stone("ROUND.XYZ"), "--light", "iso", "--ri", "0.9", "--png", png}, "greater than 1", 2},
      {{Stone("ROUND.XYZ"), "--light", "iso", "--ri", "1e155", "--png", png}, "below 10", 2},
      {{Stone("ROUND.XYZ"), "--light", "iso", "--ri", "2.42", "--view", "C 0x10 0", "--png", png}, "--view", 2},
      {{Stone("ROUND.XYZ"), "--light", "iso", "--ri", "2.42", "--view", "C 45", "--png", png}, "--view", 2},
      {{Stone("ROUND.XYZ"), "--tilt-curve", "-30:30:0.001", "--ri", "2.42", "--csv", File("c.csv")}, "more than 20000", 2},
      {{Stone("ROUND.XYZ"), "--light", "iso", "--ri", "2.42", "--pdf", File("x.pdf")}, "only colour pictures", 2},
      {{Stone("ROUND.XYZ"), "--colour", "--light", "iso", "--ri", "2.42", "--pdf", File("x.png")}, "must end in .pdf", 2},
      {{Stone("ROUND.XYZ"), "--colour", "--light", "iso", "--ri", "2.42", "--size", "8000", "--png", png}, "4000", 2},
      {{Stone("ROUND.XYZ"), "--tilt-curve", "0:1:1", "--ri", "2.42", "--frames", File("")}, "colour pictures", 2},
      {{Stone("ROUND.XYZ"), "--light", "iso", "--ri", "2.4", "--view", "X 1 2", "--png", png}, "--view", 2},
      {{Stone("ROUND.XYZ"), "--light", "iso", "--ri", "2.4", "--view", "C 0 97", "--png", png}, "index from 0 to 96", 2},
      {{Stone("ROUND.XYZ"), "--light", "iso", "--ri", "2.4", "--png", File("never.gif")}, "must end in .png", 2},
      {{Stone("ROUND.XYZ"), "--tilt-curve", "0:30", "--ri", "2.4", "--plot", png}, "A1:A2:STEP", 2},
      {{Stone("ROUND.XYZ"), "--tilt-curve", "30:0:1", "--ri", "2.4", "--plot", png}, "A2 must not be below A1", 2},
      {{Stone("ROUND.XYZ"), "--tilt-curve", "0:4:2", "--tilt-axes", "0,97", "--ri", "2.4", "--plot", png},
       "give gear positions from 0 to 96", 2},
      {{Stone("NOSUCH.XYZ"), "--light", "iso", "--ri", "2.4", "--png", png}, "NOSUCH.XYZ", 1},
      {{"--compare", Stone("ROUND.XYZ"), "--ri", "2.4"}, "two or more", 2},
      {{Stone("ROUND.XYZ"), "--light", "iso", "--ri", "2.4"}, "nothing to do", 2},
      {{Stone("ROUND.XYZ"), "--light", "iso", "--ri", "2.4", "--threshold", "1", "--png", png}, "--threshold: give", 2},
      {{Stone("ROUND.XYZ"), "--light", "iso", "--ri", "2.4", "--depth", "0", "--png", png}, "--depth: give", 2},
  };
  for (const Case& c : cases) {
    const Outcome r = Render(c.args);
    EXPECT_EQ(r.code, c.code) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(png)) << c.message;
  }
}

TEST_F(LightCli, ATraceCutShortIsRefusedOrWarnedOfNamingTheSetting) {
  // Split to the last beam, 200 deep: the budget runs out long before the
  // end, and the figures it would give are refused, not printed.
  const std::string png = File("short.png");
  Outcome r = Render({Stone("ROUND.XYZ"), "--light", "iso", "--material", "diamond", "--threshold", "0", "--png", png,
                      "--json"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("budget"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("larger --threshold"), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_FALSE(fs::exists(png));
  // Paths cut at 8 hits leave much light unresolved: the figures come with
  // a warning naming the depth; the defaults need none.
  r = Render({Stone("PRINCESS.XYZ"), "--light", "iso", "--material", "diamond", "--depth", "8", "--figures"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("warning"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--depth (now 8)"), std::string::npos) << r.err;
  r = Render({Stone("PRINCESS.XYZ"), "--light", "iso", "--material", "diamond", "--figures"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
}

TEST(LightCliDispatch, WithoutTheLightOptionsTheViewerPictureIsMade) {
  const char* plain[] = {"facetlight-render", "X.XYZ", "--view", "C 0 0", "--ri", "2.42", "--png", "a.png"};
  EXPECT_FALSE(render::WantsLightModel(8, plain));
  const char* light[] = {"facetlight-render", "--materials"};
  EXPECT_TRUE(render::WantsLightModel(2, light));
}

TEST(LightCliMaterials, ListsEveryMaterialWithItsSource) {
  const char* argv[] = {"facetlight-render", "--materials"};
  std::ostringstream out, err;
  ASSERT_EQ(render::LightMain(2, argv, out, err), 0);
  EXPECT_NE(out.str().find("diamond"), std::string::npos);
  EXPECT_NE(out.str().find("quartz"), std::string::npos);
  EXPECT_NE(out.str().find("Sellmeier"), std::string::npos);
}

}  // namespace

// --- colour pictures and fire ----------------------------------------------

TEST_F(LightCli, ColourPictureAtAnySizeWithFireFigures) {
  { std::ofstream(File("lamps.txt")) << "# two lamps\n20 90 4\n35 200 3 0.5\n"; }
  for (const std::string& spots : {std::string("shop"), File("lamps.txt")}) {
    const Outcome r = Render({Stone("ROUND.XYZ"), "--view", "C 5 2", "--light", "spots", "--spots", spots,
                              "--material", "moissanite", "--size", "300", "--png", File("f.png"), "--svg",
                              File("f.svg"), "--pdf", File("f.pdf"), "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string png = Head(File("f.png"), 24);
    ASSERT_EQ(png.size(), 24u);
    EXPECT_EQ(static_cast<unsigned char>(png[18]) * 256 + static_cast<unsigned char>(png[19]), 300);  // width
    EXPECT_EQ(Head(File("f.svg"), 5), "<?xml");
    EXPECT_EQ(Head(File("f.pdf"), 5), "%PDF-");
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["material"], "Moissanite");
    EXPECT_EQ(j["wavelengths_nm"].size(), 5u);
    EXPECT_GE(j["figures"]["fire"].get<double>(), 0.0);
    EXPECT_GT(j["figures"]["spread_deg"].get<double>(), 0.5);
    EXPECT_GT(j["figures"]["matched_paths"].get<int>(), 0);
  }
  // An index without a material has no dispersion, so no spread.
  const Outcome flat = Render({Stone("ROUND.XYZ"), "--light", "iso", "--colour", "--ri", "2.42", "--json"});
  ASSERT_EQ(flat.code, 0) << flat.err;
  EXPECT_EQ(nlohmann::json::parse(flat.out)["figures"]["spread_deg"].get<double>(), 0.0);
}

// A design far beyond the viewer's stone tables is traced by the light
// model from its solid in double precision, with every bit of light
// accounted for.
TEST_F(LightCli, TracesADesignOfOverAThousandFacets) {
  std::ofstream(File("big.asc")) << fixtures::ManyTierRound();
  const Outcome r = Render({File("big.asc"), "--view", "C 10 3", "--light", "iso", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_NEAR(j["refractive_index"].get<double>(), 1.54, 1e-6);  // the design's own index
  const auto& f = j["figures"];
  EXPECT_GT(f["iso"].get<double>(), 0.0);
  EXPECT_NEAR(f["iso"].get<double>() + f["window"].get<double>() + f["surface"].get<double>() +
                  f["unresolved"].get<double>(),
              1.0, 1e-9);
}

TEST_F(LightCli, TiltFramesOnePicturePerPose) {
  fs::create_directories(dir_ / "frames");
  const Outcome r = Render({Stone("ROUND.XYZ"), "--light", "spots", "--spots", "ring", "--material", "diamond",
                            "--tilt", "0:10:5", "--frames", (dir_ / "frames").string(), "--size", "64", "--csv",
                            File("fire.csv"), "--plot", File("fire.svg"), "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  int frames = 0;
  for (const auto& e : fs::directory_iterator(dir_ / "frames")) frames += e.path().extension() == ".png";
  EXPECT_EQ(frames, 12);  // 3 tilts about 4 axes
  EXPECT_TRUE(fs::exists(dir_ / "frames" / "frame-0011.png"));
  // One size for every frame, tilted or not, so they make a video.
  EXPECT_EQ(Head((dir_ / "frames" / "frame-0000.png").string(), 24), Head((dir_ / "frames" / "frame-0011.png").string(), 24));
  EXPECT_NE(r.err.find("12/12 poses"), std::string::npos);
  std::ifstream csv(File("fire.csv"));
  std::string line;
  int rows = 0;
  while (std::getline(csv, line)) ++rows;
  EXPECT_EQ(rows, 13);
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["poses"].size(), 12u);
  EXPECT_GT(j["mean"]["spread_deg"].get<double>(), 0.0);
  EXPECT_EQ(Head(File("fire.svg"), 5), "<?xml");
}

TEST_F(LightCli, CompareGivesTiltAveragedFire) {
  const Outcome r = Render({"--compare", Stone("ROUND.XYZ"), Stone("OVAL.XYZ"), "--tilt", "0:10:10", "--material",
                            "moissanite", "--light", "spots", "--spots", "ring", "--quiet", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j["designs"].size(), 2u);
  EXPECT_EQ(j["designs"][1]["stone"], "OVAL.XYZ");
  for (const auto& d : j["designs"]) {
    EXPECT_GT(d["mean"]["fire"].get<double>(), 0.0);
    EXPECT_GT(d["mean"]["spread_deg"].get<double>(), 0.5);
  }
}

TEST_F(LightCli, ColourRequestsRefusedWithAReason) {
  { std::ofstream(File("bad.txt")) << "20 90\n"; }
  struct Case {
    std::vector<std::string> args;
    const char* message;
    int code;
  };
  const std::vector<Case> cases = {
      {{"--light", "spots", "--spots", File("bad.txt"), "--png", File("x.png")}, "bad.txt:1: expected TILT", 1},
      {{"--light", "spots", "--spots", "disco", "--png", File("x.png")}, "--spots: ", 1},
      {{"--light", "spots", "--size", "5", "--png", File("x.png")}, "--size", 2},
      {{"--light", "spots", "--bands", "1", "--figures"}, "--bands", 2},
      {{"--light", "zones", "--colour", "--figures"}, "--colour", 2},
      {{"--light", "spots", "--tilt", "0:10:5", "--frames", File("nowhere")}, "--frames", 1},
      {{"--light", "spots", "--frames", File("nowhere"), "--figures"}, "--frames", 2},
      // A colour comparison draws no plot: asked for one, it is refused, not left unwritten.
      {{"--compare", Stone("OVAL.XYZ"), "--light", "spots", "--tilt", "0:10:10", "--plot", File("x.png")}, "--plot", 2},
      // The registry's names: the grey map is the viewer-picture mode's; an unknown name gets the list.
      {{"--light", "greymap", "--figures"}, "the grey map is this program's own picture", 2},
      {{"--light", "sparkle", "--figures"}, "give iso, cos or zones", 2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {Stone("ROUND.XYZ"), "--material", "diamond"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome r = Render(args);
    EXPECT_EQ(r.code, c.code) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(File("x.png")));
}

// Fire, as the studio names it, is the colour picture under the lamps.
TEST_F(LightCli, FireIsTheColourPictureUnderTheLamps) {
  Outcome by[2];
  const char* names[] = {"spots", "fire"};
  for (int k = 0; k < 2; ++k) {
    by[k] = Render({Stone("ROUND.XYZ"), "--light", names[k], "--spots", "ring", "--material", "diamond", "--size", "64",
                    "--threads", "1", "--json"});
    ASSERT_EQ(by[k].code, 0) << by[k].err;
  }
  EXPECT_EQ(by[1].out, by[0].out);
  EXPECT_NE(by[1].out.find("\"spread_deg\""), std::string::npos) << by[1].out;
}

namespace {

std::string Text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

}  // namespace

// The colour mode's outputs as they were when its pictures came to be drawn
// from the registry's: the pixels of small pictures (tilted, with the facets'
// edges, at an exposure; face up under iso in bands with a head shadow) and
// their figures, byte for byte. One that changes is written beside its golden
// file (NAME.actual.png, NAME.actual.json): look at it, and move it over the
// golden file when the change is meant.
TEST_F(LightCli, ColourPicturesAndFiguresAsStored) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"oval_c30_9_dome_outline", {Stone("OVAL.XYZ"), "--view", "C 30 9", "--light", "spots", "--spots", "dome",
                                   "--material", "diamond", "--size", "96", "--outline", "--exposure", "1.6"}},
      {"round_c0_0_iso_bands", {Stone("ROUND.XYZ"), "--view", "C 0 0", "--light", "iso", "--colour", "--head-shadow",
                                "15", "--material", "moissanite", "--size", "64", "--bands", "4", "--fire-chroma", "12"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--png", File("c.png"), "--json", "--threads", "2"});
    const Outcome r = Render(args);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string golden = std::string(FACETLIGHT_RENDER_GOLDEN) + "/" + c.name;
    int w = 0, h = 0, gw = 0, gh = 0;
    std::vector<std::uint8_t> made, stored;
    ASSERT_TRUE(testing_support::ReadPngRgb(File("c.png"), w, h, made));
    const bool samePicture = testing_support::ReadPngRgb(golden + ".png", gw, gh, stored) && w == gw && h == gh && made == stored;
    if (!samePicture) fs::copy_file(File("c.png"), golden + ".actual.png", fs::copy_options::overwrite_existing);
    EXPECT_TRUE(samePicture) << "the picture differs from " << golden << ".png; made: " << golden << ".actual.png";
    const bool sameFigures = r.out == Text(golden + ".json");
    if (!sameFigures) std::ofstream(golden + ".actual.json", std::ios::binary) << r.out;
    EXPECT_TRUE(sameFigures) << "the figures differ from " << golden << ".json; made: " << golden << ".actual.json";
  }
}

// One route from a light model to pixels: the registry's fire of a scene, as
// the studio asks for it, drawn as the renderer draws a colour picture, is the
// renderer's picture of that pose to the pixel.
TEST_F(LightCli, TheRegistrysFireIsTheRenderersColourPicture) {
  float designIndex = 0.0f;
  std::string fault;
  std::ostringstream quiet;
  const std::optional<light::Stone> round = render::ReadLightInput(Stone("ROUND.XYZ"), designIndex, fault, quiet);
  ASSERT_TRUE(round) << fault;
  models::Scene scene;
  scene.solid = &*round;
  scene.tilt = 20.0;
  scene.turn = 3.0;
  scene.gear = round->gear;
  scene.material = material::Find("diamond");
  scene.spots = "ring";
  const models::Result fire = models::Render(*models::Find("fire"), scene);
  fire::PictureOptions po;
  po.width = 80;
  const paint::Image drawn = paint::Rasterise(render::FacePicture(fire.picture, *round, models::ViewOf(scene), po));

  const Outcome r = Render({Stone("ROUND.XYZ"), "--view", "C 20 3", "--light", "fire", "--spots", "ring", "--material",
                            "diamond", "--size", "80", "--png", File("f.png")});
  ASSERT_EQ(r.code, 0) << r.err;
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgb;
  ASSERT_TRUE(testing_support::ReadPngRgb(File("f.png"), w, h, rgb));
  ASSERT_EQ(w, drawn.width);
  ASSERT_EQ(h, drawn.height);
  std::size_t differ = 0, lit = 0;
  for (std::size_t i = 0; i < drawn.rgb.size(); ++i) {
    const std::uint32_t px = (std::uint32_t{rgb[3 * i]} << 16) | (std::uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
    differ += px != drawn.rgb[i];
    lit += px != 0;
  }
  EXPECT_EQ(differ, 0u);
  EXPECT_GT(lit, 300u);  // the ring lights part of the face: a picture, not a black square
}
