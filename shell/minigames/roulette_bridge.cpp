/*
 * Turns a prize choice into an angle about z and has the PrizeScroller made in Start spin to it.
 * The Init methods of the two prize wheels set the spinner's angle directly, so they work before
 * Start; the Play methods need the scroller and ask CanSpin first. For segments from 1 up, Init
 * and Play end on the same orientation, because Play only adds whole turns.
 */
#include "shell/minigames/roulette_bridge.h"

#include <charconv>
#include <string>
#include <string_view>

#include "engine/log.h"
#include "lua/stack.h"

namespace shell {

void RouletteBridge::Start() {
  prizeScroller = std::make_shared<PrizeScroller>(scroller.Get());
  prizeScroller->Init(spinDuration, spinRound);
  if (RotateEnd) {
    auto fn = std::make_shared<lua::Function>(RotateEnd.Clone());
    prizeScroller->RotateEnd.AddListener([fn] { fn->Call(); });
  }
}

bool RouletteBridge::CanSpin(const char* what) const {
  if (prizeScroller) return true;
  engine::Log::Warning(std::string(what) + ".Play before the component started: no spin");
  return false;
}

void RouletteBridge::Play(engine::Vector3 eulerAngles) {
  if (CanSpin("RouletteBridge")) prizeScroller->Spin(eulerAngles);
}

void RouletteBridge::SetSpinnerZ(float z) {
  if (engine::Transform* t = scroller.Get()) t->SetLocalEulerAngles({0, 0, z});
}

double CasinoRouletteBridge::SegmentAngle(int segment) { return 30.0 * segment - 15; }

void CasinoRouletteBridge::Init(int segment) {
  // Segment 0 means the unturned spinner; the formula alone would put it at 15 degrees.
  SetSpinnerZ(segment == 0 ? 0.f : static_cast<float>(-SegmentAngle(segment)));
}

void CasinoRouletteBridge::Play(int segment) {
  if (!CanSpin("CasinoRouletteBridge")) return;
  // Segment 3 with 5 rounds gives -(75 + 1800) = -1875, five turns beyond Init's -75. spinRound is
  // read from the bridge at each call, while the duration is the one copied in Start.
  const double z = -(SegmentAngle(segment) + 360.0 * spinRound);
  prizeScroller->Spin({0, 0, static_cast<float>(z)});
}

namespace {

std::optional<int> ParseInt(std::string_view text) {
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops quietly at the first character that does not fit, so the end is compared too:
  // "3x" fails instead of giving 3.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<double> PrizeWheelBridge::PositionAngle(int segment, int fine) const {
  // The position travels as "{segment}_{fine}", as the server's prize table writes it.
  const std::string text = std::to_string(segment) + "_" + std::to_string(fine);
  const size_t cut = text.find('_');
  const auto a = ParseInt(std::string_view(text).substr(0, cut));
  const auto b = ParseInt(std::string_view(text).substr(cut + 1));
  if (!a || !b) {
    engine::Log::Error("PrizeWheelBridge: position \"" + text + "\" is not two whole numbers: no spin");
    return std::nullopt;
  }
  // Fine positions count from 1 and scales from 0, so this check also keeps the index below inside
  // the array.
  if (*b < 1 || *b > 10) {
    engine::Log::Error("PrizeWheelBridge: fine position " + std::to_string(*b) + " is outside 1 to 10: no spin");
    return std::nullopt;
  }
  // Segment 2, fine position 1: 1.5 + 30 - 15 = 16.5 degrees.
  return scales[*b - 1] + (30.0 * *a - 30) - 15;
}

void PrizeWheelBridge::Init(int segment, int fine) {
  if (segment == 0) return SetSpinnerZ(0);
  if (auto angle = PositionAngle(segment, fine)) SetSpinnerZ(static_cast<float>(*angle));
}

void PrizeWheelBridge::Play(int segment, int fine) {
  if (!CanSpin("PrizeWheelBridge")) return;
  if (auto angle = PositionAngle(segment, fine))
    prizeScroller->Spin({0, 0, static_cast<float>(-(360.0 * spinRound - *angle))});
}

}  // namespace shell
