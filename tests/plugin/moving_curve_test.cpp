// A rig whose curve points move: after a change of points every vertebra sits where it sits in a
// rig built afresh with those points, by percentage and by index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "host/host.h"
#include "sdk/scene/value.h"
#include "tests/plugin/plugin_library.h"
#include "tests/plugin/spine_rig.h"

namespace {

using rig::PluginLibrary;
using XSI::CValue;

constexpr int kVertebraCount = 16;

// The library is loaded before the rig is wired, because wiring runs commands that the plug-in
// registers. The host is declared first and so destroyed last, after the scene and operator
// pointers kept in spine and wired.
struct Rig {
  host::Host host;
  rig::SpineScene spine;
  rig::WiredSpine wired;

  explicit Rig(const std::string& library) {
    host.LoadPlugin(library);
    spine = rig::BuildSpineScene(host.GetScene(), kVertebraCount, rig::ShapedSettings());
    wired = rig::WireSpine(host, spine);
    wired.spline->SetParameterValue("InitLength", CValue(14.5));
  }

  // A reference to the curve inside the scene, not a copy: setting points or assigning through it
  // changes what the next evaluation reads.
  host::NurbsCurve& Curve() { return spine.curve->CurvePrimitive()->Curve(0)->Curve(); }
};

// The helix's points with point `moved` (or every point, for -1) pushed outwards and up.
std::vector<host::ControlPoint> MovedPoints(std::vector<host::ControlPoint> points, int moved) {
  // The upward push grows with the index, so moving every point also changes the curve's shape.
  // Point 4 of the helix, at about (-3, 3, 0), goes to (-3.6, 3 + 0.4 + 0.2, 0) = (-3.6, 3.6, 0).
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (moved < 0 || static_cast<int>(i) == moved) {
      host::Point3& p = points[i].position;
      p = {1.2 * p.x, p.y + 0.4 + 0.05 * static_cast<double>(i), 1.2 * p.z};
    }
  }
  return points;
}

class MovingCurveTest : public ::testing::TestWithParam<PluginLibrary> {};

// The moving rig is evaluated before and after its points change, the fresh one only after. A
// table left over from the old points would therefore show up as a difference between the two.
TEST_P(MovingCurveTest, MovedPointsPlaceTheVertebraeAsAFreshCurveDoes) {
  struct Row {
    const char* what;
    int moved;
  };
  const Row rows[] = {{"one point moved", 4}, {"every point moved", -1}};
  for (const bool byIndex : {false, true}) {
    for (const Row& row : rows) {
      const std::string what = std::string(row.what) + (byIndex ? ", by index" : ", by percentage");
      Rig moving(GetParam().path);
      moving.spine.settings->SetValue("IDControled", CValue(byIndex));
      moving.host.Evaluate();  // builds the first arc-length table
      // Taken from the moving rig and given to both rigs, so that both curves stand on identical
      // control points.
      const std::vector<host::ControlPoint> points =
          MovedPoints(moving.Curve().ControlPoints(), row.moved);
      ASSERT_EQ(moving.Curve().SetControlPoints(points), host::NurbsCurveError::kNone);
      moving.host.Evaluate();

      Rig fresh(GetParam().path);
      fresh.spine.settings->SetValue("IDControled", CValue(byIndex));
      // The curve is replaced before this rig's first evaluation, so nothing was ever computed
      // from the unmoved helix. The 3 must match the one HelixCurve passes, or the two rigs would
      // hold different kinds of curve.
      fresh.Curve() = std::move(*host::NurbsCurve::CreateOpenUniform(points, 3).curve);
      fresh.host.Evaluate();

      const double length = fresh.Curve().GetLength();
      // The curves are compared first, then the vertebrae, so a failure tells whether the curve
      // itself or the placing on it differs.
      EXPECT_NEAR(moving.Curve().GetLength(), length, 1e-12 * length) << what;
      for (const double percentage : {0.0, 3.1, 25.0, 50.0, 77.7, 99.9, 100.0}) {
        const host::Point3 a = moving.Curve().EvaluatePositionFromPercentage(percentage).position;
        const host::Point3 b = fresh.Curve().EvaluatePositionFromPercentage(percentage).position;
        EXPECT_LE(host::Length(a - b), 1e-9 * length) << what << ", percentage " << percentage;
      }
      // The curve object is scaled by about 1.25, so 2e-9 of the length bounds the world error.
      for (int i = 0; i < kVertebraCount; ++i) {
        const XSI::MATH::CTransformation& a = moving.spine.vertebrae[i]->GlobalTransform();
        const XSI::MATH::CTransformation& b = fresh.spine.vertebrae[i]->GlobalTransform();
        const XSI::MATH::CVector3 ta = a.GetTranslation();
        const XSI::MATH::CVector3 tb = b.GetTranslation();
        EXPECT_LE(std::hypot(ta.GetX() - tb.GetX(), ta.GetY() - tb.GetY(), ta.GetZ() - tb.GetZ()),
                  2e-9 * length)
            << what << ", vertebra " << i;
        const XSI::MATH::CQuaternion qa = a.GetRotationQuaternion();
        const XSI::MATH::CQuaternion qb = b.GetRotationQuaternion();
        // The largest difference of the four components. A quaternion and its negative are the
        // same rotation but would fail here, so the signs have to agree too.
        const double rotationError =
            std::max({std::abs(qa.GetX() - qb.GetX()), std::abs(qa.GetY() - qb.GetY()),
                      std::abs(qa.GetZ() - qb.GetZ()), std::abs(qa.GetW() - qb.GetW())});
        EXPECT_LE(rotationError, 1e-9) << what << ", vertebra " << i;
        const XSI::MATH::CVector3 sa = a.GetScaling();
        const XSI::MATH::CVector3 sb = b.GetScaling();
        EXPECT_NEAR(sa.GetY(), sb.GetY(), 1e-9) << what << ", vertebra " << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Libraries, MovingCurveTest,
                         ::testing::ValuesIn(rig::BuiltPluginLibraries()), rig::LibraryName());

}  // namespace
