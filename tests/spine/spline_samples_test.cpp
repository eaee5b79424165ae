#include "spine/spline_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "sdk/math/rotation.h"
#include "spine/rotation_math.h"

namespace {

using spine::ComputeSplineSamples;
using spine::Release;
using spine::SplineInputs;
using spine::SplineSampleTable;
using XSI::MATH::CMatrix3;
using XSI::MATH::CQuaternion;
using XSI::MATH::CRotation;
using XSI::MATH::CVector3;

const double kDegree = 0.017453292519943295;
const double kEpsilon = std::numeric_limits<double>::epsilon();
const Release kReleases[] = {Release::V1_7, Release::V1_5};

CQuaternion AxisAngle(const CVector3& axis, double radians) {
  CRotation rotation;
  rotation.SetFromAxisAngle(axis, radians);
  return rotation.GetQuaternion();
}

CMatrix3 MatrixOf(const CQuaternion& q) {
  return CRotation(q).GetMatrix();
}

CVector3 Row(const CMatrix3& m, int r) {
  return CVector3(m.GetValue(r, 0), m.GetValue(r, 1), m.GetValue(r, 2));
}

CVector3 Unit(const CVector3& v) {
  const double length = v.GetLength();
  return CVector3(v.GetX() / length, v.GetY() / length, v.GetZ() / length);
}

void ExpectNear(const CVector3& actual, const CVector3& expected, double tolerance,
                const std::string& name) {
  EXPECT_NEAR(actual.GetX(), expected.GetX(), tolerance) << name;
  EXPECT_NEAR(actual.GetY(), expected.GetY(), tolerance) << name;
  EXPECT_NEAR(actual.GetZ(), expected.GetZ(), tolerance) << name;
}

void ExpectNear(const CQuaternion& actual, const CQuaternion& expected, double tolerance,
                const std::string& name) {
  EXPECT_NEAR(actual.GetX(), expected.GetX(), tolerance) << name;
  EXPECT_NEAR(actual.GetY(), expected.GetY(), tolerance) << name;
  EXPECT_NEAR(actual.GetZ(), expected.GetZ(), tolerance) << name;
  EXPECT_NEAR(actual.GetW(), expected.GetW(), tolerance) << name;
}

const auto One = [](double) { return 1.0; };

// A base object turned off the axes, and inputs whose curve runs exactly along its Y axis.
struct StraightSpine {
  CQuaternion base = AxisAngle(CVector3(1, 2, 3), 0.8);
  CVector3 direction = Row(MatrixOf(base), 1);
  SplineInputs inputs;
  StraightSpine() {
    inputs.curveLength = 10.0;
    inputs.InitLength = 10.0;
    inputs.baseRotation = base;
    inputs.baseMatrix = MatrixOf(base);
  }
  SplineSampleTable Compute(Release release) const {
    auto tangent = [this](double) { return direction; };
    return ComputeSplineSamples(inputs, tangent, One, One, release).table;
  }
};

TEST(ComputeSplineSamples, StraightCurveAlongTheBaseKeepsTheBaseRotation) {
  const StraightSpine spine;
  for (Release release : kReleases) {
    const SplineSampleTable table = spine.Compute(release);
    for (int k = 0; k < spine::kSampleCount; ++k) {
      EXPECT_EQ(table.rotations[k], spine.base) << k;
    }
  }
}

// ManualTwist 32: sample j is the base turned by j degrees about the curve, so the last sample
// carries 31 degrees, not 32.
TEST(ComputeSplineSamples, ManualTwistTurnsSampleJByJ32ndsOfIt) {
  StraightSpine spine;
  spine.inputs.ManualTwist = 32.0;
  for (Release release : kReleases) {
    const SplineSampleTable table = spine.Compute(release);
    EXPECT_EQ(table.rotations[0], spine.base);
    for (int j = 1; j < spine::kSampleCount; ++j) {
      const CQuaternion expected =
          spine::HamiltonProduct(AxisAngle(spine.direction, j * kDegree), spine.base);
      ExpectNear(table.rotations[j], expected, 16 * kEpsilon, "sample " + std::to_string(j));
    }
  }
}

// Over a helix seen through a rotated curve object, with a base whose Y axis is off the curve:
// sample 0 is the base, each later sample's Y axis lies along its world tangent, and each step
// is the smallest turn, the one about the two directions' common perpendicular by their angle.
TEST(ComputeSplineSamples, FrameFollowsTheCurveByTheSmallestTurns) {
  const CQuaternion curveRotation = AxisAngle(CVector3(0.3, -1, 0.2), 1.1);
  auto helix = [](double p) {
    return CVector3(-2 * std::sin(0.06 * p), 1.5, 2 * std::cos(0.06 * p));
  };
  SplineInputs inputs;
  inputs.curveLength = 10.0;
  inputs.InitLength = 10.0;
  inputs.curveRotation = MatrixOf(curveRotation);
  inputs.baseRotation = AxisAngle(CVector3(1, 0, 0), 0.4);
  inputs.baseMatrix = MatrixOf(inputs.baseRotation);
  for (Release release : kReleases) {
    const SplineSampleTable table = ComputeSplineSamples(inputs, helix, One, One, release).table;
    EXPECT_EQ(table.rotations[0], inputs.baseRotation);
    CVector3 previous = Row(inputs.baseMatrix, 1);
    for (int i = 1; i < spine::kSampleCount; ++i) {
      const std::string name = "sample " + std::to_string(i);
      const CVector3 world =
          Unit(spine::MultiplyVectorByMatrix(helix(i * (100.0 / 31.0)), inputs.curveRotation));
      ExpectNear(Row(MatrixOf(table.rotations[i]), 1), world, 64 * kEpsilon, name);
      // The turn from the previous sample, in world space.
      const CQuaternion step =
          spine::HamiltonProduct(table.rotations[i], spine::Conjugate(table.rotations[i - 1]));
      const CQuaternion smallest = AxisAngle(previous.Cross(world), previous.GetAngle(world));
      const double sign = step.GetW() * smallest.GetW() < 0 ? -1.0 : 1.0;
      EXPECT_NEAR(sign * step.GetX(), smallest.GetX(), 64 * kEpsilon) << name;
      EXPECT_NEAR(sign * step.GetY(), smallest.GetY(), 64 * kEpsilon) << name;
      EXPECT_NEAR(sign * step.GetZ(), smallest.GetZ(), 64 * kEpsilon) << name;
      EXPECT_NEAR(sign * step.GetW(), smallest.GetW(), 64 * kEpsilon) << name;
      previous = world;
    }
  }
}

// Tangents of extreme lengths turn the frame as their directions do: tangents about 1e-152 or
// 3e150 long (a curve object scaled by that much), whose turn axes square to below or above the
// range of doubles, give the samples of unit tangents. Scaled by powers
// of two, the directions are exact, so only the rounding of the turns can differ.
TEST(ComputeSplineSamples, TangentsOfExtremeLengthTurnTheFrame) {
  auto helix = [](double p) {
    return CVector3(-2 * std::sin(0.06 * p), 1.5, 2 * std::cos(0.06 * p));
  };
  SplineInputs inputs;
  inputs.curveLength = 10.0;
  inputs.InitLength = 10.0;
  inputs.baseRotation = AxisAngle(CVector3(1, 0, 0), 0.4);
  inputs.baseMatrix = MatrixOf(inputs.baseRotation);
  for (Release release : kReleases) {
    const SplineSampleTable unit = ComputeSplineSamples(inputs, helix, One, One, release).table;
    for (const double length : {0x1p-505, 0x1p500}) {
      auto scaled = [&](double p) {
        const CVector3 t = helix(p);
        return CVector3(length * t.GetX(), length * t.GetY(), length * t.GetZ());
      };
      const SplineSampleTable table = ComputeSplineSamples(inputs, scaled, One, One, release).table;
      for (int i = 0; i < spine::kSampleCount; ++i) {
        ExpectNear(table.rotations[i], unit.rotations[i], 8 * kEpsilon,
                   "tangent length 2^" + std::to_string(std::ilogb(length)) + ", sample " +
                       std::to_string(i));
      }
    }
  }
}

// Stretch and squash with constant profiles: every sample after 0 has the same factors.
TEST(ComputeSplineSamples, ScalesStretchAlongYAndSquashAcross) {
  struct Row {
    const char* name;
    Release release;
    bool scale;
    double yWeight, xzWeight, profile, initLength, curveLength;
    CVector3 first, others;
  };
  const CVector3 s(2, 3, 4);
  const Row rows[] = {
      // ratio 10 / 20 = 0.5: fY = 2, fXZ = 0.5; only 1.7 multiplies the curve's scaling in.
      {"stretch 1.7", Release::V1_7, true, 1, 1, 1, 10, 20, {0.5, 2, 0.5}, {1, 6, 2}},
      {"stretch 1.5", Release::V1_5, true, 1, 1, 1, 10, 20, {0.5, 2, 0.5}, {0.5, 2, 0.5}},
      {"squash 1.7", Release::V1_7, true, 1, 1, 1, 20, 10, {2, 0.5, 2}, {4, 1.5, 8}},
      {"off 1.7", Release::V1_7, false, 1, 1, 1, 10, 20, {1, 1, 1}, s},
      {"off 1.5", Release::V1_5, false, 1, 1, 1, 10, 20, {1, 1, 1}, {1, 1, 1}},
      {"weights 0", Release::V1_7, true, 0, 0, 7, 10, 20, {1, 1, 1}, s},
      // Y_Weight 0.5 shapes Y alone: fY = 2 * 0.5 + 0.5; XZ_Weight 0.25: fXZ = 0.125 + 0.75.
      {"Y, XZ apart", Release::V1_7, true, .5, .25, 1, 10, 20, {.875, 1.5, .875}, {1.75, 4.5, 3.5}},
      // A curve of length 0 has no stretch: ratio 1.
      {"zero length", Release::V1_7, true, 1, 1, 1, 10, 0, {1, 1, 1}, s},
  };
  for (const Row& row : rows) {
    SplineInputs inputs;
    inputs.Scale = row.scale;
    inputs.Y_Weight = row.yWeight;
    inputs.XZ_Weight = row.xzWeight;
    inputs.InitLength = row.initLength;
    inputs.curveLength = row.curveLength;
    inputs.curveScaling = s;
    auto tangent = [](double) { return CVector3(0, 1, 0); };
    auto profile = [&row](double) { return row.profile; };
    const SplineSampleTable table =
        ComputeSplineSamples(inputs, tangent, profile, profile, row.release).table;
    EXPECT_EQ(table.scales[0], row.first) << row.name;
    for (int i = 1; i < spine::kSampleCount; ++i) {
      EXPECT_EQ(table.scales[i], row.others) << row.name << " sample " << i;
    }
  }
}

// The tangent at samples 1 to 31 in order and, with Scale on, ScaleY then ScaleXZ at every
// sample's own percentage, 0 first; sample 31 at exactly 100. Each sample's factors use its own
// profile values. (The evaluators are pure, so how the two sequences interleave is free.)
TEST(ComputeSplineSamples, EvaluatesTheCurveAndProfilesAtTheSamplePercentages) {
  for (bool scale : {true, false}) {
    std::vector<double> tangentCalls;
    std::vector<std::pair<char, double>> profileCalls;
    auto tangent = [&](double p) {
      tangentCalls.push_back(p);
      return CVector3(0, 1, 0);
    };
    auto scaleY = [&](double p) {
      profileCalls.emplace_back('Y', p);
      return p / 100.0;
    };
    auto scaleXZ = [&](double p) {
      profileCalls.emplace_back('X', p);
      return 0.0;
    };
    SplineInputs inputs;
    inputs.Scale = scale;
    inputs.InitLength = 10;
    inputs.curveLength = 20;
    const SplineSampleTable table =
        ComputeSplineSamples(inputs, tangent, scaleY, scaleXZ, Release::V1_7).table;

    std::vector<double> expectedTangentCalls;
    std::vector<std::pair<char, double>> expectedProfileCalls;
    for (int i = 0; i < 32; ++i) {
      const double p = i * (100.0 / 31.0);
      if (i > 0) {
        expectedTangentCalls.push_back(p);
      }
      if (scale) {
        expectedProfileCalls.emplace_back('Y', p);
        expectedProfileCalls.emplace_back('X', p);
      }
    }
    EXPECT_EQ(tangentCalls, expectedTangentCalls) << scale;
    EXPECT_EQ(tangentCalls.back(), 100.0);
    EXPECT_EQ(profileCalls, expectedProfileCalls) << scale;
    // ScaleY is p / 100 with weight 1 and ratio 0.5: fY = 2k + (1 - k), from 1 at the start to 2.
    EXPECT_EQ(table.scales[0].GetY(), 1.0);
    EXPECT_EQ(table.scales[31].GetY(), scale ? 2.0 : 1.0);
  }
}

// The target turned by 64 degrees about the last sample's Y axis. With D the step is 64/32 = 2
// degrees; with -D (the same turn) SlerpDirect takes the longer arc, -296/32 = -9.25 degrees.
// ManualTwist is ignored. 1.5 also gives the whole twist, 64 degrees either way.
TEST(ComputeSplineSamples, AutomaticTwistSpreadsTheTargetTurn) {
  const double half = 32 * kDegree;
  struct Row {
    const char* name;
    CQuaternion target;
    double stepDegrees;
  };
  const Row rows[] = {
      {"D", {0, std::sin(half), 0, std::cos(half)}, 2.0},
      {"-D", {0, -std::sin(half), 0, -std::cos(half)}, -9.25},
  };
  for (Release release : kReleases) {
    for (const Row& row : rows) {
      SplineInputs inputs;
      inputs.AutomaticTwist = true;
      inputs.ManualTwist = 90.0;
      inputs.targetRotation = row.target;
      auto tangent = [](double) { return CVector3(0, 1, 0); };
      const spine::SplineSamples samples = ComputeSplineSamples(inputs, tangent, One, One, release);
      for (int j = 0; j < spine::kSampleCount; ++j) {
        const CQuaternion expected = AxisAngle(CVector3(0, 1, 0), j * row.stepDegrees * kDegree);
        const CQuaternion& actual = samples.table.rotations[j];
        EXPECT_NEAR(actual.GetY(), expected.GetY(), 64 * kEpsilon) << row.name << " " << j;
        EXPECT_NEAR(actual.GetW(), expected.GetW(), 64 * kEpsilon) << row.name << " " << j;
      }
      if (release == Release::V1_5) {
        ASSERT_TRUE(samples.automaticTwistDegrees.has_value()) << row.name;
        EXPECT_NEAR(*samples.automaticTwistDegrees, 64.0, 1e-12) << row.name;
      } else {
        EXPECT_FALSE(samples.automaticTwistDegrees.has_value()) << row.name;
      }
    }
  }
}

// A curve that doubles back: the frame takes a half turn about its own X axis, so its Y axis
// follows the curve back down instead of pointing against it.
TEST(ComputeSplineSamples, OppositeDirectionsTurnTheFrameAboutItsXAxis) {
  auto tangent = [](double p) { return CVector3(0, p < 50 ? 1.0 : -1.0, 0); };
  SplineInputs inputs;
  const SplineSampleTable table =
      ComputeSplineSamples(inputs, tangent, One, One, Release::V1_7).table;
  for (int i = 0; i < spine::kSampleCount; ++i) {
    const CMatrix3 frame = MatrixOf(table.rotations[i]);
    const double y = i * (100.0 / 31.0) < 50 ? 1.0 : -1.0;
    ExpectNear(Row(frame, 0), CVector3(1, 0, 0), 4 * kEpsilon, "X axis " + std::to_string(i));
    ExpectNear(Row(frame, 1), CVector3(0, y, 0), 4 * kEpsilon, "Y axis " + std::to_string(i));
  }
}

// A stretch of zero tangents keeps the last direction, and the frame picks the curve up again
// after it. The twist stays finite and turns those samples about the kept direction.
TEST(ComputeSplineSamples, ZeroTangentKeepsThePreviousDirection) {
  auto tangent = [](double p) {
    return p > 30 && p < 40 ? CVector3(0, 0, 0) : CVector3(std::sin(0.02 * p), 1, 0);
  };
  SplineInputs inputs;
  inputs.ManualTwist = 31.0;
  const SplineSampleTable table =
      ComputeSplineSamples(inputs, tangent, One, One, Release::V1_7).table;
  for (int i = 1; i < spine::kSampleCount; ++i) {
    const double p = i * (100.0 / 31.0);
    const double kept = p > 30 && p < 40 ? 9 * (100.0 / 31.0) : p;
    ExpectNear(Row(MatrixOf(table.rotations[i]), 1), Unit(CVector3(std::sin(0.02 * kept), 1, 0)),
               64 * kEpsilon, "sample " + std::to_string(i));
  }
}

}  // namespace
