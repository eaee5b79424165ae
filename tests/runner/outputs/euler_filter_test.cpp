#include "runner/outputs/euler_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "runner/quaternion_math.h"
#include "sdk/math/rotation.h"

namespace runner {
namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

// A turn by `degrees` about the unit `axis`.
Quaternion About(const Vector3& axis, double degrees) {
  const double half = degrees * kRadiansPerDegree / 2;
  return {axis[0] * std::sin(half), axis[1] * std::sin(half), axis[2] * std::sin(half),
          std::cos(half)};
}

// The host's rotation of XYZ Euler degrees, as a quaternion.
Quaternion FromEuler(const Vector3& degrees) {
  XSI::MATH::CRotation rotation;
  rotation.SetFromXYZAngles(XSI::MATH::CVector3(degrees[0] * kRadiansPerDegree,
                                                degrees[1] * kRadiansPerDegree,
                                                degrees[2] * kRadiansPerDegree));
  const XSI::MATH::CQuaternion q = rotation.GetQuaternion();
  return {q.GetX(), q.GetY(), q.GetZ(), q.GetW()};
}

// The host's own XYZ Euler degrees of a quaternion.
Vector3 HostEuler(const Quaternion& q) {
  XSI::MATH::CRotation rotation;
  rotation.SetFromQuaternion(XSI::MATH::CQuaternion(q[0], q[1], q[2], q[3]));
  const XSI::MATH::CVector3 angles = rotation.GetXYZAngles();
  return {angles.GetX() * kDegreesPerRadian, angles.GetY() * kDegreesPerRadian,
          angles.GetZ() * kDegreesPerRadian};
}

// How far apart two quaternions are as orientations, |1 - |a.b||, near 0 for the same one.
double OrientationGap(const Quaternion& a, const Quaternion& b) {
  return std::fabs(1.0 - std::fabs(a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]));
}

double LargestStep(const Vector3& a, const Vector3& b) {
  return std::fmax(std::fabs(a[0] - b[0]),
                   std::fmax(std::fabs(a[1] - b[1]), std::fabs(a[2] - b[2])));
}

TEST(EulerFilter, PicksTheEquivalentTripleNearestTheReference) {
  struct Case {
    Vector3 angles, reference, expected;
  };
  const Case cases[] = {
      // The host's triples of two neighbouring vertebrae that jumped in a rigger's table.
      {{-81.71, 132.35, -105.41}, {88.63, 48.18, 61.60}, {98.29, 47.65, 74.59}},
      // Whole turns: 179 after -179 is -181.
      {{10, 20, 179}, {10, 20, -179}, {10, 20, -181}},
      {{0, 0, 0}, {720, -360, 360}, {720, -360, 360}},
      // Already nearest: unchanged.
      {{30, 40, 50}, {31, 41, 49}, {30, 40, 50}},
      // Exactly half a turn away: the whole turn is taken away from zero, either way.
      {{10, 20, 30}, {190, 20, 30}, {370, 20, 30}},
      {{10, 20, 30}, {-170, 20, 30}, {-350, 20, 30}},
  };
  for (const Case& c : cases) {
    const Vector3 filtered = NearestEquivalentEuler(c.angles, c.reference);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(filtered[i], c.expected[i], 1e-9)
          << c.angles[0] << " " << c.angles[1] << " " << c.angles[2];
    }
    // The same rotation as the host's triple.
    EXPECT_LT(OrientationGap(FromEuler(filtered), FromEuler(c.angles)), 1e-12);
  }
}

// A rotation that turns smoothly through every region of the Euler angles, sampled finely: the
// host's triples jump, the filtered ones turn back into the same quaternions and move no further
// from one sample to the next than the rotation turns, times the gimbal factor 1 / cos(y) that
// Euler angles need where y nears a quarter turn.
TEST(EulerFilter, FilteredAnglesAreTheSameRotationsAndDoNotJump) {
  std::mt19937 random(12345);
  std::normal_distribution<double> noise(0.0, 1.0);
  Vector3 axis{0.3, 0.8, 0.5};
  Quaternion q{0, 0, 0, 1};
  Vector3 previous{};
  double hostLargest = 0.0;
  for (int step = 0; step < 3000; ++step) {
    axis = Normalised({axis[0] + 0.05 * noise(random), axis[1] + 0.05 * noise(random),
                       axis[2] + 0.05 * noise(random)});
    const Quaternion turn = About(axis, 1.5);
    const Quaternion next = NormalisedQuaternion(Multiply(turn, q));
    const Vector3 host = HostEuler(next);
    const Vector3 filtered = step == 0 ? host : NearestEquivalentEuler(host, previous);
    ASSERT_LT(OrientationGap(FromEuler(filtered), next), 1e-12) << "step " << step;
    if (step > 0) {
      const double turned = OrientationChangeDegrees(q, next);
      const double cosine = std::cos(filtered[1] * kRadiansPerDegree);
      if (std::fabs(cosine) > 0.2) {
        EXPECT_LE(LargestStep(filtered, previous), 2.0 * turned / std::fabs(cosine) + 1e-9)
            << "step " << step;
      }
      hostLargest = std::fmax(hostLargest, LargestStep(HostEuler(q), host));
    }
    previous = filtered;
    q = next;
  }
  // The walk does cross the host's range edges, so the filter had something to do.
  EXPECT_GT(hostLargest, 90.0);
}

}  // namespace
}  // namespace runner
