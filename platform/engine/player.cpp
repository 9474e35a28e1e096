/*
 * Drives the program frame by frame and keeps the lists a frame works through. RunFrame moves the
 * time state on, then runs the services of each phase in enum order; the engine's own steps are
 * such services and walk the registered behaviours, timed calls, routines and pending
 * destructions. Code called from these walks may add or remove entries, so removal marks or blanks
 * an entry and a later sweep drops it, while additions usually wait for the next pass.
 */
#include "engine/player.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <stdexcept>

#include "engine/component.h"
#include "engine/io_wait.h"
#include "engine/log.h"
#include "engine/scene.h"

namespace engine {
namespace {
Player* g_current = nullptr;
}

Player::Player(std::unique_ptr<Clock> clock, std::span<const FrameServiceOffer> services) : clock_(std::move(clock)) {
  if (g_current) throw std::logic_error("only one Player may run at a time");
  g_current = this;
  // The first frame measures its delta from here, so time spent between construction and that
  // frame counts towards it.
  lastFrameClock_ = startClock_ = clock_->Now();
  startRealClock_ = clock_->RealNow();
  activeScene_ = std::make_unique<Scene>("Untitled");
  keptScene_ = std::make_unique<Scene>("KeepAcrossScenes");
  AddEngineStep(FramePhase::FixedUpdate, &Player::RunStartsAndFixedSteps);
  AddEngineStep(FramePhase::Update, &Player::RunUpdates);
  AddEngineStep(FramePhase::Routines, &Player::RunRoutines);
  AddEngineStep(FramePhase::LateUpdate, &Player::RunLateUpdates);
  AddEngineStep(FramePhase::EndOfFrame, &Player::RunEndOfFrameRoutines);
  AddEngineStep(FramePhase::Destruction, &Player::RunDestruction);
  // Sorting comes before any make(), so services are also constructed in phase order. The sort is
  // stable: offers with equal phase and order keep the sequence in which they were passed in.
  std::vector<const FrameServiceOffer*> byPhase;
  for (const FrameServiceOffer& offer : services) byPhase.push_back(&offer);
  std::stable_sort(byPhase.begin(), byPhase.end(), [](const FrameServiceOffer* a, const FrameServiceOffer* b) {
    return a->phase != b->phase ? a->phase < b->phase : a->order < b->order;
  });
  for (const FrameServiceOffer* offer : byPhase) AddService(offer->phase, offer->order, offer->make());
}

Player::~Player() {
  // Runs while g_current is still set, so OnQuit and destroy hooks can reach this Player through
  // Current.
  Shutdown();
  g_current = nullptr;
}

Player& Player::Current() {
  if (!g_current) throw std::logic_error("no Player is running");
  return *g_current;
}

Player* Player::CurrentOrNull() { return g_current; }

void Player::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  // The size is read anew on each turn because OnQuit may register behaviours, which then get the
  // call too; unregistering leaves a null that is skipped.
  for (size_t i = 0; i < behaviours_.size(); ++i)
    if (auto* b = behaviours_[i]; b && b->isActiveAndEnabled()) Behaviour::RunHook(b, "OnQuit", &Behaviour::OnQuit);
  activeScene_->DestroyAll();
  keptScene_->DestroyAll();
  // Cleared after the scenes, since destroy hooks may still have queued destructions.
  pendingDestroys_.clear();
  schedules_.clear();
}

Scene* Player::ResetActiveScene(const std::string& name) {
  // The old scene is still the active one while its objects' hooks run; the new one exists only
  // afterwards.
  activeScene_->DestroyAll();
  activeScene_ = std::make_unique<Scene>(name);
  return activeScene_.get();
}

namespace {
// A function run as a service.
class FunctionService final : public FrameService {
 public:
  explicit FunctionService(std::function<void()> fn) : fn_(std::move(fn)) {}
  void RunPhase() override { fn_(); }

 private:
  std::function<void()> fn_;
};
}  // namespace

// One of the Player's own steps, as the service of its phase.
class Player::EngineStep final : public FrameService {
 public:
  EngineStep(Player& player, void (Player::*step)()) : player_(player), step_(step) {}
  void RunPhase() override { (player_.*step_)(); }

 private:
  // The Player owns the slot that holds this step, so the reference stays valid as long as the
  // step does.
  Player& player_;
  void (Player::*step_)();
};

const char* FramePhaseName(FramePhase phase) {
  switch (phase) {
    case FramePhase::Transfers: return "Transfers";
    case FramePhase::Input: return "Input";
    case FramePhase::EventSystem: return "EventSystem";
    case FramePhase::FixedUpdate: return "FixedUpdate";
    case FramePhase::Update: return "Update";
    case FramePhase::Routines: return "Routines";
    case FramePhase::LateUpdate: return "LateUpdate";
    case FramePhase::Animation: return "Animation";
    case FramePhase::CanvasUpdate: return "CanvasUpdate";
    case FramePhase::EndOfFrame: return "EndOfFrame";
    case FramePhase::Destruction: return "Destruction";
  }
  return "?";
}

void Player::AddEngineStep(FramePhase phase, void (Player::*step)()) {
  AddService(phase, 0, std::make_unique<EngineStep>(*this, step));
}

Player::PumpId Player::AddService(FramePhase phase, int order, std::unique_ptr<FrameService> service) {
  const PumpId id = nextServiceId_++;
  ServiceSlot slot{id, order, phase, std::move(service)};
  // The phase being run keeps its shape; what it adds joins after it.
  if (runningPhase_ == static_cast<int>(phase)) addedWhileRunning_.push_back(std::move(slot));
  else InsertService(std::move(slot));
  return id;
}

void Player::InsertService(ServiceSlot slot) {
  auto& list = services_[static_cast<size_t>(slot.phase)];
  // Inserts before the first slot of higher order, hence after its equals: into orders 0, 1, 5 a
  // new 1 goes between the 1 and the 5.
  auto at = std::find_if(list.begin(), list.end(), [&](const ServiceSlot& s) { return s.order > slot.order; });
  list.insert(at, std::move(slot));
}

// Only marks the slot. The service object lives until its phase has next finished running, which
// is what lets a service remove itself from inside RunPhase.
void Player::RemoveService(const FrameService* service) {
  for (auto& list : services_)
    for (auto& slot : list)
      if (slot.service.get() == service) slot.removed = true;
  for (auto& slot : addedWhileRunning_)
    if (slot.service.get() == service) slot.removed = true;
}

Player::PumpId Player::AddPump(FramePhase phase, std::function<void()> fn) {
  return AddService(phase, 1, std::make_unique<FunctionService>(std::move(fn)));
}

void Player::RemovePump(PumpId id) {
  for (auto& list : services_)
    for (auto& slot : list)
      if (slot.id == id) slot.removed = true;
  for (auto& slot : addedWhileRunning_)
    if (slot.id == id) slot.removed = true;
}

void Player::RunPhase(FramePhase phase) {
  // The reference and the indexes hold throughout the loop because AddService diverts additions to
  // this phase and removal only sets a flag. Services added to a later phase go straight in and
  // run this same frame.
  auto& list = services_[static_cast<size_t>(phase)];
  runningPhase_ = static_cast<int>(phase);
  for (size_t i = 0; i < list.size(); ++i)
    if (!list[i].removed) list[i].service->RunPhase();
  runningPhase_ = -1;
  // Removed ones end here, when none of them runs any more.
  std::erase_if(list, [](const ServiceSlot& s) { return s.removed; });
  if (!addedWhileRunning_.empty()) {
    for (auto& slot : addedWhileRunning_)
      if (!slot.removed) InsertService(std::move(slot));
    addedWhileRunning_.clear();
  }
}

void Player::Register(Behaviour* b) {
  if (b->registryIndex_ >= 0) return;
  b->registryIndex_ = static_cast<int>(behaviours_.size());
  behaviours_.push_back(b);
  // A behaviour registered again after its Start has run is not counted, so Start does not run
  // twice.
  if (!b->started_) ++unstarted_;
}

void Player::Unregister(Behaviour* b) {
  if (b->registryIndex_ < 0) return;
  // Leaves a hole instead of erasing, so passes that are walking by index neither skip nor repeat
  // a behaviour. CompactRegistry closes the holes at the end of the frame.
  behaviours_[b->registryIndex_] = nullptr;
  b->registryIndex_ = -1;
  registryDirty_ = true;
  if (!b->started_) --unstarted_;
}

void Player::CompactRegistry() {
  if (!registryDirty_) return;
  // Moves survivors forward in their order and rewrites their indexes: A, null, B becomes A, B,
  // with B's index going from 2 to 1.
  size_t w = 0;
  for (size_t r = 0; r < behaviours_.size(); ++r) {
    if (!behaviours_[r]) continue;
    behaviours_[w] = behaviours_[r];
    behaviours_[w]->registryIndex_ = static_cast<int>(w);
    ++w;
  }
  behaviours_.resize(w);
  registryDirty_ = false;
}

template <class Fn>
void Player::ForEachActive(Fn&& fn) {
  // Behaviours that wake during the pass wait for the next one.
  const size_t n = behaviours_.size();
  for (size_t i = 0; i < n; ++i) {
    // Read by index each time, as a hook may grow the vector and move its storage, or blank an
    // entry ahead.
    Behaviour* b = behaviours_[i];
    if (!b || !b->started_ || !b->isActiveAndEnabled()) continue;
    fn(b);
  }
}

void Player::BeginFrame() {
  const double now = clock_->Now();
  const double unscaled = std::max(0.0, now - lastFrameClock_);
  lastFrameClock_ = now;
  time_.unscaledDeltaTime = static_cast<float>(unscaled);
  time_.unscaledTime += unscaled;
  // The cap applies before the scale: with a maximum of 0.1 and a scale of 2, a gap of 0.5 s gives
  // a deltaTime of 0.2, while the unscaled values keep the full 0.5.
  time_.deltaTime = static_cast<float>(std::min<double>(unscaled, time_.maximumDeltaTime) * time_.timeScale);
  time_.time += time_.deltaTime;
  time_.realTimeSinceStart = now - startClock_;
  ++time_.frameCount;
}

void Player::RunStarts() {
  // Inactive behaviours that have not started keep the count above zero, so the scan goes on until
  // they start or unregister.
  if (unstarted_ == 0) return;  // the usual frame: nothing new
  const size_t n = behaviours_.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = behaviours_[i];
    if (!b || b->started_ || !b->isActiveAndEnabled()) continue;
    // Set and counted before the hook runs: if Start unregisters the behaviour, Unregister sees it
    // as started and does not lower unstarted_ a second time.
    b->started_ = true;
    --unstarted_;
    Behaviour::RunHook(b, "Start", &Behaviour::Start);
  }
}

void Player::RunFixedSteps() {
  time_.inFixedStep = true;
  // Whole steps are run and the rest carries over: with a step of 0.02, fixedTime 0 and time 0.05,
  // steps end at 0.02 and 0.04, leaving 0.01. The small tolerance keeps rounding from putting off
  // a step that is just due.
  while (time_.fixedTime + time_.fixedDeltaTime <= time_.time + 1e-9) {
    time_.fixedTime += time_.fixedDeltaTime;
    ForEachActive([](Behaviour* b) { Behaviour::RunHook(b, "FixedUpdate", &Behaviour::FixedUpdate); });
  }
  time_.inFixedStep = false;
}

void Player::AddSchedule(Behaviour* owner, std::string name, std::function<void()> fn, float delay, float interval) {
  schedules_.push_back(std::make_unique<ScheduledCall>(ScheduledCall{
      owner, Ref<Behaviour>(owner), std::move(name), std::move(fn), time_.time + std::max(0.f, delay), interval}));
}

void Player::CancelRepeats(const Behaviour* owner, std::string_view name, bool all) {
  // Matching by ownerKey works even when the owner no longer reads as alive. Entries are only
  // marked, since this may be called from a running scheduled call; RunSchedules erases them.
  for (auto& inv : schedules_)
    if (inv->ownerKey == owner && (all || inv->name == name)) inv->cancelled = true;
}

bool Player::HasSchedule(const Behaviour* owner, std::string_view name, bool any) const {
  return std::any_of(schedules_.begin(), schedules_.end(), [&](const auto& inv) {
    return !inv->cancelled && inv->ownerKey == owner && (any || inv->name == name);
  });
}

void Player::RunSchedules() {
  const double now = time_.time;
  // Calls added during the pass lie beyond n and wait for the next frame, even with no delay.
  const size_t n = schedules_.size();
  for (size_t i = 0; i < n; ++i) {
    // Calls are held by pointer: one may schedule more while it runs.
    ScheduledCall& call = *schedules_[i];
    if (call.cancelled || call.next > now) continue;
    Behaviour* owner = call.owner.Get();
    if (!owner) {
      call.cancelled = true;
      continue;
    }
    // The due time is left alone while the owner is inactive, so an overdue single call runs once
    // the owner is active again.
    if (!owner->sceneObject() || !owner->sceneObject()->activeInHierarchy()) continue;
    if (call.interval > 0) {
      // Ticks missed while inactive are not replayed: the next one lies
      // past now, on the schedule's own beat.
      call.next += call.interval;
      // With interval 1, a call due at 1 and now at 4.5, next is first 2, then gains floor(2.5 +
      // 1) = 3 and lands on 5. The loop below covers rounding that leaves it at or before now.
      if (call.next <= now) call.next += call.interval * std::floor((now - call.next) / call.interval + 1);
      while (call.next <= now) call.next += call.interval;
    } else {
      // Marked before the call runs, so inside it HasSchedule no longer counts this entry, and
      // scheduling the same name again makes a fresh one.
      call.cancelled = true;
    }
    call.fn();
  }
  std::erase_if(schedules_, [](const auto& inv) { return inv->cancelled; });
}

void Player::ScheduleDestroy(Object* object, float delay) {
  // The weak reference does not prolong the object's life. The due time is in scaled time, so a
  // time scale of zero holds a delayed destruction back.
  pendingDestroys_.push_back({object->weak_from_this(), time_.time + std::max(0.f, delay)});
}

void Player::RunDestroys() {
  // Objects destroyed by another's hooks are already gone: the weak
  // reference tells.
  std::vector<std::shared_ptr<Object>> due;
  std::erase_if(pendingDestroys_, [&](const PendingDestroy& p) {
    auto o = p.object.lock();
    if (!o || o->IsDestroyed()) return true;
    if (p.at > time_.time) return false;
    // Collected first and destroyed after the sweep, because destroy hooks may call
    // ScheduleDestroy and change pendingDestroys_. What they queue waits for the next frame.
    due.push_back(std::move(o));
    return true;
  });
  for (auto& o : due) Object::DestroyImmediate(o.get());
}

// A component's Start comes before its first FixedUpdate; what wakes during
// the fixed steps starts before its first Update.
void Player::RunStartsAndFixedSteps() {
  RunStarts();
  RunFixedSteps();
}

void Player::RunUpdates() {
  RunStarts();
  ForEachActive([](Behaviour* b) { Behaviour::RunHook(b, "Update", &Behaviour::Update); });
}

void Player::RunRoutines() {
  RunSchedules();
  routines_.ResumeFrame();
}

void Player::RunLateUpdates() {
  ForEachActive([](Behaviour* b) { Behaviour::RunHook(b, "LateUpdate", &Behaviour::LateUpdate); });
}

void Player::RunEndOfFrameRoutines() { routines_.ResumeEndOfFrame(); }

void Player::RunDestruction() {
  RunDestroys();
  if (!endOfFrameTasks_.empty()) {
    // Taken out of the member first, so a task that queues another adds it for the next frame and
    // does not disturb this loop.
    auto tasks = std::move(endOfFrameTasks_);
    endOfFrameTasks_.clear();
    for (auto& t : tasks) t();
  }
  // Comes last, when no pass over behaviours_ is under way and the indexes may change.
  CompactRegistry();
}

void Player::RunFrame() {
  BeginFrame();
  for (size_t phase = 0; phase < kFramePhaseCount; ++phase) RunPhase(static_cast<FramePhase>(phase));
}

void Player::Step(float dt) {
  ManualClock* manual = manualClock();
  if (!manual) throw std::logic_error("Player::Step needs the manual clock");
  manual->Advance(dt);
  RunFrame();
}

void Player::StepFrames(int count, float dt) {
  for (int i = 0; i < count && !quitRequested_; ++i) Step(dt);
}

void Player::Run(const RunLimits& limits) {
  const double start = clock_->RealNow();
  double nextFrame = clock_->Now();
  for (int64_t frames = 0; !quitRequested_; ++frames) {
    // Checked before the frame, so a limit of 0 runs none.
    if (limits.frames >= 0 && frames >= limits.frames) break;
    if (limits.seconds >= 0 && clock_->RealNow() - start >= limits.seconds) break;
    clock_->AdvanceFrame(frameSeconds());
    RunFrame();
    if (limits.paced && targetFrameRate_ > 0 && clock_->followsRealTime()) {
      // Deadlines advance by fixed amounts, not from the end of each frame, so small delays even
      // out: at 50 fps, a first frame of 30 ms misses 0.02, and the next still aims for 0.04.
      nextFrame += 1.0 / targetFrameRate_;
      const double now = clock_->Now();
      if (nextFrame < now - 0.25) nextFrame = now;  // fell far behind: do not race to catch up
      clock_->SleepUntil(nextFrame);
    } else if (!limits.paced && limits.ioWaitSeconds > 0) {
      IoWait::WaitForArrival(limits.ioWaitSeconds);
    }
  }
}

}  // namespace engine
