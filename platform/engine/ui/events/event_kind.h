#pragma once
// The pointer, drag and selection events the event system sends, numbered
// as scripts and object templates name them.
#include <optional>
#include <string_view>

namespace engine {

enum class EventKind : int {
  PointerEnter = 0,
  PointerExit = 1,
  PointerDown = 2,
  PointerUp = 3,
  PointerClick = 4,
  Drag = 5,
  Drop = 6,
  Scroll = 7,
  UpdateSelected = 8,
  Select = 9,
  Deselect = 10,
  Move = 11,
  InitialisePotentialDrag = 12,
  BeginDrag = 13,
  EndDrag = 14,
  Submit = 15,
  Cancel = 16,
};

inline constexpr int kEventKindCount = 17;

// "PointerEnter", ... (the enumerator's name).
std::string_view EventKindName(EventKind kind);
// The kind numbered `id` (nullopt outside 0..16).
std::optional<EventKind> EventKindFromId(int id);

}  // namespace engine
