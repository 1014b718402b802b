#pragma once

// Keyboard, timer, speaker, directory search and the text console, as the
// program calls them. Keys are PC codes: printable characters, Enter 13,
// Backspace 8, Esc 27, Tab 9; an extended key is 0 followed by its scan code.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Waits for a key and returns one code (0..255); shows the frame first.
int ReadKey();
// True when a code is waiting (handles window events first).
bool KeyPressed();

void Delay(int milliseconds);
void Sound(int hertz);
void NoSound();

// Directory search. The pattern is a folder and "*.EXT"; the extension is
// matched in any letter case, only ordinary visible files are found, in
// sorted name order (bytes). The pattern's folder is the part up to its last
// '/', "." without one; its file part may use '*' and '?'. The attribute is
// not looked at. DosError() is 0 while a file was found, 18 when no more
// were, 3 when the folder cannot be read.
struct SearchRec {
  std::string name;
  std::vector<std::string> found;  // the listing, taken once by FindFirst
  std::size_t next = 0;
};
inline constexpr int AnyFile = 0x3F;
inline constexpr int Archive = 0x20;
void FindFirst(const std::string& pattern, int attribute, SearchRec& rec);
void FindNext(SearchRec& rec);
int DosError();

// Text console, used before graphics is open.
void ConsoleWrite(std::string_view text);
void ConsoleWriteLine(std::string_view text);
bool ConsoleReadLine(std::string& line);

// Ends the program: unwinds to the program's entry with this exit code.
struct ProgramEnd {
  int code = 0;
};
[[noreturn]] void EndProgram(int code);

}  // namespace platform
