#pragma once
// Reports clicks on the links of a LocalizationRichText: a click on
// <link="id">visible text</link> calls OnClick with the visible text. The
// pointer is seen through the camera of the scene object "GuiCamera",
// looked up at each click; without that object the click is ignored.
#include <string>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/ui/events/event_handlers.h"

namespace shell {

class LocalizationRichText;

class LocalizationTextLink : public engine::Behaviour, public engine::PointerClickHandler {
  APPCRADLE_OBJECT(LocalizationTextLink, engine::Behaviour)

 public:
  static constexpr const char* kCameraObjectName = "GuiCamera";

  // Unset: the label on the same object, looked up once and remembered.
  engine::Ref<LocalizationRichText> m_text;
  engine::Event<std::string> m_OnClick;

  LocalizationRichText* Text();
  engine::Event<std::string>& OnClick() { return m_OnClick; }

  void OnPointerClick(engine::PointerEvent& event) override;
};

}  // namespace shell
