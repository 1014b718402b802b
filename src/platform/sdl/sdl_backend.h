#pragma once

// The real window: SDL2 shows the framebuffer, gives keys, time and a tone.
// This header keeps SDL's own headers out of its users.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/backend.h"

namespace platform {

class SdlBackend : public Backend {
 public:
  SdlBackend();
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  // A window titled "Facetlight" at the largest whole multiple of 640x480
  // that fits the display; fails with grNotDetected and SDL's reason.
  int Open(const std::string& driverPath, std::string& reason) override;
  void Close() override;
  void Present(const FrameBuffer& pixels, const std::array<Rgb, kColors>& colors) override;
  // All three throw ProgramEnd{0} once the window has been closed.
  void PollEvents() override;
  void WaitForKey() override;
  void Sleep(int milliseconds) override;
  std::uint64_t Milliseconds() override;
  // A square wave; silent when no audio device could be opened.
  void ToneOn(int hertz) override;
  void ToneOff() override;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// PC codes for a key-down event of this SDL_Keycode: Enter (also on the
// keypad) 13, Backspace 8, Esc 27, Tab 9; extended keys 0 and their scan
// code. With NumLock off the keypad's digits act as the keys printed on them.
// Printable keys give nothing here: they arrive as text.
std::vector<std::uint8_t> PcCodesForKey(std::int32_t sdlKeycode, bool numLock = true);

// PC codes for an SDL text-input event: each UTF-8 code point 32..255 is one
// byte (Latin-1); others and malformed bytes are dropped.
std::vector<std::uint8_t> PcCodesForText(std::string_view utf8);

}  // namespace platform
