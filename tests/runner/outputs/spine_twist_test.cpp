#include "runner/outputs/spine_twist.h"

#include <gtest/gtest.h>

#include <cmath>

#include "runner/quaternion_math.h"

namespace runner {
namespace {

Quaternion About(const Vector3& axis, double degrees) {
  const double half = degrees * 0.017453292519943295 / 2;
  return {axis[0] * std::sin(half), axis[1] * std::sin(half), axis[2] * std::sin(half),
          std::cos(half)};
}

// A chain whose vertebra i is bent by bend[i] about Z (its Y axis along the bent curve) and
// twisted by twist[i] about its own Y axis: the measured twist is twist[i] - twist[0], whatever
// the bends, also past a half turn.
TEST(SpineTwist, MeasuresTheTurnAboutTheCurveThatTheBendDoesNotMake) {
  struct Case {
    const char* name;
    std::vector<double> bends;
    std::vector<double> twists;
  };
  const Case cases[] = {
      {"straight", {0, 0, 0, 0}, {0, 30, 100, 250}},
      {"bent", {0, 40, 95, 130}, {10, 20, 60, 200}},
      {"bent back", {0, -60, 20, -45}, {-5, -90, -200, -300}},
  };
  for (const Case& c : cases) {
    std::vector<VertebraPose> vertebrae;
    std::vector<std::size_t> chain;
    for (std::size_t i = 0; i < c.bends.size(); ++i) {
      VertebraPose pose;
      pose.rotation = Multiply(About({0, 0, 1}, c.bends[i]), About({0, 1, 0}, c.twists[i]));
      vertebrae.push_back(pose);
      chain.push_back(c.bends.size() - 1 - i);  // listed backwards, measured in chain order
    }
    std::reverse(vertebrae.begin(), vertebrae.end());
    const std::vector<double> twist = TwistAlongChain(vertebrae, chain);
    ASSERT_EQ(twist.size(), c.twists.size());
    for (std::size_t k = 0; k < twist.size(); ++k) {
      EXPECT_NEAR(twist[k], c.twists[k] - c.twists[0], 1e-9) << c.name << " vertebra " << k;
    }
  }
}

}  // namespace
}  // namespace runner
