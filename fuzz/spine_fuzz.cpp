// libFuzzer target for the spine mathematics fed arbitrary doubles (NaN, infinities, subnormals,
// huge values): ComputeSplineSamples with arbitrary tangents, profiles and transforms, then
// SampleSplineTable and PlaceVertebra with arbitrary percentages, IDs, settings and profiles on
// a table of arbitrary doubles. The table lives alone in an allocation of exactly its size, so
// that the address sanitizer catches any read outside it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "spine/spline_samples.h"
#include "spine/vertebra.h"

namespace {

// Reads the fuzzer's bytes as values, and zeros once they run out.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  template <typename T>
  T Next() {
    T value{};
    const std::size_t take = std::min(sizeof value, size_ - std::min(at_, size_));
    std::memcpy(&value, data_ + at_, take);
    at_ += sizeof value;
    return value;
  }
  double Double() { return Next<double>(); }
  bool Bool() { return (Next<std::uint8_t>() & 1u) != 0; }
  XSI::MATH::CVector3 Vector() {
    const double x = Double(), y = Double(), z = Double();
    return XSI::MATH::CVector3(x, y, z);
  }
  XSI::MATH::CQuaternion Quaternion() {
    const double x = Double(), y = Double(), z = Double(), w = Double();
    return XSI::MATH::CQuaternion(x, y, z, w);
  }
  XSI::MATH::CMatrix3 Matrix3() {
    XSI::MATH::CMatrix3 m;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        m.SetValue(r, c, Double());
      }
    }
    return m;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  const spine::Release release = input.Bool() ? spine::Release::V1_5 : spine::Release::V1_7;

  spine::SplineInputs spline;
  spline.curveLength = input.Double();
  spline.InitLength = input.Double();
  spline.curveRotation = input.Matrix3();
  spline.curveScaling = input.Vector();
  spline.baseRotation = input.Quaternion();
  spline.baseMatrix = input.Matrix3();
  spline.targetRotation = input.Quaternion();
  spline.Scale = input.Bool();
  spline.Y_Weight = input.Double();
  spline.XZ_Weight = input.Double();
  spline.AutomaticTwist = input.Bool();
  spline.ManualTwist = input.Double();
  XSI::MATH::CVector3 tangents[31];
  for (XSI::MATH::CVector3& tangent : tangents) {
    tangent = input.Vector();
  }
  int tangentCalls = 0;
  auto tangentAt = [&](double) { return tangents[tangentCalls++ % 31]; };
  const double scaleY = input.Double();
  const double scaleXZ = input.Double();
  auto profileY = [&](double percentage) { return scaleY * percentage; };
  auto profileXZ = [&](double) { return scaleXZ; };
  const spine::SplineSamples samples =
      spine::ComputeSplineSamples(spline, tangentAt, profileY, profileXZ, release);

  // A table of the computed samples or of the fuzzer's own doubles, alone in its allocation.
  auto table = std::make_unique<spine::SplineSampleTable>(samples.table);
  if (input.Bool()) {
    for (XSI::MATH::CQuaternion& rotation : table->rotations) {
      rotation = input.Quaternion();
    }
    for (XSI::MATH::CVector3& scale : table->scales) {
      scale = input.Vector();
    }
  }

  spine::VertebraSettings vertebra;
  vertebra.Percentage = input.Next<float>();
  // The ID mode runs one pass per earlier vertebra, as it must; the host keeps ID within 0 to
  // 100, and IDs up to a few thousand keep each input quick.
  vertebra.ID = input.Next<std::int32_t>() % 4096;
  vertebra.IDControled = input.Bool();
  vertebra.DoScaleAlongCurve = input.Bool();
  vertebra.VertebraScale = input.Double();
  vertebra.VertebraCount = input.Next<std::int32_t>();
  const double along = input.Double();
  const double alongSlope = input.Double();
  auto scaleAlongCurve = [&](double abscissa) { return along + alongSlope * abscissa; };
  const XSI::MATH::CVector3 point = input.Vector();
  auto curvePointAt = [&](double percentage) {
    return XSI::MATH::CVector3(point.GetX() * percentage, point.GetY(), point.GetZ());
  };
  XSI::MATH::CMatrix4 curveMatrix;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      curveMatrix.SetValue(r, c, input.Double());
    }
  }

  spine::SampleSplineTable(*table, input.Next<float>(), release);
  spine::SampleSplineTable(*table, vertebra.Percentage, release);
  spine::PlaceVertebra(vertebra, curvePointAt, scaleAlongCurve, curveMatrix, *table, release);
  return 0;
}
