// The window's key mapping, checked without a window.
#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/sdl_backend.h"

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

}  // namespace
}  // namespace platform
