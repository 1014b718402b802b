#include <png.h>

#include <cstdio>
#include <memory>

#include "platform/graphics.h"
#include "platform/headless.h"
#include "support/harness.h"

namespace testing_support {

namespace {

constexpr int kTop = 11;  // first row of the drawing area
constexpr int kRows = platform::kScreenHeight - kTop;

std::vector<std::uint8_t> DrawingAreaRgb() {
  const auto colors = platform::ShownColors();
  const auto& screen = platform::Screen();
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(platform::kScreenWidth) * kRows * 3);
  for (int y = kTop; y < platform::kScreenHeight; ++y) {
    for (int x = 0; x < platform::kScreenWidth; ++x) {
      const platform::Rgb c = colors[screen[static_cast<std::size_t>(y) * platform::kScreenWidth + x] & 15];
      rgb.push_back(c.r);
      rgb.push_back(c.g);
      rgb.push_back(c.b);
    }
  }
  return rgb;
}

}  // namespace

bool ReadPngRgb(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  rgb.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return true;
}

bool WriteDrawingAreaPng(const std::string& path) {
  const auto& screen = platform::Screen();
  return platform::WritePng(path, screen.data() + kTop * platform::kScreenWidth,
                            platform::kScreenWidth, kRows, platform::kScreenWidth,
                            platform::ShownColors());
}

::testing::AssertionResult DrawingAreaMatchesGolden(const std::string& goldenPath) {
  int w = 0, h = 0;
  std::vector<std::uint8_t> golden;
  const std::string actualPath = goldenPath.substr(0, goldenPath.size() - 4) + ".actual.png";
  if (!ReadPngRgb(goldenPath, w, h, golden)) {
    WriteDrawingAreaPng(actualPath);
    return ::testing::AssertionFailure() << "cannot read " << goldenPath << "; wrote " << actualPath;
  }
  const std::vector<std::uint8_t> actual = DrawingAreaRgb();
  if (w != platform::kScreenWidth || h != kRows || golden != actual) {
    std::size_t differ = 0;
    for (std::size_t i = 0; i < golden.size() && i < actual.size(); i += 3) {
      if (golden[i] != actual[i] || golden[i + 1] != actual[i + 1] || golden[i + 2] != actual[i + 2]) ++differ;
    }
    WriteDrawingAreaPng(actualPath);
    return ::testing::AssertionFailure() << differ << " pixels differ from " << goldenPath
                                         << "; the picture drawn is " << actualPath;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace testing_support
