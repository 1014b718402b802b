#pragma once

// Runs the whole program in-process on the headless backend, inside a
// temporary folder that holds XYZ/ and RAYS/.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/headless.h"
#include "stone/stone.h"

namespace testing_support {

// A fresh folder with XYZ/ and RAYS/; the process works inside it while the
// object lives.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes XYZ/<name> from the tables.
  void AddStone(const std::string& name, const stone::StoneData& data) const;
  void AddFile(const std::string& relative, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// An open headless screen (InitScreen done) for the life of the object.
class OpenScreen {
 public:
  explicit OpenScreen(platform::HeadlessBackend& backend);
  ~OpenScreen();
  OpenScreen(const OpenScreen&) = delete;
  OpenScreen& operator=(const OpenScreen&) = delete;
};

// The drawing area (screen rows 11 to 479) of two screens.
std::vector<std::uint8_t> DrawingArea(const platform::FrameBuffer& screen);

// Runs the program with this backend installed; returns its exit code.
int RunProgram(platform::HeadlessBackend& backend);

// The text the prompt line shows, read back from the screen by matching the
// font's glyphs in 8-pixel cells from the prompt's left edge.
std::string PromptText();
// The text of `cells` characters drawn at prompt-viewport (x, y), in black
// on light or light on black (a selection box), trailing blanks removed.
std::string PromptTextAt(int x, int y, int cells);

}  // namespace testing_support

namespace testing_support {

// Reads an 8-bit RGB or RGBA PNG into rows of RGB triples. False on failure.
bool ReadPngRgb(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgb);

// Compares the drawing area (screen rows 11..479) as shown with a golden PNG.
// On a difference writes the actual picture next to it as NAME.actual.png.
::testing::AssertionResult DrawingAreaMatchesGolden(const std::string& goldenPath);

// The drawing area as shown, written as a PNG.
bool WriteDrawingAreaPng(const std::string& path);

}  // namespace testing_support
