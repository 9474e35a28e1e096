// Script face of the tweening layer: a UI rectangle's anchored position, a
// graphic's colour or a plain number, eased, with a completion function.
// The handle a script keeps ends nothing when dropped; Kill ends the tween.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/tween/tween.h"
#include "engine/ui/graphics/graphic.h"
#include "engine/ui_rect.h"
#include "lua/engine_view/engine_view.h"
#include "lua/value.h"

namespace lua {
namespace {

using OptFunction = std::optional<Function>;

// A missing or empty name gives OutQuad. A name EaseFromName does not know throws, so a misspelt
// ease is reported and not replaced by the default.
engine::Ease EaseNamed(const std::optional<std::string>& name) {
  if (!name || name->empty()) return engine::Ease::OutQuad;
  if (auto ease = engine::EaseFromName(*name)) return *ease;
  throw std::invalid_argument("unknown ease \"" + *name + "\" (Linear, InSine ... InOutBounce)");
}

// The Lua function is released with the tween.
std::function<void()> Calling(OptFunction f) {
  // No function, or one that is not valid, gives an empty std::function and not a wrapper around
  // nothing.
  if (!f || !*f) return {};
  // std::function needs a copyable target; the copies of the lambda share this one Function.
  auto fn = std::make_shared<Function>(std::move(*f));
  return [fn] { fn->Call(); };
}

// Common last step of AnchoredPosition, Color and Number. The tween handle is copied into a
// shared_ptr because that is a form in which a plain record can be pushed to Lua.
std::shared_ptr<engine::Tween> Finish(engine::Tween tween, const std::optional<std::string>& ease,
                                      OptFunction onComplete) {
  tween.SetEase(EaseNamed(ease)).OnComplete(Calling(std::move(onComplete)));
  return std::make_shared<engine::Tween>(tween);
}

}  // namespace

// Optional parameters read nil and a missing argument as nullopt, so a script can pass nil for the
// ease and still give onComplete after it.
void BindTween(State& state) {
  using engine::Tween;
  lua::Class<Tween>(state, "Tween")
      .Method("IsActive", [](const Tween& t) { return t.IsActive(); })
      .Method("Kill", [](Tween& t, std::optional<bool> complete) { t.Kill(complete.value_or(false)); })
      // Tween.AnchoredPosition(rect, {x=, y=}, seconds [, ease [, onComplete]])
      .Function("AnchoredPosition",
                [](engine::UiRect* rect, engine::Vector2 to, float seconds, std::optional<std::string> ease,
                   OptFunction onComplete) {
                  // A nil and a destroyed rectangle both arrive here as a null pointer
                  // (Stack<T*>::Get in stack.h).
                  if (!rect) throw std::invalid_argument("Tween.AnchoredPosition: no UI rectangle");
                  return Finish(engine::TweenAnchoredPosition(rect, to, seconds), ease, std::move(onComplete));
                })
      // Tween.Color(graphic, {r=, g=, b=, a=}, seconds [, ease [, onComplete]])
      .Function("Color",
                [](engine::Graphic* graphic, engine::Color to, float seconds, std::optional<std::string> ease,
                   OptFunction onComplete) {
                  if (!graphic) throw std::invalid_argument("Tween.Color: no graphic");
                  // The two lambdas outlive this call, so they hold a Ref and test it each time.
                  // Once the graphic is gone the getter answers a default colour and the setter
                  // does nothing.
                  engine::Ref<engine::Graphic> ref(graphic);
                  auto tween = engine::TweenValue<engine::Color>([ref] { return ref ? ref->color() : engine::Color{}; },
                                                                 [ref](engine::Color c) {
                                                                   if (ref) ref->SetColor(c);
                                                                 },
                                                                 to, seconds)
                                   .SetTarget(graphic);
                  return Finish(tween, ease, std::move(onComplete));
                })
      // Tween.Number(from, to, seconds, onUpdate(value) [, onComplete [, ease]])
      .Function("Number", [](float from, float to, float seconds, Function onUpdate, OptFunction onComplete,
                             std::optional<std::string> ease) {
        // Stands in for an object's property: the tween reads its current value here and writes
        // each new one back. With from = 2 the getter answers 2 until the first update.
        auto value = std::make_shared<float>(from);
        auto update = std::make_shared<Function>(std::move(onUpdate));
        auto tween = engine::TweenValue<float>([value] { return *value; },
                                               [value, update](float v) {
                                                 *value = v;
                                                 // *value is set first, so it holds v even when
                                                 // onUpdate raises an error; Call turns that error
                                                 // into an empty result, which is ignored.
                                                 update->Call(v);
                                               },
                                               to, seconds);
        return Finish(tween, ease, std::move(onComplete));
      });
}

}  // namespace lua
