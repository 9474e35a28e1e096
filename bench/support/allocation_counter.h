#pragma once
// Counts the program's heap allocations: replaces the global operator new
// and delete. Include it in one file of a benchmark program only.
#include <atomic>
#include <cstdlib>
#include <new>

namespace benchsupport {
inline std::atomic<long long> g_allocations{0};
// Heap allocations since the program started.
inline long long Allocations() { return g_allocations.load(std::memory_order_relaxed); }
// Heap allocations per call over `count` calls of `frame` (one frame of a
// scene, say), counted outside the timed runs.
template <class Frame>
double AllocationsPerCall(Frame&& frame, int count) {
  const long long before = Allocations();
  for (int i = 0; i < count; ++i) frame();
  return static_cast<double>(Allocations() - before) / count;
}
}  // namespace benchsupport

// Out of line, so the compiler does not pair the inlined malloc with the
// free of the matching delete and warn about a mismatch that is not there.
__attribute__((noinline)) void* operator new(std::size_t size) {
  benchsupport::g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new[](std::size_t size) { return operator new(size); }
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
