#pragma once

// Work sharing over oneTBB, for the tracer and the light model alike: a loop
// whose iterations may run on several threads at once. ParallelFor lives in
// a file of its own so that a ThreadSanitizer build can leave the library's
// inline code uninstrumented (the library itself is not built for the
// checker) while every caller's code stays checked.

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

#include <string>

namespace core {

// The most threads a loop uses.
inline constexpr int kMostThreads = 256;

// Why a count of threads given on a command line cannot be used; empty when
// it can (0: all cores).
inline std::string ThreadsFault(double threads) {
  if (threads >= 0 && threads <= kMostThreads) return {};
  return "give a number from 1 to " + std::to_string(kMostThreads) + " (0 or none: all cores)";
}

// body(context, i) for every i in [begin, end), on up to `threads` threads
// (0: all cores); returns when all have run.
void ParallelFor(int threads, int begin, int end, void (*body)(void* context, int i), void* context);

// What "all cores" means here.
int DefaultConcurrency();

// oneTBB is not built for ThreadSanitizer, so the checker cannot see that a
// task starts after the caller handed it its input and ends before the
// caller reads its output; these marks tell it. Tasks never wait on each
// other's marks, so a race between two tasks is still seen.
class HandOver {
 public:
  void Give() { Release(&start_); }
  void Take() { Acquire(&start_); }
  void Done() { Release(&end_); }
  void Collect() { Acquire(&end_); }

 private:
#if defined(__SANITIZE_THREAD__)
  static void Release(char* mark) { __tsan_release(mark); }
  static void Acquire(char* mark) { __tsan_acquire(mark); }
#else
  static void Release(char*) {}
  static void Acquire(char*) {}
#endif
  char start_ = 0, end_ = 0;
};

// body(i) for i in [begin, end) on up to `threads` threads (0: all cores).
template <typename Body>
void ForEach(int threads, int begin, int end, const Body& body) {
  struct Call {
    const Body& body;
    HandOver handOver;
  } call{body, {}};
  call.handOver.Give();
  ParallelFor(
      threads, begin, end,
      [](void* context, int i) {
        Call& c = *static_cast<Call*>(context);
        c.handOver.Take();
        c.body(i);
        c.handOver.Done();
      },
      &call);
  call.handOver.Collect();
}

}  // namespace core
