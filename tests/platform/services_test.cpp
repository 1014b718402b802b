#include "platform/services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/headless.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    path_ = fs::temp_directory_path() / ("facetlight-find-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  void File(const std::string& name) const { std::ofstream(path_ / name) << "x"; }
  std::string Pattern(const std::string& tail) const { return (path_ / tail).string(); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::vector<std::string> FindAll(const std::string& pattern) {
  std::vector<std::string> names;
  SearchRec rec;
  FindFirst(pattern, Archive, rec);
  while (DosError() == 0) {
    names.push_back(rec.name);
    FindNext(rec);
  }
  return names;
}

TEST(FindFirst, ListsOrdinaryFilesOfAnyCaseSortedByName) {
  TempDir dir;
  for (const char* name : {"round.XYZ", "Oval.xyz", "pear.XyZ", "zz.XYZ", ".hidden.XYZ", "note.txt", "cut.XYZ.bak",
                           "XYZ", "a.b.XYZ", "\xC3\xA9meraude.XYZ"})
    dir.File(name);
  fs::create_directory(dir.path() / "folder.XYZ");
  fs::create_symlink(dir.path() / "round.XYZ", dir.path() / "link.XYZ");
  fs::create_symlink(dir.path() / "folder.XYZ", dir.path() / "dirlink.XYZ");
  fs::create_symlink(dir.path() / "gone", dir.path() / "dangling.XYZ");

  // Byte order: capitals before small letters, bytes above 127 last.
  std::vector<std::string> expected = {"Oval.xyz", "a.b.XYZ", "link.XYZ", "pear.XyZ", "round.XYZ", "zz.XYZ",
                                       "\xC3\xA9meraude.XYZ"};
  EXPECT_EQ(FindAll(dir.Pattern("*.XYZ")), expected);
  EXPECT_EQ(FindAll(dir.Pattern("*.xyz")), expected);
  EXPECT_EQ(FindAll(dir.Pattern("*.txt")), std::vector<std::string>{"note.txt"});
}

TEST(FindFirst, NothingFoundLeavesAnError) {
  TempDir dir;
  SearchRec rec;
  FindFirst(dir.Pattern("*.XYZ"), Archive, rec);
  EXPECT_NE(DosError(), 0);
  EXPECT_TRUE(rec.found.empty());
  FindFirst(dir.Pattern("missing/*.XYZ"), Archive, rec);
  EXPECT_NE(DosError(), 0);
  dir.File("plain");
  FindFirst(dir.Pattern("plain/*.XYZ"), Archive, rec);  // a file, not a folder
  EXPECT_NE(DosError(), 0);

  dir.File("one.XYZ");
  FindFirst(dir.Pattern("*.XYZ"), Archive, rec);
  EXPECT_EQ(DosError(), 0);
  EXPECT_EQ(rec.name, "one.XYZ");
  FindNext(rec);
  EXPECT_NE(DosError(), 0);
  FindNext(rec);  // asking again past the end stays an error
  EXPECT_NE(DosError(), 0);
}

TEST(FindFirst, RelativePatternSearchesTheWorkingFolder) {
  TempDir dir;
  fs::create_directory(dir.path() / "XYZ");
  std::ofstream(dir.path() / "XYZ" / "gem.XYZ") << "x";
  fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  auto names = FindAll("XYZ/*.XYZ");
  fs::current_path(previous);
  EXPECT_EQ(names, std::vector<std::string>{"gem.XYZ"});
}

class Keys : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearKeys();
    SetBackend(&backend);
  }
  void TearDown() override {
    CloseGraph();
    SetBackend(nullptr);
    ClearKeys();
    ResetGraphics();
  }
  HeadlessBackend backend;
};

TEST_F(Keys, QueueKeepsOrderAndExtendedKeysWhole) {
  EXPECT_FALSE(KeyPressed());
  PushKey('a');
  const std::uint8_t up[] = {0, 72};
  EXPECT_TRUE(PushKeys(up, 2));
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 72);
  EXPECT_FALSE(KeyPressed());

  // A full queue takes no half of a pair.
  int pushed = 0;
  while (PushKeys(up, 1)) ++pushed;
  EXPECT_GT(pushed, 100);
  EXPECT_FALSE(PushKeys(up, 2));
  PushKey('x');  // dropped
  int read = 0;
  while (KeyPressed()) {
    ReadKey();
    ++read;
  }
  EXPECT_EQ(read, pushed);
  PushKey('q');
  ClearKeys();
  EXPECT_FALSE(KeyPressed());
}

TEST_F(Keys, ReadKeyTakesScriptedKeysAndEndsWhenDry) {
  backend.Type("C").Key(13);
  PushKey('z');  // already waiting: read before the script
  EXPECT_EQ(ReadKey(), 'z');
  EXPECT_EQ(ReadKey(), 'C');
  EXPECT_EQ(ReadKey(), 13);
  try {
    ReadKey();
    FAIL() << "a dry script must end the program";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.code, 0);
  }
}

TEST_F(Keys, DrawingIsShownAboutThirtyTimesASecondAndBeforeWaiting) {
  int driver = Detect, mode = 2;
  InitGraph(driver, mode, "");
  ASSERT_EQ(GraphResult(), grOk);
  ASSERT_TRUE(GraphicsOpen());
  backend.Sleep(100);
  Line(0, 0, 10, 10);  // the first drawing after a while is shown at once
  int shown = backend.presents;
  EXPECT_GE(shown, 1);
  for (int i = 0; i < 50; ++i) Line(0, i, 10, i);  // no time passes: not shown again
  EXPECT_EQ(backend.presents, shown);
  backend.Sleep(32);
  Line(0, 0, 5, 0);
  EXPECT_EQ(backend.presents, shown);
  backend.Sleep(1);
  Line(0, 0, 5, 0);
  EXPECT_EQ(backend.presents, shown + 1);

  Line(0, 0, 5, 5);  // pending; a wait for a key shows it
  backend.Key('k');
  EXPECT_EQ(ReadKey(), 'k');
  EXPECT_EQ(backend.presents, shown + 2);
  Delay(10);  // nothing changed: nothing to show
  EXPECT_EQ(backend.presents, shown + 2);
  Bar(0, 0, 3, 3);
  Delay(10);
  EXPECT_EQ(backend.presents, shown + 3);
}

TEST_F(Keys, DelayAndSoundRunOnTheBackendClock) {
  std::uint64_t start = backend.now;
  Sound(880);
  Delay(10);
  NoSound();
  Delay(-5);
  Delay(0);
  Sound(20);
  Delay(80);
  Sound(0);
  EXPECT_EQ(backend.now, start + 90);
  ASSERT_EQ(backend.tones.size(), 4u);
  EXPECT_EQ(backend.tones[0].at, start);
  EXPECT_EQ(backend.tones[0].hertz, 880);
  EXPECT_EQ(backend.tones[1].at, start + 10);
  EXPECT_EQ(backend.tones[1].hertz, 0);
  EXPECT_EQ(backend.tones[2].hertz, 20);
  EXPECT_EQ(backend.tones[3].at, start + 90);
  EXPECT_EQ(backend.tones[3].hertz, 0);
}

TEST_F(Keys, InitGraphReportsTheOpenersResult) {
  backend.opener = [](const std::string& path, std::string& reason) {
    if (path == "/drivers") return grOk;
    reason = path.empty() ? "" : "nothing at " + path;
    return grFileNotFound;
  };
  int driver = Detect, mode = 2;
  InitGraph(driver, mode, "");
  EXPECT_EQ(GraphResult(), grFileNotFound);
  EXPECT_FALSE(GraphicsOpen());
  EXPECT_FALSE(GraphErrorMsg(grFileNotFound).empty());
  driver = Detect;
  InitGraph(driver, mode, "/tmp/x");
  EXPECT_EQ(GraphResult(), grFileNotFound);
  EXPECT_EQ(GraphErrorMsg(grFileNotFound), "nothing at /tmp/x");
  driver = Detect;
  InitGraph(driver, mode, "/drivers");
  EXPECT_EQ(GraphResult(), grOk);
  EXPECT_TRUE(GraphicsOpen());
  EXPECT_TRUE(backend.open);
  CloseGraph();
  EXPECT_FALSE(backend.open);
  EXPECT_FALSE(GraphicsOpen());
}

TEST_F(Keys, InitGraphStartsFromAClearScreenAndDefaults) {
  SetFillStyle(SolidFill, 4);
  Bar(0, 0, 639, 479);
  SetViewPort(5, 5, 10, 10, true);
  SetColor(3);
  int driver = Detect, mode = 2;
  InitGraph(driver, mode, "");
  EXPECT_EQ(GetPixel(100, 100), 0);
  EXPECT_EQ(GetColor(), 15);
  Line(0, 0, 639, 0);
  EXPECT_EQ(GetPixel(639, 0), 15);  // the viewport is the whole screen again
}

TEST_F(Keys, ConsoleAndEndProgramGoThroughTheBackend) {
  backend.consoleInput = {"first", ""};
  ConsoleWrite("ERROR: ");
  ConsoleWriteLine("x");
  EXPECT_EQ(backend.consoleOutput, "ERROR: x\n");
  std::string line;
  EXPECT_TRUE(ConsoleReadLine(line));
  EXPECT_EQ(line, "first");
  EXPECT_TRUE(ConsoleReadLine(line));
  EXPECT_EQ(line, "");
  EXPECT_FALSE(ConsoleReadLine(line));
  try {
    EndProgram(1);
    FAIL();
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.code, 1);
  }
}

}  // namespace
}  // namespace platform
