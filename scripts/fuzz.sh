#!/usr/bin/env bash
# Fuzzes every reader of outside input.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]   build, then run each target SECONDS (default 60)
#   scripts/fuzz.sh merge [TARGET...]       shrink the committed seeds to cover what runs found
#
# The targets are built with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/ (or $FUZZ_BUILD_DIR); only the
# libraries they link are built. Runs start from tests/fuzz/corpus/<target>/
# and keep what they find in build-fuzz/corpus/<target>/, so the committed
# seeds change only through "merge". Targets run side by side, $FUZZ_JOBS at a
# time (default half the cores). Exits non-zero when any target reports a
# crash, a leak, a time-out or a sanitizer finding; the input is then in
# build-fuzz/artifacts/<target>/ and the report in build-fuzz/logs/<target>.log.
# Runs are repeatable: each starts from the seed $FUZZ_SEED (default 1), so a
# slower machine tries the first inputs a longer run here tried; give
# FUZZ_SEED=0 for a seed of libFuzzer's choosing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$top/build-fuzz}
seeds=$top/tests/fuzz/corpus
all_targets=(fuzz_stone fuzz_cache fuzz_prompt fuzz_facet_number fuzz_asc fuzz_halfspace fuzz_gem fuzz_trace fuzz_light fuzz_spots)

mode=run
seconds=60
if [ "${1:-}" = merge ]; then
  mode=merge
  shift
elif [ -n "${1:-}" ] && [ "$1" -eq "$1" ] 2>/dev/null; then
  seconds=$1
  shift
fi
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")

command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is missing (apt-get install -y clang libclang-rt-14-dev)" >&2; exit 1; }

mkdir -p "$build"
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DFACETLIGHT_FUZZ=ON -DFACETLIGHT_TESTS=OFF -DFACETLIGHT_BENCH=OFF >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log" >&2; exit 1; }
# The font converter runs during the build; its leaks are not our findings.
if [ $# -eq 0 ]; then build_targets=(fuzz_targets); else build_targets=("${targets[@]}"); fi
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" -j"$(nproc)" --target "${build_targets[@]}" >"$build/build.log" 2>&1 ||
  { tail -50 "$build/build.log" >&2; exit 1; }

# Per target: the longest input worth trying and the time one input may take.
options() {
  case $1 in
    fuzz_stone) echo "-max_len=16384 -timeout=5" ;;
    fuzz_cache) echo "-max_len=4096 -timeout=5" ;;
    fuzz_prompt) echo "-max_len=1024 -timeout=5" ;;
    fuzz_facet_number) echo "-max_len=64 -timeout=5" ;;
    fuzz_asc) echo "-max_len=8192 -timeout=20 -dict=$top/tests/fuzz/asc.dict" ;;
    fuzz_halfspace) echo "-max_len=4096 -timeout=20" ;;
    fuzz_gem) echo "-max_len=32768 -timeout=20" ;;
    fuzz_trace) echo "-max_len=16384 -timeout=60" ;;
    fuzz_light) echo "-max_len=16384 -timeout=60" ;;
    fuzz_spots) echo "-max_len=8192 -timeout=5" ;;
  esac
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

if [ $mode = merge ]; then
  for t in "${targets[@]}"; do
    mkdir -p "$build/corpus/$t" "$seeds/$t"
    fresh=$(mktemp -d)
    # shellcheck disable=SC2046
    # The fewest inputs that reach every edge reached so far; how often an
    # edge runs is not kept, which would need far more inputs.
    "$build/tests/fuzz/$t" -set_cover_merge=1 -use_counters=0 $(options "$t") "$fresh" "$seeds/$t" \
      "$build/corpus/$t" >"$build/merge-$t.log" 2>&1
    rm -f "$seeds/$t"/*
    cp "$fresh"/* "$seeds/$t"/ 2>/dev/null || true
    rm -rf "$fresh"
    echo "$t: $(ls "$seeds/$t" | wc -l) inputs, $(( $(du -sb "$seeds/$t" | cut -f1) / 1024 )) KB"
  done
  exit 0
fi

jobs=${FUZZ_JOBS:-$(( ($(nproc) + 1) / 2 ))}
mkdir -p "$build/logs"
declare -A pid_of
run_one() {
  local t=$1
  mkdir -p "$build/corpus/$t" "$build/artifacts/$t" "$seeds/$t"
  # shellcheck disable=SC2046
  "$build/tests/fuzz/$t" -max_total_time="$seconds" -seed="${FUZZ_SEED:-1}" -print_final_stats=1 $(options "$t") \
    -artifact_prefix="$build/artifacts/$t/" "$build/corpus/$t" "$seeds/$t" >"$build/logs/$t.log" 2>&1
}

failed=0
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$t" &
  pid_of[$t]=$!
done
for t in "${targets[@]}"; do
  if wait "${pid_of[$t]}"; then status=ok; else status=FAILED; failed=1; fi
  log=$build/logs/$t.log
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
  printf '%-18s %-6s executions %-10s cov %s\n' "$t" "$status" "${execs:-?}" "${cov:-?}"
  if [ $status = FAILED ]; then
    grep -m1 -E 'ERROR: |runtime error|deadly signal|Timeout|leak' "$log" | sed 's/^/    /' || true
    echo "    report: $log"
  fi
done
exit $failed
