#include "spine/vertebra.h"

#include "spine/rotation_math.h"

namespace spine {

using XSI::MATH::CTransformation;
using XSI::MATH::CVector3;

namespace {

// The profile's abscissa for vertebra `index` in the ID mode: its share of the count, in percent.
double ProfileAbscissa(std::int32_t index, std::int32_t count, Release release) {
  // A count of 0 would give 0/0 and then infinities: take abscissa 0 for every vertebra.
  if (count == 0) {
    return 0.0;
  }
  if (release == Release::V1_5) {
    return static_cast<double>(index) / static_cast<double>(count) * 100.0;
  }
  const float share = static_cast<float>(index) / static_cast<float>(count);
  return static_cast<double>(share * 100.0f);
}

}  // namespace

VertebraPlace FindVertebraPercentage(const VertebraSettings& settings, Profile ScaleAlongCurve,
                                     Release release) {
  if (!settings.IDControled) {
    double scaleFactor = settings.VertebraScale;
    if (settings.DoScaleAlongCurve) {
      scaleFactor = settings.VertebraScale * ScaleAlongCurve(settings.Percentage);
    }
    return {settings.Percentage, scaleFactor};
  }

  const float scale = static_cast<float>(settings.VertebraScale);
  float sum = 0.0f;
  float current = scale;
  for (std::int32_t i = 0; i < settings.ID; ++i) {
    current = scale;
    if (settings.DoScaleAlongCurve) {
      const double abscissa = ProfileAbscissa(i, settings.VertebraCount, release);
      current = static_cast<float>(static_cast<double>(scale) * ScaleAlongCurve(abscissa));
    }
    if (release == Release::V1_5) {
      sum = static_cast<float>(static_cast<double>(sum) + static_cast<double>(current) * 10.0);
    } else {
      const float length = current * 10.0f;
      sum = sum + length;
    }
  }
  if (sum > 100.0f) {
    sum = 100.0f;
  }
  return {sum, static_cast<double>(current)};
}

SplineSample SampleSplineTable(const SplineSampleTable& table, float percentage, Release release) {
  if (!(percentage < 100.0f)) {
    return {table.rotations[kSampleCount - 1], table.scales[kSampleCount - 1]};
  }
  // Below 100 the position stays under 31 in both releases, so sample index + 1 is at most 31.
  const double position = release == Release::V1_5 ? static_cast<double>(percentage) * 31.0 / 100.0
                                                   : static_cast<double>(percentage * 0.31f);
  // At or below -1 (percentages at or below -100/31) keep sample 0 and extrapolate with
  // t = position, continuous with the range above; this also keeps -inf and huge negative values
  // away from the conversion to int.
  const int index = position > 0.0 ? static_cast<int>(position) : 0;
  const double t = position - index;

  SplineSample sample;
  sample.rotation.Slerp(table.rotations[index], table.rotations[index + 1], t);
  const CVector3& a = table.scales[index];
  const CVector3& b = table.scales[index + 1];
  sample.scale = CVector3((1.0 - t) * a.GetX() + t * b.GetX(), (1.0 - t) * a.GetY() + t * b.GetY(),
                          (1.0 - t) * a.GetZ() + t * b.GetZ());
  return sample;
}

CTransformation PlaceVertebra(const VertebraSettings& settings, CurveEvaluator curvePointAt,
                              Profile ScaleAlongCurve, const XSI::MATH::CMatrix4& curveMatrix,
                              const SplineSampleTable& table, Release release) {
  const VertebraPlace place = FindVertebraPercentage(settings, ScaleAlongCurve, release);
  const CVector3 point = TransformPoint(curvePointAt(place.percentage), curveMatrix, release);
  const SplineSample sample = SampleSplineTable(table, place.percentage, release);
  const double e = place.scaleFactor;
  CTransformation transform;
  transform.SetRotationFromQuaternion(sample.rotation);
  transform.SetTranslation(point);
  transform.SetScaling(
      CVector3(sample.scale.GetX() * e, sample.scale.GetY() * e, sample.scale.GetZ() * e));
  return transform;
}

}  // namespace spine
