/*
 * Implements the wake-up hooks of the sample components and registers those components under the
 * names that JSON templates use. The hooks and Ping write to one shared journal, which tests
 * compare with the calls they expect. Registration must run before a template naming these types
 * is loaded. It starts with the engine's own types, then adds the enum and struct that Widget's
 * fields use, and registers Widget before the type derived from it.
 */
#include "test_components.h"

namespace tmpl_test {

std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}

// Records the state seen at wake time. A target in another scene adds " (elsewhere)"; a missing
// one is written as "null" without a suffix.
void Widget::Awake() {
  positionAtAwake = transform()->position();
  std::string t = target ? target->name : "null";
  std::string inScene = target && target->scene() == sceneObject()->scene() ? "" : " (elsewhere)";
  Journal().push_back("Awake " + Owner() + " count=" + std::to_string(count) + " target=" + t +
                      (target ? inScene : ""));
}

// Looks once, so only objects that can be found at this moment count.
void Seeker::Awake() { found = engine::SceneObject::Find(lookFor) != nullptr; }

void RegisterTestComponents() {
  using namespace engine;
  RegisterEngineComponents();
  DefineEnum<Mode>("Mode", {{"Off", Mode::Off}, {"Slow", Mode::Slow}, {"Fast", Mode::Fast}});
  DefineStruct<Entry>("Entry",
                      [](auto& s) { s.Field("key", &Entry::key).Field("obj", &Entry::obj).Field("arr", &Entry::arr); });
  RegisterComponent<Widget>()
      .Field("flag", &Widget::flag)
      .Field("count", &Widget::count)
      .Field("speed", &Widget::speed)
      .Field("title", &Widget::title)
      .Field("v2", &Widget::v2)
      .Field("v3", &Widget::v3)
      .Field("v4", &Widget::v4)
      .Field("spin", &Widget::spin)
      .Field("tint", &Widget::tint)
      .Field("mode", &Widget::mode)
      .Field("numbers", &Widget::numbers)
      .Field("words", &Widget::words)
      .Field("target", &Widget::target)
      .Field("targetTransform", &Widget::targetTransform)
      .Field("other", &Widget::other)
      .Field("anything", &Widget::anything)
      .Field("targets", &Widget::targets)
      .Field("entries", &Widget::entries)
      .Field("text", &Widget::text)
      .Field("sprite", &Widget::sprite)
      .Field("prefab", &Widget::prefab)
      .Field("onClick", &Widget::onClick)
      .Field("onValue", &Widget::onValue)
      .Property("doubled", &Widget::doubled, &Widget::SetDoubled)
      .Method("Ping", &Widget::Ping)
      .Method("SetCount", &Widget::SetCount)
      .Method("SetSpeed", &Widget::SetSpeed)
      .Method("SetTitle", &Widget::SetTitle)
      .Method("SetFlag", &Widget::SetFlag)
      .Method("Aim", &Widget::Aim)
      .Method("Fail", &Widget::Fail)
      .Method("Add", [](Widget& w, int n) { w.count += n; })
      .Method(
          "Reset", +[](Widget& w) { w.count = 0; });
  // Naming Widget as the base makes its fields and methods available here too.
  RegisterComponent<FancyWidget, Widget>().Field("style", &FancyWidget::style);
  // Abstract, so templates can name it but not create it.
  RegisterComponent<AbstractPart>();
  RegisterComponent<Seeker>().Field("lookFor", &Seeker::lookFor);
}

}  // namespace tmpl_test
