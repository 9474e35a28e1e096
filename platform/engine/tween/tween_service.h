#pragma once
// The tween service: the pool of tweens and the frame service that moves
// them in the animation phase. Tweens are slots of fixed-size chunks, so a
// slot never moves while a callback runs; a handle names a slot and its
// serial, which changes when the slot is reused. A killed tween keeps its
// slot (and its callbacks) until the next pass, so nothing a callback is
// made of is destroyed while it runs. A steady frame allocates nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/frame_service.h"
#include "engine/object.h"
#include "engine/tween/tween.h"

namespace engine {

class TweenService : public FrameService {
 public:
  TweenService();
  ~TweenService() override;
  // The running Player's service (null without one).
  static TweenService* Current();

  void RunPhase() override;

  // Tweens that have not ended (sequences and what they hold included).
  int ActiveCount() const;
  // Ends every tween whose target is `target`, as Kill(complete) does.
  void KillTweensOf(const Object* target, bool complete = false);

  // For the Player's list of services (engine/ui/ui_frame_services.h).
  static std::unique_ptr<FrameService> Make() { return std::make_unique<TweenService>(); }

 private:
  friend class Tween;
  friend class Sequence;
  friend Tween TweenTo(float&, float, float);
  template <class T>
  friend Tween TweenValue(std::function<T()>, std::function<void(T)>, T, float);
  friend Tween TweenLocalPosition(Transform*, Vector3, float);
  friend Tween TweenPosition(Transform*, Vector3, float);
  friend Tween TweenLocalScale(Transform*, Vector3, float);
  friend Tween TweenLocalRotation(Transform*, Vector3, float, RotateMode);
  friend Tween TweenRotation(Transform*, Vector3, float, RotateMode);
  friend Tween TweenAnchoredPosition(UiRect*, Vector2, float);
  friend Sequence MakeSequence();

  static constexpr uint32_t kNone = UINT32_MAX;
  static constexpr uint32_t kChunk = 1024;

  enum class Channel : uint8_t {
    Number,
    Setter,
    LocalPosition,
    Position,
    LocalScale,
    LocalRotation,
    Rotation,
    AnchoredPosition,
    Sequence
  };
  enum class State : uint8_t { Free, Live, Dead };

  // What the frame pass reads for every tween. The first 64 bytes hold all
  // that a number on its way needs, so the short way reads one cache line.
  struct alignas(64) Hot {
    double position = 0;  // seconds counted (in a sequence: set by it)
    float from[4] = {};
    float to[4] = {};
    union {
      float* number;
      Transform* transform;
      UiRect* rect;
    };
    float perSecond = 0;  // loops a second, for numbers (1 / duration)
    float delay = 0;
    int loops = 1;  // -1: forever
    // A live, started number without target, callbacks or curve: the pass
    // takes its short way (cleared by whatever changes one of these).
    bool fastNumber = false;
    bool unscaled = false;
    bool yoyo = false;
    Ease ease = Ease::OutQuad;

    float duration = 0;
    uint32_t serial = 1;
    uint32_t parent = kNone;  // the sequence holding it
    int64_t bornFrame = 0;
    State state = State::Free;
    Channel channel = Channel::Number;
    uint8_t valueSize = 1;  // floats of the value (an int counts one)
    bool isInt = false;
    bool started = false;
    bool completed = false;  // in a sequence: at its end
    bool hasTarget = false;
    bool hasCurve = false;
    bool hasUpdate = false;
    RotateMode rotateMode = RotateMode::Shortest;
    Hot() : number(nullptr) {}
  };
  struct SequenceItem {
    float at = 0;
    uint32_t child = kNone;  // kNone: a callback
    uint32_t childSerial = 0;
    std::function<void()> callback;
    bool fired = false;
  };
  // What only some tweens use.
  struct Cold {
    Ref<Object> target;
    std::function<float(float)> curve;
    std::function<void()> onUpdate;
    std::function<void()> onComplete;
    std::function<void(float*)> get;
    std::function<void(const float*)> set;
    std::vector<SequenceItem> items;
    float appendAt = 0;   // where Append puts the next tween
    float lastStart = 0;  // where Join puts it
    double lastLoop = 0;  // the loop it was in
  };

  Hot& hot(uint32_t index) { return hot_[index / kChunk][index % kChunk]; }
  const Hot& hot(uint32_t index) const { return hot_[index / kChunk][index % kChunk]; }
  Cold& cold(uint32_t index) { return cold_[index / kChunk][index % kChunk]; }
  // The live or dead slot a handle names, or null.
  Hot* Find(const Tween& handle);
  uint32_t Allocate(Channel channel);
  Tween HandleOf(uint32_t index) const;

  bool Alive(uint32_t index, uint32_t serial) const {
    const Hot& h = hot(index);
    return h.serial == serial && h.state == State::Live;
  }
  bool TargetAlive(uint32_t index);
  float ChildSpan(uint32_t index) const;
  float SequenceSpan(uint32_t index);
  void Add(uint32_t sequence, float at, Tween child, bool advanceAppend);

  // Moves the tween to `position` seconds since its start.
  void Advance(uint32_t index, double position);
  void AdvanceSequence(uint32_t index, double position);
  void PlaySequenceTo(uint32_t index, double sequenceTime, bool forward);
  // Progress 0..1 of the loop in play, and whether the tween is at its end.
  void Progress(const Hot& h, double local, double* t, bool* done, double* loop) const;
  float Eased(uint32_t index, float t);
  void Capture(uint32_t index);
  void Apply(uint32_t index, float eased);
  // Calls a callback kept in the slot; false when the tween ended meanwhile.
  bool Call(uint32_t index, std::function<void()> Cold::*which);
  void Finish(uint32_t index);
  void Kill(uint32_t index, bool complete);
  void KillChildren(uint32_t index);
  void Release();
  void MarkDead(Hot& h) {
    h.state = State::Dead;
    h.fastNumber = false;
    anyDead_ = true;
  }

  uint32_t id_;
  std::vector<std::unique_ptr<Hot[]>> hot_;
  std::vector<std::unique_ptr<Cold[]>> cold_;
  std::vector<uint32_t> free_;
  // Tweens in the order they were made; slots never move.
  struct Active {
    Hot* slot;
    uint32_t index;
  };
  std::vector<Active> active_;
  std::vector<uint32_t> released_;
  int64_t frame_ = 0;
  bool anyDead_ = false;  // a pass of Release is due
};

}  // namespace engine
