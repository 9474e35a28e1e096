/*
 * Turns a click into the visible text of the link under the pointer and passes it to the
 * listeners; a click that meets no label, camera object or link is dropped.
 */
#include "shell/i18n/localization_text_link.h"

#include "engine/scene_object.h"
#include "engine/ui/camera.h"
#include "engine/ui/events/pointer_event.h"
#include "shell/i18n/localization_rich_text.h"

namespace shell {

LocalizationRichText* LocalizationTextLink::Text() {
  // A remembered label that has since been destroyed reads as null, so the lookup runs again.
  if (!m_text.Get()) m_text = GetComponent<LocalizationRichText>();
  return m_text.Get();
}

void LocalizationTextLink::OnPointerClick(engine::PointerEvent& event) {
  LocalizationRichText* label = Text();
  if (!label) return;
  engine::SceneObject* cameraObject = engine::SceneObject::Find(kCameraObjectName);
  if (!cameraObject) return;
  const engine::Camera* camera = cameraObject->GetComponent<engine::Camera>();
  const int link = label->FindIntersectingLink({event.position.x, event.position.y, 0}, camera);
  if (link < 0) return;
  // A copy: a listener may change the label's text or destroy it.
  const std::string visible = label->linkInfo()[static_cast<size_t>(link)].text;
  m_OnClick.Invoke(visible);
}

}  // namespace shell
