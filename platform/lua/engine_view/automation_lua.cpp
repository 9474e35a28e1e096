// Automation, for scripts that test the game or play it:
//
//   Automation.Click(target)                         a tap
//   Automation.LongPress(target, seconds)            held on the engine clock (default 1)
//   Automation.Drag(from, to, seconds)               over the time given (default 0.2)
//   Automation.Pinch(target, fromDistance, toDistance, seconds)   two fingers (default 0.3 s)
//   Automation.TwoFingerDrag(from, to, seconds, distance)  two fingers side by side (defaults 0.2 s, 100 px)
//   Automation.Scroll(target, delta)                 the mouse wheel; delta a number (up) or {x=, y=}
//   Automation.Type(target, text)                    tap the field, then type ("\b" erases, "\n" returns)
//   Automation.WaitFrames(n)  Automation.WaitSeconds(s)  Automation.WaitUntil(fn, timeoutSeconds)
//   Automation.Find("Canvas/Panel/OkButton")  Automation.FindByText("OK")  -> object or nil
//   Automation.ScreenPoint(target) -> {x=, y=}       Automation.Now() -> seconds on the engine clock
//   Automation.IsScripted() -> true while an automation script drives the run
//
// A target is a hierarchy path, an object, or a screen point {x=, y=}.
// In an automation script (a coroutine resumed once per frame) each action
// waits until its input has been taken; called elsewhere an action starts
// and returns at once, and the waits raise an error.
#include "lua/engine_view/automation_lua.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/player.h"
#include "engine/scene_object.h"
#include "engine/ui/automation/find_objects.h"
#include "engine/ui/automation/gestures.h"
#include "lua/engine_view/automation_script.h"
#include "lua/state.h"

namespace lua {
namespace {

engine::Gestures& Hands() {
  engine::Gestures* g = engine::Gestures::Current();
  if (!g) throw std::runtime_error("Automation needs a running player");
  return *g;
}

// The waiting and the targets are Lua: a coroutine yields where the script
// can see it, and errors point at the script's line.
constexpr const char* kPrelude = R"lua(
local native = Automation
local A = setmetatable({}, { __index = native })
Automation = A

local function point(target, name)
  local kind = type(target)
  if kind == "string" then
    local object = native.Find(target)
    if object == nil then error("Automation." .. name .. ": no active object at \"" .. target .. "\"", 3) end
    target = object
    kind = "userdata"
  end
  if kind == "userdata" then
    local p = native.CenterOf(target)
    if p == nil then error("Automation." .. name .. ": the object has no UI rectangle on a canvas", 3) end
    return p
  end
  if kind == "table" and type(target.x) == "number" and type(target.y) == "number" then return target end
  error("Automation." .. name .. ": the target must be a path, an object or {x=, y=}", 3)
end

local function inScript(name)
  if coroutine.running() == nil then
    error("Automation." .. name .. ": waits only in an automation script (a coroutine)", 3)
  end
end

local function await(id)
  if coroutine.running() ~= nil then
    while not native.IsDone(id) do coroutine.yield() end
  end
  return id
end

function A.ScreenPoint(target) return point(target, "ScreenPoint") end
function A.Click(target) return await(native.StartClick(point(target, "Click"))) end
function A.LongPress(target, seconds)
  return await(native.StartLongPress(point(target, "LongPress"), seconds or 1))
end
function A.Drag(from, to, seconds)
  return await(native.StartDrag(point(from, "Drag"), point(to, "Drag"), seconds or 0.2))
end
function A.Pinch(target, fromDistance, toDistance, seconds)
  return await(native.StartPinch(point(target, "Pinch"), fromDistance, toDistance, seconds or 0.3))
end
function A.TwoFingerDrag(from, to, seconds, distance)
  return await(native.StartTwoFingerDrag(point(from, "TwoFingerDrag"), point(to, "TwoFingerDrag"),
                                         seconds or 0.2, distance or 100))
end
function A.Scroll(target, delta)
  if type(delta) == "number" then delta = { x = 0, y = delta } end
  return await(native.StartScroll(point(target, "Scroll"), delta))
end
function A.Type(target, text) return await(native.StartType(point(target, "Type"), tostring(text))) end

function A.WaitFrames(n)
  inScript("WaitFrames")
  for _ = 1, n or 1 do coroutine.yield() end
end
function A.WaitSeconds(seconds)
  inScript("WaitSeconds")
  local untilTime = native.Now() + seconds
  repeat coroutine.yield() until native.Now() >= untilTime
end
function A.WaitUntil(condition, timeout)
  inScript("WaitUntil")
  local limit = timeout and native.Now() + timeout
  while not condition() do
    if limit and native.Now() >= limit then
      error("Automation.WaitUntil: the condition did not hold within " .. timeout .. " s", 2)
    end
    coroutine.yield()
  end
end
)lua";

}  // namespace

void BindAutomation(State& state) {
  StaticClass(state, "Automation")
      .Function("Find", [](const std::string& path) { return engine::Automation::FindByPath(path); })
      .Function("FindByText", [](const std::string& text) { return engine::Automation::FindByText(text); })
      .Function("CenterOf",
                [](engine::SceneObject* object) -> std::optional<engine::Vector2> {
                  if (!object) return std::nullopt;
                  return engine::Automation::ScreenCenterOf(*object);
                })
      .Function("StartClick", [](engine::Vector2 p) { return Hands().Click(p); })
      .Function("StartLongPress", [](engine::Vector2 p, double seconds) { return Hands().LongPress(p, seconds); })
      .Function("StartDrag", [](engine::Vector2 from, engine::Vector2 to,
                                double seconds) { return Hands().Drag(from, to, seconds); })
      .Function("StartPinch", [](engine::Vector2 centre, float fromDistance, float toDistance,
                                 double seconds) { return Hands().Pinch(centre, fromDistance, toDistance, seconds); })
      .Function("StartTwoFingerDrag", [](engine::Vector2 from, engine::Vector2 to, double seconds,
                                         float distance) { return Hands().TwoFingerDrag(from, to, distance, seconds); })
      .Function("StartScroll", [](engine::Vector2 p, engine::Vector2 delta) { return Hands().Scroll(p, delta); })
      .Function("StartType", [](engine::Vector2 p, const std::string& text) { return Hands().Type(p, text); })
      .Function("IsDone",
                [](double id) {
                  // Ids are whole numbers from 1 up; anything else names no gesture.
                  if (!(id >= 1 && id <= 9007199254740992.0) || id != std::floor(id))
                    throw std::runtime_error("Automation.IsDone: a gesture id (a whole number from 1) expected");
                  return Hands().IsDone(static_cast<engine::Gestures::Id>(id));
                })
      .Function("IsScripted", [] { return AutomationScript::RunningCount() > 0; })
      .Function("Now", [] {
        engine::Player* player = engine::Player::CurrentOrNull();
        return player ? player->RealTimeSinceStart() : 0.0;
      });
  state.DoString(kPrelude, "=Automation");
}

}  // namespace lua
