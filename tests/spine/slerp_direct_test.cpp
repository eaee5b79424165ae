#include "spine/slerp_direct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using spine::Release;
using spine::SlerpDirect;
using XSI::MATH::CQuaternion;

const double kEpsilon = std::numeric_limits<double>::epsilon();
const double kInfinity = std::numeric_limits<double>::infinity();
const Release kReleases[] = {Release::V1_7, Release::V1_5};

bool SameBits(const CQuaternion& a, const CQuaternion& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The dot product is used with its sign: a negative one takes the longer arc.
TEST(SlerpDirect, FollowsTheSignOfTheDotProduct) {
  const double r10 = std::sqrt(10.0);
  struct Row {
    const char* name;
    CQuaternion from, to;
    double t;
    CQuaternion expected;
  };
  const Row rows[] = {
      // Half of the longer arc: about 143.13 degrees about +Y, not 36.87 degrees about -Y.
      {"longer arc", {}, {0, 0.6, 0, -0.8}, 0.5, {0, 3 / r10, 0, 1 / r10}},
      {"shorter arc", {}, {0, 0.6, 0, 0.8}, 0.5, {0, 1 / r10, 0, 3 / r10}},
      {"t = 0 gives from", {0, 0.6, 0, 0.8}, {0.8, 0, 0, 0.6}, 0.0, {0, 0.6, 0, 0.8}},
      {"t = 1 gives to", {0, 0.6, 0, 0.8}, {0.8, 0, 0, 0.6}, 1.0, {0.8, 0, 0, 0.6}},
  };
  for (Release release : kReleases) {
    for (const Row& row : rows) {
      const CQuaternion q = SlerpDirect(row.from, row.to, row.t, release);
      EXPECT_NEAR(q.GetX(), row.expected.GetX(), 4 * kEpsilon) << row.name;
      EXPECT_NEAR(q.GetY(), row.expected.GetY(), 4 * kEpsilon) << row.name;
      EXPECT_NEAR(q.GetZ(), row.expected.GetZ(), 4 * kEpsilon) << row.name;
      EXPECT_NEAR(q.GetW(), row.expected.GetW(), 4 * kEpsilon) << row.name;
    }
  }
}

// d == 1 exactly would make sin(theta) zero; the host slerp gives the identity back instead.
TEST(SlerpDirect, EqualInputsGoToTheHostSlerp) {
  for (Release release : kReleases) {
    for (double t : {0.0, 0.03125, 0.5, 1.0}) {
      EXPECT_TRUE(SameBits(SlerpDirect(CQuaternion(), CQuaternion(), t, release), CQuaternion()))
          << t;
    }
  }
}

// A NaN dot product: V1_7 hands it to the host slerp, V1_5 runs the formula, which gives NaN in
// every component. An infinite x against the identity makes d = inf * 0 = NaN while the host slerp
// still has finite components to give.
TEST(SlerpDirect, NaNDotProductBranchesByRelease) {
  const CQuaternion from(kInfinity, 0, 0, 0), to;
  CQuaternion host;
  host.Slerp(from, to, 0.5);
  ASSERT_FALSE(std::isnan(host.GetW()));

  EXPECT_TRUE(SameBits(SlerpDirect(from, to, 0.5, Release::V1_7), host));
  const CQuaternion q = SlerpDirect(from, to, 0.5, Release::V1_5);
  EXPECT_TRUE(std::isnan(q.GetX()) && std::isnan(q.GetY()) && std::isnan(q.GetZ()) &&
              std::isnan(q.GetW()));
}

// d is not clamped: inputs a little longer than unit push it above 1 and acos gives NaN.
TEST(SlerpDirect, DotProductAboveOneGivesNaN) {
  const CQuaternion longer(0, 0, 0, 1.0 + 1e-9);
  for (Release release : kReleases) {
    EXPECT_TRUE(std::isnan(SlerpDirect(longer, longer, 0.5, release).GetW()));
  }
}

}  // namespace
