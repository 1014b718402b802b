#!/usr/bin/env bash
# The threaded code's tests under ThreadSanitizer (the tracer, traced in
# parallel; the light model's tilt curves and the renderer's colour tilt
# curves; fire's wavelengths traced and laid on side by side; the studio's
# workers), in build-tsan/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build-tsan}
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DFACETLIGHT_BENCH=OFF -DFACETLIGHT_TSAN=ON -DCMAKE_CXX_FLAGS=-O1
cmake --build "$build" -j"$(nproc)" --target core_parallel_tests light_tests fire_tests render_tests trace_tests trace_parallel_tests studio_tests
# Every parallel loop goes through core::ForEach, which marks its hand-overs
# to and from oneTBB's workers, so only what the library does inside itself
# is left out of the check.
export TSAN_OPTIONS="halt_on_error=1 history_size=7 suppressions=$top/tests/tsan.supp"
"$build/tests/core/core_parallel_tests"
"$build/tests/light/light_tests"
"$build/tests/fire/fire_tests" --gtest_filter='Spectral.ThePictureIsTheSameOnAnyNumberOfThreads'
"$build/tests/render/render_tests" --gtest_filter='LightCli.TiltFrames*:LightCli.CompareGives*'
# The studio: its newest-request worker and its tilt curves traced in parallel.
"$build/tests/studio/studio_tests"
for t in trace_parallel_tests trace_tests; do
  "$build/tests/trace/$t"
done
