// The facet number of the highlight, typed as anything at all.

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "view/view.h"

namespace {

int Digit(char c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9') d = c - '0';
  if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
  if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
  return d < base ? d : -1;
}

// Blanks, an optional sign, decimal digits or $ and hex digits, nothing else;
// the value when it fits 16 bits.
bool Reference(const std::string& text, long& n) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return false;
  long value = 0;
  for (; i < text.size(); ++i) {
    const int d = Digit(text[i], base);
    if (d < 0) return false;
    value = value * base + d;
    if (value > 32768) value = 32769;  // beyond every 16-bit value either way
  }
  n = negative ? -value : value;
  return n >= -32768 && n <= 32767;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using fuzzing::Require;
  const std::string text(reinterpret_cast<const char*>(data), size);
  long n = 12345;
  const bool accepted = view::ParseFacetNumber(text, n);
  long expected = 0;
  const bool valid = Reference(text, expected);
  Require(accepted == valid);
  Require(n == (valid ? expected : 0));
  return 0;
}
