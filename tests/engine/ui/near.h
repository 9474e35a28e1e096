#pragma once
// Positions compared within a thousandth of a unit (screen and world maths).
#include <gtest/gtest.h>

#include <string>

#include "engine/math.h"

namespace uitest {

constexpr float kEps = 1e-3f;

inline void ExpectNear(engine::Vector3 actual, engine::Vector3 expected, const std::string& what = {}) {
  EXPECT_NEAR(actual.x, expected.x, kEps) << what;
  EXPECT_NEAR(actual.y, expected.y, kEps) << what;
  EXPECT_NEAR(actual.z, expected.z, kEps) << what;
}

}  // namespace uitest
