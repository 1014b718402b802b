#pragma once

// What every mode of facetlight-render shares on its command line: the
// version, the exit statuses, and a --help that shows all the modes.

#include <CLI/CLI.hpp>
#include <ostream>
#include <string>

#include "core/command_line.h"
#include "light/settings.h"

namespace render {

inline constexpr int kUsageError = core::kExitUsage;

// Checked before a range: nan and infinity are refused.
inline const CLI::Validator kFinite([](std::string& text) { return core::NotFinite(text); }, "", "finite");

// The head-shadow angle every mode and program takes (light::HeadShadowFault).
inline const CLI::Validator kHeadShadow(
    [](std::string& text) { return core::NumberFault(text, light::HeadShadowFault); }, light::HeadShadowRange(),
    "head shadow");

inline void Conventions(CLI::App& app) {
  app.set_version_flag("--version", std::string("facetlight-render ") + FACETLIGHT_VERSION,
                       "show the version and end");
  app.footer(core::kExitStatusHelp);
}

// 0 for --help and --version, kUsageError for every other parse error.
inline int ParseExit(const CLI::App& app, const CLI::ParseError& e, std::ostream& out, std::ostream& err) {
  return app.exit(e, out, err) == 0 ? 0 : kUsageError;
}

// A mode's own help, from its description and its options.
template <class Options>
std::string ModeHelp(const char* description, void (*define)(CLI::App&, Options&)) {
  CLI::App app{description, "facetlight-render"};
  Options o;
  define(app, o);
  return app.help();
}

// Each mode's own help, for the whole program's --help.
std::string LightHelp();
std::string CatalogueHelp();

}  // namespace render
