#pragma once

// The narrow seam between our services and whatever shows them. A backend
// supplies a display, key codes, time and a tone; all drawing happens in
// graphics.cpp. Nothing outside src/platform includes this header except the
// program's entry points, which choose a backend.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/graphics.h"

namespace platform {

class Backend {
 public:
  virtual ~Backend() = default;

  // Opens the display. Returns grOk, or a negative code with a reason.
  virtual int Open(const std::string& driverPath, std::string& reason) = 0;
  virtual void Close() = 0;

  // Shows this frame.
  virtual void Present(const FrameBuffer& pixels, const std::array<Rgb, kColors>& colors) = 0;

  // Handles pending window events without blocking; key codes go to PushKey.
  // Throws ProgramEnd when the window was closed.
  virtual void PollEvents() = 0;
  // Blocks until PushKey was called at least once (or throws ProgramEnd).
  virtual void WaitForKey() = 0;

  virtual std::uint64_t Milliseconds() = 0;
  virtual void Sleep(int milliseconds) = 0;

  virtual void ToneOn(int hertz) = 0;
  virtual void ToneOff() = 0;

  // Text console before graphics; defaults use standard output and input.
  virtual void ConsoleWrite(std::string_view text);
  virtual bool ConsoleReadLine(std::string& line);
};

// The backend in use; the program's entry point installs one before InitGraph.
void SetBackend(Backend* backend);
Backend& CurrentBackend();

// For backends: queue one key code.
void PushKey(std::uint8_t code);
// Queues all of these codes, or none when the queue has no room for all
// (so an extended key is never split). Returns whether they were queued.
bool PushKeys(const std::uint8_t* codes, std::size_t count);
// Drops every queued code (for tests and restarts).
void ClearKeys();

// Called by drawing operations: shows the frame when it changed and about a
// thirtieth of a second has passed, and keeps the window responsive.
void NoteDrawing();
// Shows the frame now if it changed.
void PresentNow();

}  // namespace platform
