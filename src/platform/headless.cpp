#include "platform/headless.h"

#include "platform/services.h"

namespace platform {

HeadlessBackend::HeadlessBackend() = default;

HeadlessBackend& HeadlessBackend::Type(std::string_view text) {
  for (char c : text) script_.push_back(static_cast<std::uint8_t>(c));
  return *this;
}

HeadlessBackend& HeadlessBackend::Key(int code) {
  script_.push_back(static_cast<std::uint8_t>(code));
  return *this;
}

HeadlessBackend& HeadlessBackend::Extended(int scanCode) {
  script_.push_back(0);
  script_.push_back(static_cast<std::uint8_t>(scanCode));
  return *this;
}

int HeadlessBackend::Open(const std::string& driverPath, std::string& reason) {
  int result = opener ? opener(driverPath, reason) : grOk;
  open = result == grOk;
  return result;
}

void HeadlessBackend::Close() { open = false; }

void HeadlessBackend::Present(const FrameBuffer&, const std::array<Rgb, kColors>&) { ++presents; }

void HeadlessBackend::PollEvents() {}

void HeadlessBackend::WaitForKey() {
  if (beforeKey) beforeKey(next_);
  // As if the window were closed: a script that runs dry cannot hang a test.
  if (next_ >= script_.size()) throw ProgramEnd{0};
  PushKey(script_[next_++]);
}

std::uint64_t HeadlessBackend::Milliseconds() { return now; }

void HeadlessBackend::Sleep(int milliseconds) {
  if (onSleep) onSleep(milliseconds);
  if (milliseconds > 0) now += static_cast<std::uint64_t>(milliseconds);
}

void HeadlessBackend::ToneOn(int hertz) { tones.push_back(Tone{now, hertz}); }

void HeadlessBackend::ToneOff() { tones.push_back(Tone{now, 0}); }

void HeadlessBackend::ConsoleWrite(std::string_view text) { consoleOutput.append(text); }

bool HeadlessBackend::ConsoleReadLine(std::string& line) {
  if (consoleNext_ >= consoleInput.size()) return false;
  line = consoleInput[consoleNext_++];
  return true;
}

}  // namespace platform
