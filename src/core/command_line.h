#pragma once

// The exit statuses every program of the project keeps to, and the words
// their --help and manual pages give them.

#include <cmath>
#include <cstdlib>
#include <string>

namespace core {

inline constexpr int kExitFailure = 1;  // a file that cannot be read or written, a design that cannot be built
inline constexpr int kExitUsage = 2;    // a command line the program cannot act on

inline constexpr const char* kExitStatusHelp =
    "Exit status: 0 when everything asked was done, 1 on a failure (a file that cannot be read or\n"
    "written, a design that cannot be built), 2 on a usage error (an unknown option, a missing or\n"
    "malformed value, options that do not go together).";

// Why a number given on the command line is refused before any range is
// checked: "" for a finite number (or a text that is not a number, which
// the option's own type refuses). Ranges compare false both ways with nan,
// so they let it through; infinity is no amount either.
inline std::string NotFinite(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return end != text.c_str() && !std::isfinite(value) ? "a finite number is needed, not " + text : "";
}

// Why a number given on the command line is refused by a rule that names
// the fault of a value ("" when the value is taken): "" too for a text that
// is not a number, which the option's own type refuses.
template <class Rule>
std::string NumberFault(const std::string& text, Rule rule) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return end != text.c_str() && *end == '\0' ? rule(value) : "";
}

}  // namespace core
