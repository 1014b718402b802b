#include "platform/services.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "platform/backend.h"
#include "platform/headless.h"

namespace platform {
namespace {

// DOS result codes for the directory search.
constexpr int kNoMoreFiles = 18;
constexpr int kPathNotFound = 3;

Backend* current = nullptr;

// Key codes waiting to be read. A fixed ring: a user hammering keys during
// a long trace loses the excess, never memory.
constexpr std::size_t kKeyQueueSize = 1024;
std::array<std::uint8_t, kKeyQueueSize> keys{};
std::size_t keyHead = 0, keyCount = 0;

bool frameChanged = false;
std::uint64_t lastPresent = 0;
constexpr std::uint64_t kPresentInterval = 33;  // ms, about 30 frames a second

int dosError = kNoMoreFiles;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Wildcards '*' and '?', letters matched in any case.
bool Matches(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

void Present(Backend& b) {
  b.Present(Screen(), ShownColors());
  frameChanged = false;
  lastPresent = b.Milliseconds();
}

}  // namespace

void Backend::ConsoleWrite(std::string_view text) { std::cout << text << std::flush; }

bool Backend::ConsoleReadLine(std::string& line) {
  if (!std::getline(std::cin, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

void SetBackend(Backend* backend) {
  current = backend;
  lastPresent = 0;  // each backend's clock starts on its own
}

Backend& CurrentBackend() {
  // Without an installed backend (unit tests, tools) nothing is shown and a
  // wait for a key ends the program instead of hanging.
  static HeadlessBackend fallback;
  return current ? *current : fallback;
}

void PushKey(std::uint8_t code) {
  if (keyCount == kKeyQueueSize) return;
  keys[(keyHead + keyCount) % kKeyQueueSize] = code;
  ++keyCount;
}

bool PushKeys(const std::uint8_t* codes, std::size_t count) {
  if (count > kKeyQueueSize - keyCount) return false;
  for (std::size_t i = 0; i < count; ++i) PushKey(codes[i]);
  return true;
}

void ClearKeys() { keyHead = keyCount = 0; }

void NoteDrawing() {
  frameChanged = true;
  if (!GraphicsOpen()) return;
  Backend& b = CurrentBackend();
  if (b.Milliseconds() - lastPresent < kPresentInterval) return;
  Present(b);
  b.PollEvents();
}

void PresentNow() {
  if (frameChanged && GraphicsOpen()) Present(CurrentBackend());
}

int ReadKey() {
  if (keyCount == 0) {
    PresentNow();
    while (keyCount == 0) CurrentBackend().WaitForKey();
  }
  std::uint8_t code = keys[keyHead];
  keyHead = (keyHead + 1) % kKeyQueueSize;
  --keyCount;
  return code;
}

bool KeyPressed() {
  if (keyCount == 0) {
    PresentNow();
    CurrentBackend().PollEvents();
  }
  return keyCount != 0;
}

void Delay(int milliseconds) {
  PresentNow();
  CurrentBackend().Sleep(std::max(milliseconds, 0));
}

void Sound(int hertz) {
  if (hertz > 0) CurrentBackend().ToneOn(hertz);
  else CurrentBackend().ToneOff();
}

void NoSound() { CurrentBackend().ToneOff(); }

void FindFirst(const std::string& pattern, int /*attribute*/, SearchRec& rec) {
  namespace fs = std::filesystem;
  rec = SearchRec{};
  std::size_t slash = pattern.rfind('/');
  fs::path folder = slash == std::string::npos ? fs::path(".") : fs::path(pattern.substr(0, slash + 1));
  std::string_view namePattern = std::string_view(pattern).substr(slash == std::string::npos ? 0 : slash + 1);

  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    dosError = kPathNotFound;
    return;
  }
  // A folder that fails half way lists what was read.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    std::string name = entry.path().filename().string();
    std::error_code typeError;
    // is_regular_file follows links; folders and devices are not files.
    if (!name.empty() && name[0] != '.' && Matches(namePattern, name) && entry.is_regular_file(typeError))
      rec.found.push_back(std::move(name));
  }
  std::sort(rec.found.begin(), rec.found.end());
  FindNext(rec);
}

void FindNext(SearchRec& rec) {
  if (rec.next >= rec.found.size()) {
    dosError = kNoMoreFiles;
    return;
  }
  rec.name = rec.found[rec.next++];
  dosError = 0;
}

int DosError() { return dosError; }

void ConsoleWrite(std::string_view text) { CurrentBackend().ConsoleWrite(text); }

void ConsoleWriteLine(std::string_view text) {
  std::string line(text);
  line += '\n';
  CurrentBackend().ConsoleWrite(line);
}

bool ConsoleReadLine(std::string& line) { return CurrentBackend().ConsoleReadLine(line); }

void EndProgram(int code) { throw ProgramEnd{code}; }

}  // namespace platform
