/*
 * Keeps the sleep timeout in one process-wide atomic, so threads can set and read it without a
 * lock.
 */
#include <atomic>

#include "engine/device/screen.h"

namespace engine {
namespace {
std::atomic<int> g_sleepTimeout{SleepTimeout::SystemSetting};
}  // namespace

int Screen::sleepTimeout() { return g_sleepTimeout; }
void Screen::SetSleepTimeout(int value) { g_sleepTimeout = value; }

}  // namespace engine
