// The SDK facade over scene items: curves, function curves, blobs, kinematic states and
// parameters, reached through references as a plug-in reaches them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host/curves/fcurve.h"
#include "host/host.h"
#include "host/plugins/shared_library.h"
#include "sdk/scene/scene.h"
#include "tests/host/test_curves.h"

namespace {

// The result of Set is dropped, so a path that names nothing only shows through IsValid or a
// failing call. Set also fails when no host is alive.
XSI::CRef Resolve(const char* path) {
  XSI::CRef ref;
  ref.Set(path);
  return ref;
}

// Each test gets a fresh fixture, and with it a host whose log and observed writes are empty, so
// tests can assert exact counts. Tests reach scene items by path through Resolve, and use the
// pointers below to look at the same items from the host's side.
class FacadeTest : public ::testing::Test {
 protected:
  FacadeTest() {
    host::Scene& scene = host_.GetScene();
    // Two curves: an L of length 3 + 4 first, then a long straight line.
    scene.AddCurveObject("spine", {host_test::Polyline({{0, 0, 0}, {3, 0, 0}, {3, 4, 0}}),
                                   host_test::StraightLine(100.0)});
    rig_ = scene.AddObject("rig");
    properties_ = rig_->AddPropertySet("SpineProperties");
    blob_ = rig_->AddBlob("SplineBlob");
  }

  host::Host host_;
  host::Object3D* rig_ = nullptr;
  host::PropertySet* properties_ = nullptr;
  host::Blob* blob_ = nullptr;
};

TEST_F(FacadeTest, CurvesComeFromThePrimitiveInOrder) {
  const XSI::CRefArray curves =
      XSI::NurbsCurveList(XSI::Primitive(Resolve("spine.crvlist")).GetGeometry(host::kCurrentTime))
          .GetCurves();
  ASSERT_EQ(curves.GetCount(), 2);
  // One past the last index gives an invalid reference instead of reading outside the array.
  EXPECT_FALSE(curves[2].IsValid());

  const XSI::NurbsCurve first(curves[0]);
  double length = -1.0;
  ASSERT_TRUE(first.GetLength(length).Succeeded());
  EXPECT_NEAR(length, 7.0, 1e-12);
  XSI::NurbsCurve(curves[1]).GetLength(length);
  EXPECT_NEAR(length, 100.0, 1e-12);

  struct Row {
    double percentage;
    XSI::MATH::CVector3 position;
    XSI::MATH::CVector3 tangent;
  };
  // Percentages run along the arc length, 7 in all: 100 * 5 / 7 stands for 5 units, 3 along X and
  // then 2 up Y, which gives (3, 2, 0) with the tangent along Y. Percentages outside 0 to 100
  // still succeed.
  const Row rows[] = {
      {0.0, {0, 0, 0}, {1, 0, 0}},
      {100.0 * 1.5 / 7.0, {1.5, 0, 0}, {1, 0, 0}},
      {100.0 * 5.0 / 7.0, {3, 2, 0}, {0, 1, 0}},
      {100.0, {3, 4, 0}, {0, 1, 0}},
      {250.0, {3, 4, 0}, {0, 1, 0}},  // clamped to the end
      {-5.0, {0, 0, 0}, {1, 0, 0}},   // clamped to the start
  };
  for (const Row& row : rows) {
    XSI::MATH::CVector3 position, tangent, normal, binormal;
    ASSERT_TRUE(
        first.EvaluatePositionFromPercentage(row.percentage, position, tangent, normal, binormal)
            .Succeeded());
    EXPECT_NEAR(position.GetX(), row.position.GetX(), 1e-9) << row.percentage;
    EXPECT_NEAR(position.GetY(), row.position.GetY(), 1e-9) << row.percentage;
    EXPECT_NEAR(position.GetZ(), row.position.GetZ(), 1e-9) << row.percentage;
    EXPECT_NEAR(tangent.GetX(), row.tangent.GetX(), 1e-9) << row.percentage;
    EXPECT_NEAR(tangent.GetY(), row.tangent.GetY(), 1e-9) << row.percentage;
  }
}

// The facade makes the frame from the host's derivatives itself: it must be the host curve's
// frame bit for bit, on a rational curve that bends (normal and binormal set) and at its ends.
TEST_F(FacadeTest, ACurveEvaluationGivesTheHostCurvesFrameBitForBit) {
  std::vector<host::ControlPoint> points = {
      {{0, 0, 0}, 1.0}, {{2, 1, 0}, 2.5}, {{3, 3, 1}, 0.5}, {{1, 5, 2}, 1.0}, {{-1, 6, 0}, 1.5}};
  host::Object3D* bend = host_.GetScene().AddCurveObject(
      "bend", {*host::NurbsCurve::CreateOpenUniform(points, 3).curve});
  const host::NurbsCurve& hostCurve = bend->CurvePrimitive()->Curve(0)->Curve();
  const XSI::NurbsCurve curve(
      XSI::NurbsCurveList(XSI::Primitive(Resolve("bend.crvlist")).GetGeometry(host::kCurrentTime))
          .GetCurves()[0]);
  auto same = [](const XSI::MATH::CVector3& v, const host::Point3& p) {
    return v.GetX() == p.x && v.GetY() == p.y && v.GetZ() == p.z;
  };
  for (const double percentage : {0.0, 3.0, 12.5, 37.0, 50.0, 81.25, 99.9, 100.0}) {
    XSI::MATH::CVector3 position, tangent, normal, binormal;
    ASSERT_TRUE(
        curve.EvaluatePositionFromPercentage(percentage, position, tangent, normal, binormal)
            .Succeeded());
    const host::CurveFrame frame = hostCurve.EvaluatePositionFromPercentage(percentage);
    EXPECT_TRUE(same(position, frame.position)) << percentage;
    EXPECT_TRUE(same(tangent, frame.tangent)) << percentage;
    EXPECT_TRUE(same(normal, frame.normal)) << percentage;
    EXPECT_TRUE(same(binormal, frame.binormal)) << percentage;
    EXPECT_NEAR(normal.GetLength(), 1.0, 1e-12) << "the curve bends at " << percentage;
  }
}

// A plug-in built when the curve evaluation was out of line calls it in the library.
TEST(SdkLibraryTest, KeepsAnOutOfLineCopyOfTheCurveEvaluation) {
  host::SharedLibrary library;
  std::string error;
  ASSERT_TRUE(library.Open(SICPPSDK_LIBRARY_PATH, error)) << error;
  EXPECT_NE(
      library.Symbol("_ZNK3XSI10NurbsCurve30EvaluatePositionFromPercentageEdRNS_4MATH8CVector3ES3_"
                     "S3_S3_"),
      nullptr);
}

TEST_F(FacadeTest, AFailedCurveCallLeavesZeroesInItsOutputs) {
  // The path resolves to a kinematic state, so the curve object sits on a reference of the wrong
  // kind and its calls must fail.
  const XSI::NurbsCurve notACurve(Resolve("rig.kine"));
  // The outputs start non-zero so that the checks tell a written zero from a variable left alone.
  double length = 12.0;
  EXPECT_FALSE(notACurve.GetLength(length).Succeeded());
  EXPECT_EQ(length, 0.0);
  XSI::MATH::CVector3 position(1, 2, 3), tangent(1, 2, 3), normal(1, 2, 3), binormal(1, 2, 3);
  EXPECT_FALSE(notACurve.EvaluatePositionFromPercentage(50.0, position, tangent, normal, binormal)
                   .Succeeded());
  EXPECT_EQ(position, XSI::MATH::CVector3());
  EXPECT_EQ(binormal, XSI::MATH::CVector3());
}

TEST_F(FacadeTest, ParametersKeepTheirTypesAndFunctionCurvesEvaluate) {
  host::FCurve profile;
  // A line from 1 at x = 0 to 3 at x = 100, so x = 50 gives 1 + 0.5 * 2 = 2. The loop below also
  // probes -10 and 180, which lie outside the keys.
  profile.SetKeys({{0.0, 1.0, host::KeyInterpolation::kLinear, {}, {}},
                   {100.0, 3.0, host::KeyInterpolation::kLinear, {}, {}}});
  properties_->AddParameter("VertebraCount", XSI::CValue(12));
  properties_->AddParameter("VertebraScale", XSI::CValue(1.5));
  properties_->AddParameter("IDControled", XSI::CValue(true));
  properties_->AddFCurveParameter("ScaleY", profile);
  properties_->AddFCurveParameter("Flat", host::FCurve());

  const XSI::CustomProperty property(Resolve("rig.SpineProperties"));
  EXPECT_EQ(property.GetParameterValue("VertebraCount", host::kCurrentTime), XSI::CValue(12));
  EXPECT_EQ(property.GetParameterValue("VertebraScale", host::kCurrentTime), XSI::CValue(1.5));
  EXPECT_EQ(property.GetParameterValue("IDControled", host::kCurrentTime), XSI::CValue(true));
  EXPECT_TRUE(property.GetParameterValue("Missing", host::kCurrentTime).IsEmpty());

  const XSI::CValue curveValue = property.GetParameterValue("ScaleY", host::kCurrentTime);
  // A parameter driven by a function curve reads as a reference to that curve, not as a number, so
  // the type is asserted before an FCurve is built on it.
  ASSERT_EQ(curveValue.GetType(), XSI::CValue::siRef);
  const XSI::FCurve scaleY(curveValue);
  for (double x : {-10.0, 0.0, 25.0, 50.0, 100.0, 180.0}) {
    const XSI::CValue y = scaleY.Eval(x);
    EXPECT_EQ(y.GetType(), XSI::CValue::siDouble);
    EXPECT_EQ(static_cast<double>(y), profile.Eval(x)) << x;
  }
  EXPECT_EQ(static_cast<double>(scaleY.Eval(50.0)), 2.0);
  // A curve without keys and a reference to something that is no curve both evaluate to 0.
  // Comparing CValues also pins the type, since CValue(0) would not equal CValue(0.0).
  const XSI::FCurve flat(property.GetParameterValue("Flat", host::kCurrentTime));
  EXPECT_EQ(flat.Eval(50.0), XSI::CValue(0.0));
  EXPECT_EQ(XSI::FCurve(Resolve("rig")).Eval(50.0), XSI::CValue(0.0));

  // A value set by the host is what the next read gives, with its new type.
  ASSERT_TRUE(properties_->SetValue("VertebraCount", XSI::CValue(3.0)));
  // The int 12 has become a double: CValue(3) would not match here.
  EXPECT_EQ(property.GetParameterValue("VertebraCount", 1.0), XSI::CValue(3.0));
  EXPECT_FALSE(properties_->SetValue("ScaleY", XSI::CValue(1.0)));
}

TEST_F(FacadeTest, BlobsOwnACopyOfTheirBytes) {
  XSI::UserDataBlob blob(Resolve("rig.SplineBlob"));
  // Points at unrelated memory, with a size of 99, so the null and 0 below can only come from
  // GetValue.
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&blob);
  unsigned int size = 99;
  ASSERT_TRUE(blob.GetValue(bytes, size).Succeeded());
  EXPECT_EQ(bytes, nullptr) << "an empty blob gives a null pointer";
  EXPECT_EQ(size, 0u);

  std::vector<unsigned char> written(1792);
  // The factor 7 is odd, so 256 bytes in a row all differ before the pattern repeats: index 37
  // gives 259, stored as 3. A copy shifted by a few bytes would show.
  for (std::size_t i = 0; i < written.size(); ++i) {
    written[i] = static_cast<unsigned char>(i * 7);
  }
  ASSERT_TRUE(blob.PutValue(written.data(), 1792).Succeeded());
  const std::vector<unsigned char> original = written;
  written.assign(written.size(), 0);  // the caller's buffer is its own again
  ASSERT_TRUE(blob.GetValue(bytes, size).Succeeded());
  ASSERT_EQ(size, 1792u);
  EXPECT_TRUE(std::equal(bytes, bytes + size, original.begin()));

  ASSERT_EQ(host_.Observed().blobWrites.size(), 1u);
  EXPECT_EQ(host_.Observed().blobWrites[0].blob, "rig.SplineBlob");
  EXPECT_EQ(host_.Observed().blobWrites[0].bytes, original);

  // A null pointer with a non-zero size is an error, while null with size 0 is a valid way to
  // empty the blob, as the last step does.
  EXPECT_EQ(blob.PutValue(nullptr, 16).GetCode(), XSI::CStatus::InvalidArgument);
  EXPECT_EQ(blob_->Bytes(), original) << "a null buffer changes nothing";
  ASSERT_TRUE(blob.PutValue(nullptr, 0).Succeeded());
  EXPECT_TRUE(blob_->IsEmpty());
}

TEST_F(FacadeTest, PutTransformWritesTheObjectsGlobalTransformAtTheMeantFrame) {
  // Frame 12 is set before the writes to show that kCurrentTime is turned into a real frame
  // number: the first write is recorded at 12, the second at the explicit 30.
  host_.SetCurrentFrame(12.0);
  XSI::MATH::CTransformation transform;
  transform.SetTranslation({1.0, 2.0, 3.0});
  transform.SetScaling({2.0, 2.0, 2.0});
  XSI::KinematicState state(Resolve("rig.kine.global"));
  ASSERT_TRUE(state.PutTransform(transform, host::kCurrentTime).Succeeded());
  ASSERT_TRUE(state.PutTransform(transform, 30.0).Succeeded());

  EXPECT_EQ(rig_->GlobalTransform().GetTranslation(), XSI::MATH::CVector3(1.0, 2.0, 3.0));
  // Read back through the shorter path, which reaches the same state as rig.kine.global.
  EXPECT_EQ(XSI::KinematicState(Resolve("rig.kine")).GetTransform(host::kCurrentTime).GetScaling(),
            XSI::MATH::CVector3(2.0, 2.0, 2.0));
  const auto& writes = host_.Observed().transformWrites;
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].target, "rig.kine.global");
  EXPECT_EQ(writes[0].frame, 12.0);
  EXPECT_EQ(writes[1].frame, 30.0);
  EXPECT_EQ(writes[0].transform.GetTranslation(), XSI::MATH::CVector3(1.0, 2.0, 3.0));
}

TEST_F(FacadeTest, LogMessagesKeepTheirSeverityInOrder) {
  const XSI::Application application;
  application.LogMessage("first", 16);
  application.LogMessage(XSI::CString("second ") + "line", 2);
  // A message logged without a severity is recorded with 16.
  application.LogMessage("third");
  const auto& entries = host_.GetLog().Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].message, "first");
  EXPECT_EQ(entries[0].severity, 16);
  EXPECT_EQ(entries[1].message, "second line");
  EXPECT_EQ(entries[1].severity, 2);
  EXPECT_EQ(entries[2].severity, 16);
}

// A plain TEST, because the fixture would create a host. With none alive, each call must report
// failure through its status or an invalid object.
TEST(FacadeWithoutHostTest, CallsFailCleanlyWhenNoHostIsAlive) {
  XSI::CRef ref;
  EXPECT_FALSE(ref.Set("rig").Succeeded());
  EXPECT_FALSE(XSI::Application().LogMessage("nobody listens").Succeeded());
  XSI::CStatus status;
  EXPECT_FALSE(XSI::Application().GetFactory().CreateObject("FixtureCopy", &status).IsValid());
  EXPECT_FALSE(status.Succeeded());
}

}  // namespace
