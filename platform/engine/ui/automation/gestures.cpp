/*
 * Plays gestures as injected touches, mouse changes and text, spread over frames. The public calls
 * only queue a record through Start and return its id; nothing is injected until RunPhase, which
 * moves each running gesture one step through Advance and then drops the finished ones. Gestures
 * run side by side, kept apart by their finger ids, and IsDone tells from the id whether one has
 * left the queue.
 */
#include "engine/ui/automation/gestures.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/player.h"
#include "engine/ui/events/input.h"

namespace engine {
namespace {

constexpr int kFirstFinger = 1000;
// Counted up, so that thousands of gestures at once never share a finger.
constexpr int kFingerRange = (std::numeric_limits<int>::max() - kFirstFinger) / 2 * 2;

Vector2 Lerp(Vector2 a, Vector2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// How far along a timed gesture is, 0..1; no time means all the way.
float Progress(double start, double seconds, double now) {
  // Written as a negation so that NaN, too, counts as no time.
  if (!(seconds > 0)) return 1;
  // A gesture of 2 seconds started at 10 gives 0.25 at 10.5; a late frame at 13 gives 1.5, which
  // is clamped to 1.
  const double t = (now - start) / seconds;
  return static_cast<float>(std::clamp(t, 0.0, 1.0));
}

}  // namespace

Gestures* Gestures::Current() {
  Player* player = Player::CurrentOrNull();
  return player ? player->FindService<Gestures>() : nullptr;
}

Gestures::Id Gestures::Start(Kind kind, Vector2 a, Vector2 b, double seconds) {
  Gesture g;
  g.id = nextId_++;
  g.kind = kind;
  g.a = a;
  g.b = b;
  g.seconds = seconds;
  g.finger = kFirstFinger + nextFinger_;
  // The range is even, so the offset stays even and wraps to exactly 0. Both fingers of the last
  // pair still fit in an int.
  nextFinger_ = (nextFinger_ + 2) % kFingerRange;  // a pinch takes two
  running_.push_back(std::move(g));
  return running_.back().id;
}

Gestures::Id Gestures::Click(Vector2 point) { return Start(Kind::Click, point, {}, 0); }

Gestures::Id Gestures::LongPress(Vector2 point, double seconds) { return Start(Kind::LongPress, point, {}, seconds); }

Gestures::Id Gestures::Drag(Vector2 from, Vector2 to, double seconds) { return Start(Kind::Drag, from, to, seconds); }

// The distances ride in b.
Gestures::Id Gestures::Pinch(Vector2 centre, float fromDistance, float toDistance, double seconds) {
  return Start(Kind::Pinch, centre, {fromDistance, toDistance}, seconds);
}

Gestures::Id Gestures::TwoFingerDrag(Vector2 from, Vector2 to, float distance, double seconds) {
  const Id id = Start(Kind::TwoFingerDrag, from, to, seconds);
  // Start has just appended this gesture, so back() is the right one. The spread is set before
  // RunPhase can read it.
  running_.back().spread = distance;
  return id;
}

Gestures::Id Gestures::Scroll(Vector2 point, Vector2 delta) { return Start(Kind::Scroll, point, delta, 0); }

Gestures::Id Gestures::Type(Vector2 point, std::string text) {
  const Id id = Start(Kind::Type, point, {}, 0);
  running_.back().text = std::move(text);
  return id;
}

bool Gestures::IsDone(Id id) const {
  // Ids count up from 1, so 0 and ids not handed out yet are reported as not done. Otherwise their
  // absence from the queue would look like completion.
  if (id == 0 || id >= nextId_) return false;
  return std::none_of(running_.begin(), running_.end(), [id](const Gesture& g) { return g.id == id; });
}

void Gestures::RunPhase() {
  if (running_.empty()) return;
  Player* player = Player::CurrentOrNull();
  const double now = player ? player->RealTimeSinceStart() : 0;
  // The clock is read once, so gestures in the same frame share one time. Finished ones are only
  // flagged here and erased after the loop, which keeps the iteration valid.
  for (Gesture& g : running_) g.done = Advance(g, now);
  std::erase_if(running_, [](const Gesture& g) { return g.done; });
}

bool Gestures::Advance(Gesture& g, double now) {
  // The step counts calls, not time: 0 is the first frame the gesture runs in. Its clock starts
  // there too, so time spent queued before that frame does not shorten it.
  const int step = g.step++;
  if (step == 0) g.start = now;
  switch (g.kind) {
    case Kind::Click:
      if (step == 0) {
        Input::InjectTouchBegan(g.finger, g.a);
        return false;
      }
      Input::InjectTouchEnded(g.finger, g.a);
      return true;
    case Kind::LongPress:
      if (step == 0) {
        Input::InjectTouchBegan(g.finger, g.a);
        return false;
      }
      // A press begun at 5 for 0.5 seconds is still held at 5.25 and lifts on the first frame at
      // 5.5 or later. With no duration it lifts on the second frame, like a click.
      if (now - g.start < g.seconds) return false;
      Input::InjectTouchEnded(g.finger, g.a);
      return true;
    case Kind::Drag: {
      if (step == 0) {
        Input::InjectTouchBegan(g.finger, g.a);
        return false;
      }
      // The frame after the pointer reached the end it lifts there.
      if (g.atEnd) {
        Input::InjectTouchEnded(g.finger, g.b);
        return true;
      }
      // Even with no duration a drag takes three frames: press, one move straight to the end,
      // release. A slow frame cannot skip the end, because progress is clamped and the release
      // waits for atEnd.
      const float t = Progress(g.start, g.seconds, now);
      Input::InjectTouchMoved(g.finger, Lerp(g.a, g.b, t));
      if (t >= 1) g.atEnd = true;
      return false;
    }
    case Kind::Pinch: {
      auto place = [&](float distance, bool began, bool ended) {
        // Half the distance goes to either side: centre x 100 and distance 40 put the fingers at
        // 80 and 120.
        const Vector2 left{g.a.x - distance / 2, g.a.y}, right{g.a.x + distance / 2, g.a.y};
        if (began) {
          Input::InjectTouchBegan(g.finger, left);
          Input::InjectTouchBegan(g.finger + 1, right);
        } else if (ended) {
          Input::InjectTouchEnded(g.finger, left);
          Input::InjectTouchEnded(g.finger + 1, right);
        } else {
          Input::InjectTouchMoved(g.finger, left);
          Input::InjectTouchMoved(g.finger + 1, right);
        }
      };
      if (step == 0) {
        place(g.b.x, true, false);
        return false;
      }
      if (g.atEnd) {
        place(g.b.y, false, true);
        return true;
      }
      const float t = Progress(g.start, g.seconds, now);
      // From 40 to 100 apart, halfway through gives 40 + 60 * 0.5 = 70.
      place(g.b.x + (g.b.y - g.b.x) * t, false, false);
      if (t >= 1) g.atEnd = true;
      return false;
    }
    case Kind::TwoFingerDrag: {
      // Unlike a pinch, the spread stays fixed and the middle moves, so both fingers travel on
      // parallel lines.
      auto place = [&](Vector2 middle, TouchStage stage) {
        const Vector2 left{middle.x - g.spread / 2, middle.y}, right{middle.x + g.spread / 2, middle.y};
        for (auto [finger, p] : {std::pair{g.finger, left}, std::pair{g.finger + 1, right}}) {
          if (stage == TouchStage::Began) Input::InjectTouchBegan(finger, p);
          else if (stage == TouchStage::Ended) Input::InjectTouchEnded(finger, p);
          else Input::InjectTouchMoved(finger, p);
        }
      };
      if (step == 0) {
        place(g.a, TouchStage::Began);
        return false;
      }
      if (g.atEnd) {
        place(g.b, TouchStage::Ended);
        return true;
      }
      const float t = Progress(g.start, g.seconds, now);
      place(Lerp(g.a, g.b, t), TouchStage::Moved);
      if (t >= 1) g.atEnd = true;
      return false;
    }
    case Kind::Scroll:
      // The pointer moves first, so that the scroll applies at this point. Both go out in one
      // frame and the gesture is finished at once.
      Input::InjectMouseMove(g.a);
      Input::InjectMouseScroll(g.b);
      return true;
    case Kind::Type:
      if (step == 0) {
        Input::InjectTouchBegan(g.finger, g.a);
        return false;
      }
      // The release gets a frame of its own, so the click has been taken before the text arrives
      // on step 2.
      if (step == 1) {
        Input::InjectTouchEnded(g.finger, g.a);
        return false;
      }
      Input::InjectText(g.text);
      return true;
  }
  return true;
}

}  // namespace engine
