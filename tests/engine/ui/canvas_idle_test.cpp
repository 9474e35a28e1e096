// An idle canvas update allocates nothing: counted by replacing the global
// allocation functions for this test program (counting only while a test
// asks).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_rebuild_queue.h"
#include "engine/ui_rect.h"
#include "support/platform_fixture.h"

// GCC takes these replacements for a mismatched pair once it inlines them;
// they are the program's one allocation pair, so they match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void* Allocate(std::size_t size) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
}  // namespace

// Every plain form goes through the same pair, so no block is freed by a
// different allocator than the one that made it (sanitizers check that).
void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using namespace engine;

class CanvasIdleTest : public testsupport::PlatformTest {
 protected:
  long AllocationsOf(void (*fn)()) {
    g_allocations = 0;
    g_counting = true;
    fn();
    g_counting = false;
    return g_allocations.load();
  }
};

TEST_F(CanvasIdleTest, AnUpdateWithNothingChangedAllocatesNothing) {
  for (const char* name : {"Hud", "Popups"}) {
    Canvas* canvas = SceneObject::Create(name, true)->AddComponent<Canvas>();
    canvas->scaleMode = Canvas::ScaleMode::ScaleWithScreen;
    canvas->referenceResolution = {1280, 720};
    canvas->heightWeight = 0.5f;
  }
  CanvasRebuildQueue::Current()->RunPhase();  // the first one lays out
  EXPECT_EQ(AllocationsOf([] { CanvasRebuildQueue::Current()->RunPhase(); }), 0);
  EXPECT_EQ(AllocationsOf([] {
              for (int i = 0; i < 10; ++i) CanvasRebuildQueue::Current()->RunPhase();
            }),
            0);
}

}  // namespace
