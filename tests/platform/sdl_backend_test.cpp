// The window backend: its key mapping without a window, then events, delays,
// closing and sound on SDL's off-screen video and disk audio drivers.
#include <gtest/gtest.h>
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdl/sdl_backend.h"
#include "platform/graphics.h"
#include "platform/services.h"

namespace platform {
namespace {

using Codes = std::vector<std::uint8_t>;

TEST(SdlKeys, KeyDownGivesPcCodes) {
  const struct {
    SDL_Keycode key;
    Codes codes;
  } table[] = {
      {SDLK_RETURN, {13}},     {SDLK_KP_ENTER, {13}},   {SDLK_BACKSPACE, {8}},   {SDLK_ESCAPE, {27}},
      {SDLK_TAB, {9}},         {SDLK_UP, {0, 72}},      {SDLK_DOWN, {0, 80}},    {SDLK_LEFT, {0, 75}},
      {SDLK_RIGHT, {0, 77}},   {SDLK_HOME, {0, 71}},    {SDLK_END, {0, 79}},     {SDLK_PAGEUP, {0, 73}},
      {SDLK_PAGEDOWN, {0, 81}}, {SDLK_INSERT, {0, 82}}, {SDLK_DELETE, {0, 83}},  {SDLK_F1, {0, 59}},
      {SDLK_F2, {0, 60}},      {SDLK_F5, {0, 63}},      {SDLK_F9, {0, 67}},      {SDLK_F10, {0, 68}},
      // Printable keys come as text, never twice.
      {SDLK_a, {}},            {SDLK_c, {}},            {SDLK_SPACE, {}},        {SDLK_1, {}},
      {SDLK_KP_8, {}},         {SDLK_F11, {}},          {SDLK_LSHIFT, {}},       {SDLK_CAPSLOCK, {}},
  };
  for (const auto& row : table) EXPECT_EQ(PcCodesForKey(row.key), row.codes) << "keycode " << row.key;
}

TEST(SdlKeys, KeypadMovesWithNumLockOff) {
  EXPECT_EQ(PcCodesForKey(SDLK_KP_8, false), (Codes{0, 72}));
  EXPECT_EQ(PcCodesForKey(SDLK_KP_3, false), (Codes{0, 81}));
  EXPECT_EQ(PcCodesForKey(SDLK_KP_PERIOD, false), (Codes{0, 83}));
  EXPECT_EQ(PcCodesForKey(SDLK_KP_ENTER, false), (Codes{13}));
  EXPECT_EQ(PcCodesForKey(SDLK_KP_5, false), Codes{});
}

TEST(SdlKeys, TextBecomesLatin1Bytes) {
  EXPECT_EQ(PcCodesForText("C 45"), (Codes{'C', ' ', '4', '5'}));
  EXPECT_EQ(PcCodesForText("\xC3\xA9"), (Codes{0xE9}));          // é
  EXPECT_EQ(PcCodesForText("\xC2\xA0\xC3\xBF"), (Codes{0xA0, 0xFF}));
  EXPECT_EQ(PcCodesForText("\xE2\x82\xAC"), Codes{});              // € is not Latin-1
  EXPECT_EQ(PcCodesForText("\xF0\x9F\x92\x8E!"), (Codes{'!'}));   // a gem emoji dropped
  EXPECT_EQ(PcCodesForText("\t\r\x1B"), Codes{});                  // controls come as keys
  EXPECT_EQ(PcCodesForText("\xC1\x81" "a"), (Codes{'a'}));         // overlong 'A' dropped
  EXPECT_EQ(PcCodesForText("\xE0\x80\x8D"), Codes{});              // overlong CR dropped
  EXPECT_EQ(PcCodesForText("\xC3" "b\x80z\xC3"), (Codes{'b', 'z'}));  // broken sequences
}

// The window's event handling, on SDL's off-screen driver.
class SdlWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ClearKeys();
    SetBackend(&backend);
    int driver = Detect, mode = 2;
    InitGraph(driver, mode, "");
    ASSERT_EQ(GraphResult(), grOk) << GraphErrorMsg(GraphResult());
  }
  void TearDown() override {
    CloseGraph();
    SetBackend(nullptr);
    ClearKeys();
    ResetGraphics();
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
  }
  static void Text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    SDL_PushEvent(&e);
  }
  static void KeyDown(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = KMOD_NUM;
    SDL_PushEvent(&e);
  }
  SdlBackend backend;
};

TEST_F(SdlWindow, EventsBecomeKeysInOrder) {
  Text("c");
  KeyDown(SDLK_UP);
  Text("\xC3\xA9");
  KeyDown(SDLK_RETURN);
  EXPECT_EQ(ReadKey(), 'c');
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 72);
  EXPECT_EQ(ReadKey(), 0xE9);
  EXPECT_EQ(ReadKey(), 13);
  EXPECT_FALSE(KeyPressed());
}

TEST_F(SdlWindow, DelayKeepsTakingKeysAndWaitsItsTime) {
  Line(0, 0, 639, 479);
  std::uint64_t start = backend.Milliseconds();
  KeyDown(SDLK_ESCAPE);
  Delay(40);
  EXPECT_GE(backend.Milliseconds() - start, 40u);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 27);
  Sound(440);  // silent or not, it must not fail
  Delay(5);
  NoSound();
}

TEST_F(SdlWindow, ClosingTheWindowEndsTheProgramWithZero) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  try {
    ReadKey();
    FAIL() << "a closed window must end the program";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.code, 0);
  }
}


// Without a display the window fails with a reason instead of running unseen.
TEST(SdlOpen, NoDisplayFailsWithAReason) {
  auto saved = [](const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  std::optional<std::string> before[3];
  for (int i = 0; i < 3; ++i) before[i] = saved(names[i]);
  for (const char* display : {static_cast<const char*>(nullptr), ":9999"}) {
    for (const char* name : names) unsetenv(name);
    if (display) setenv("DISPLAY", display, 1);
    SdlBackend backend;
    std::string reason;
    EXPECT_EQ(backend.Open("", reason), grNotDetected) << (display ? display : "no DISPLAY");
    EXPECT_NE(reason.find("No available video device"), std::string::npos) << reason;
  }
  for (int i = 0; i < 3; ++i) {
    if (before[i]) setenv(names[i], before[i]->c_str(), 1);
    else unsetenv(names[i]);
  }
}


// SDL's disk audio driver writes what would be played to a file.
TEST(SdlSound, ShortBeepIsPlayedForItsLengthAsASquareWave) {
  std::string file = ::testing::TempDir() + "facetlight-tone.raw";
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  {
    SdlBackend backend;
    SetBackend(&backend);
    int driver = Detect, mode = 2;
    InitGraph(driver, mode, "");
    ASSERT_EQ(GraphResult(), grOk);
    Sound(880);  // the depth-limit beep: shorter than one audio buffer
    Delay(10);
    NoSound();
    Delay(150);
    CloseGraph();
    SetBackend(nullptr);
  }
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(file.c_str());
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  std::size_t loud = 0, flips = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] != 0) ++loud;
    if (i > 0 && samples[i] != 0 && samples[i - 1] != 0 && samples[i] != samples[i - 1]) ++flips;
  }
  // At least its 10 ms, rounded up to whole audio buffers of 512 samples at
  // 44.1 kHz (a loaded machine may add one); the 150 ms after it silent.
  // 880 Hz flips sign 1760 times a second.
  ASSERT_GT(samples.size(), 0u) << "no audio written";
  EXPECT_GE(loud, 441u);
  EXPECT_LE(loud, 3u * 512u);
  EXPECT_GE(flips * 44100, loud * 1760 - 2 * 44100);
  EXPECT_LE(flips * 44100, loud * 1760 + 2 * 44100);
}

}  // namespace
}  // namespace platform
