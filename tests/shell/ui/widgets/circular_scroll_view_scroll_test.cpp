// Scrolling the recycling list as a player does: drags and the glide after
// them hand objects from the cells leaving the view to the cells coming in;
// on random scrolls the range check calls back exactly as a plain walk over
// every cell would.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "circular_list_fixture.h"

namespace {

using circulartest::Direction;
using circulartest::kList;
using engine::Vector2;
using shell::CircularScrollView;

class CircularScrollTest : public circulartest::CircularListTest {
 protected:
  float ContentY() const { return content->anchoredPosition().y; }
  // Each object filled since the last call was the one its cell held, and
  // the indices rise.
  ::testing::AssertionResult FillsAreHeldInOrder() {
    if (fillsNotHeld) return ::testing::AssertionFailure() << fillsNotHeld << " fills for objects not held";
    int last = 0;
    for (auto& [go, index] : fills) {
      if (index <= last) return ::testing::AssertionFailure() << "index " << index << " after " << last;
      last = index;
    }
    return ::testing::AssertionSuccess();
  }
};

TEST_F(CircularScrollTest, ADragHandsTheObjectsOfCellsLeavingTheViewToCellsComingIn) {
  scroll->inertia = false;
  Prepare(Direction::Vertical);
  view->ShowList(100);
  fills.clear();
  DragOn(kList.centre(), {kList.centre().x, kList.centre().y + 300});
  EXPECT_GT(ContentY(), 250);
  EXPECT_FALSE(fills.empty());
  EXPECT_TRUE(FillsAreHeldInOrder());
  EXPECT_TRUE(Consistent());
  EXPECT_EQ(ObjectCount(), 12);  // the 11 the view shows, and one while a line is cut at both edges

  // Back to the top: the first cells take objects again, none are made.
  fills.clear();
  DragOn(kList.centre(), {kList.centre().x, kList.centre().y - 400});
  StepFrames(120);  // the spring back at the top
  EXPECT_NEAR(ContentY(), 0, 0.1f);
  EXPECT_EQ(Held().substr(0, 2), "0-");
  EXPECT_EQ(fillsNotHeld, 0);
  ASSERT_FALSE(fills.empty());
  EXPECT_EQ(fills.back().second, 1);
  EXPECT_TRUE(Consistent());
  EXPECT_EQ(ObjectCount(), 12);
}

TEST_F(CircularScrollTest, TheGlideAfterAFlingGoesOnRecyclingUntilItStops) {
  Prepare(Direction::Vertical);
  view->ShowList(1000);
  fills.clear();
  DragOn(kList.centre(), {kList.centre().x, kList.centre().y + 300}, 0.1);
  const float released = ContentY();
  fills.clear();
  ASSERT_TRUE(StepUntil([&] { return scroll->velocity() == Vector2{}; }, 2000));
  EXPECT_GT(ContentY(), released + 500);  // it glided on by many cells
  EXPECT_GT(fills.size(), 10u);
  EXPECT_TRUE(FillsAreHeldInOrder());
  EXPECT_TRUE(Consistent());
  EXPECT_LE(ObjectCount(), 12);
}

// ---- against a plain walk -----------------------------------------------------

// The range check as a walk over every cell on a copy of the view's state:
// the fill calls it makes, objects given by instance id, or for those it
// would make, by -1, -2, ... in the order they would be made.
class FullWalk {
 public:
  void CopyFrom(const CircularScrollView& view) {
    vertical_ = view.m_Direction == Direction::Vertical;
    cell_ = view.cellSize();
    pos_.clear();
    obj_.clear();
    for (auto& c : view.cellInfos()) {
      pos_.push_back(vertical_ ? c.pos.y : c.pos.x);
      obj_.push_back(c.obj.Get() ? c.obj.Get()->GetInstanceID() : 0);
    }
    pool_.clear();
    for (auto& p : view.pool()) pool_.push_back(p.Get()->GetInstanceID());
  }
  std::vector<std::pair<int64_t, int>> Check(Vector2 contentAt, Vector2 viewSize) {
    std::vector<std::pair<int64_t, int>> calls;
    for (size_t i = 0; i < pos_.size(); ++i) {
      const bool out = vertical_ ? contentAt.y + pos_[i] > cell_.y || contentAt.y + pos_[i] < -viewSize.y
                                 : contentAt.x + pos_[i] < -cell_.x || contentAt.x + pos_[i] > viewSize.x;
      if (out && obj_[i] != 0) {
        pool_.push_back(obj_[i]);
        obj_[i] = 0;
      } else if (!out && obj_[i] == 0) {
        if (pool_.empty()) {
          obj_[i] = --made_;
        } else {
          obj_[i] = pool_.back();
          pool_.pop_back();
        }
        calls.emplace_back(obj_[i], static_cast<int>(i) + 1);
      }
    }
    return calls;
  }
  // Binds the walk's made objects to the view's as they first appear.
  void Bind(int64_t made, int64_t id) {
    for (auto& o : obj_)
      if (o == made) o = id;
  }
  bool Holds(size_t i) const { return obj_[i] != 0; }

 private:
  bool vertical_ = true;
  Vector2 cell_;
  std::vector<float> pos_;
  std::vector<int64_t> obj_;
  std::vector<int64_t> pool_;
  int64_t made_ = 0;
};

class CircularAgainstFullWalkTest : public CircularScrollTest, public ::testing::WithParamInterface<Direction> {};

TEST_P(CircularAgainstFullWalkTest, RandomScrollsCallBackAsAWalkOverEveryCell) {
  const Direction direction = GetParam();
  const bool vertical = direction == Direction::Vertical;
  Prepare(direction);
  FullWalk walk;
  int compared = 0, checks = 0, unorderedChecks = 0;
  auto placedInOrder = [&] {
    const auto& cells = view->cellInfos();
    for (size_t i = 1; i < cells.size(); ++i)
      if (vertical ? cells[i].pos.y > cells[i - 1].pos.y : cells[i].pos.x < cells[i - 1].pos.x) return false;
    return true;
  };
  // Runs after the view's own range check, seeing the same position.
  scroll->onValueChanged.AddListener([&](Vector2) {
    ++checks;
    if (!placedInOrder()) ++unorderedChecks;
    auto expected = walk.Check(content->anchoredPosition(), list->uiRect()->rect().size());
    ASSERT_EQ(expected.size(), fills.size()) << "check " << checks;
    for (size_t k = 0; k < expected.size(); ++k) {
      const int64_t id = fills[k].first->GetInstanceID();
      if (expected[k].first < 0) {
        walk.Bind(expected[k].first, id);
      } else {
        EXPECT_EQ(expected[k].first, id) << "check " << checks << ", call " << k;
      }
      EXPECT_EQ(expected[k].second, fills[k].second) << "check " << checks << ", call " << k;
      ++compared;
    }
    fills.clear();
    for (size_t i = 0; i < view->cellInfos().size(); ++i)
      ASSERT_EQ(walk.Holds(i), view->cellInfos()[i].obj.Get() != nullptr) << "cell " << i << ", check " << checks;
  });
  auto show = [&](int n) {
    view->ShowList(n);
    fills.clear();
    walk.CopyFrom(*view);
  };
  show(300);

  std::mt19937 random(20261224);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
  auto along = [&](float d) { return vertical ? Vector2{0, d} : Vector2{d, 0}; };
  for (int step = 0; step < 400 && !HasFatalFailure(); ++step) {
    const float length = vertical ? content->rect().height : content->rect().width;
    const int what = std::uniform_int_distribution<int>(0, 9)(random);
    if (what < 4) {
      // A jump anywhere, past both ends too (the view springs back).
      const float at = uniform(-400, length + 400);
      content->SetAnchoredPosition(vertical ? Vector2{0, at} : Vector2{-at, 0});
      Step();
    } else if (what < 7) {
      const Vector2 from = kList.centre() + along(uniform(-100, 100));
      DragOn(from, from + along(uniform(-450, 450)), uniform(0.05f, 0.3f));
    } else if (what < 9) {
      if (what == 8) scroll->SetVelocity(along(uniform(-5000, 5000)));
      StepFrames(std::uniform_int_distribution<int>(1, 20)(random));
    } else {
      // A new count; sometimes with other lines, which leaves the kept
      // cells at their old places.
      if (uniform(0, 1) < 0.4f) {
        view->m_Row = std::uniform_int_distribution<int>(1, 4)(random);
        view->m_Spacing = uniform(0, 15);
      }
      show(std::uniform_int_distribution<int>(0, 400)(random));
    }
  }
  EXPECT_GT(compared, 300);
  EXPECT_GT(unorderedChecks, 0);
  EXPECT_GT(checks - unorderedChecks, 100);
}

INSTANTIATE_TEST_SUITE_P(BothDirections, CircularAgainstFullWalkTest,
                         ::testing::Values(Direction::Vertical, Direction::Horizontal), [](const auto& info) {
                           return info.param == Direction::Vertical ? "Vertical" : "Horizontal";
                         });

}  // namespace
