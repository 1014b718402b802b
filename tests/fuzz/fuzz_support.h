#pragma once

// What the fuzz targets share: a check that stops the run where libFuzzer
// sees it, a private scratch folder, and a headless 640x480 screen.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/headless.h"

namespace fuzzing {

// Aborts on a broken invariant, so libFuzzer keeps the input.
inline void Require(bool condition) {
  if (!condition) std::abort();
}

// A folder of this process's own under the temporary folder, removed at exit.
const std::string& ScratchFolder();

// Installs a fresh headless backend with the 640x480 screen values and the
// drawing viewport selected; the caller scripts its keys.
platform::HeadlessBackend& FreshScreen();

}  // namespace fuzzing
