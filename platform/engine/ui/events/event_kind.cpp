/*
 * Converts event kinds to names and numbers to kinds, refusing numbers outside the enumeration.
 * Both directions rely on the enumerators running from 0 without gaps.
 */
#include "engine/ui/events/event_kind.h"

#include <array>

namespace engine {
namespace {

// The position is the enumerator's number: PointerClick is 4, so its name is the fifth. A new kind
// needs its name at the matching position, a larger kEventKindCount and a case in Dispatch.
constexpr std::array<std::string_view, kEventKindCount> kNames = {"PointerEnter",
                                                                  "PointerExit",
                                                                  "PointerDown",
                                                                  "PointerUp",
                                                                  "PointerClick",
                                                                  "Drag",
                                                                  "Drop",
                                                                  "Scroll",
                                                                  "UpdateSelected",
                                                                  "Select",
                                                                  "Deselect",
                                                                  "Move",
                                                                  "InitialisePotentialDrag",
                                                                  "BeginDrag",
                                                                  "EndDrag",
                                                                  "Submit",
                                                                  "Cancel"};

}  // namespace

std::string_view EventKindName(EventKind kind) {
  const auto i = static_cast<int>(kind);
  // An EventKind can hold any int through a cast, so the index is checked first; 17 gives "?".
  return i >= 0 && i < kEventKindCount ? kNames[static_cast<size_t>(i)] : std::string_view("?");
}

std::optional<EventKind> EventKindFromId(int id) {
  // 16 is the last number accepted and becomes Cancel.
  if (id < 0 || id >= kEventKindCount) return std::nullopt;
  return static_cast<EventKind>(id);
}

}  // namespace engine
