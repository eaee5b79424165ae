#include "spine/vertebra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "sdk/math/rotation.h"

namespace {

using spine::FindVertebraPercentage;
using spine::PlaceVertebra;
using spine::Release;
using spine::SampleSplineTable;
using spine::SplineSample;
using spine::SplineSampleTable;
using spine::VertebraPlace;
using spine::VertebraSettings;
using XSI::MATH::CMatrix4;
using XSI::MATH::CQuaternion;
using XSI::MATH::CRotation;
using XSI::MATH::CTransformation;
using XSI::MATH::CVector3;

const Release kReleases[] = {Release::V1_7, Release::V1_5};
const float kInfinity = std::numeric_limits<float>::infinity();

template <typename T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Records the abscissae it is asked for; its value is 1 + x / 100.
struct RecordingProfile {
  std::vector<double> calls;
  double operator()(double x) {
    calls.push_back(x);
    return 1.0 + x / 100.0;
  }
};

VertebraSettings IdMode(std::int32_t id, double vertebraScale) {
  VertebraSettings settings;
  settings.IDControled = true;
  settings.ID = id;
  settings.VertebraScale = vertebraScale;
  return settings;
}

VertebraSettings WithProfile(VertebraSettings settings, std::int32_t count) {
  settings.DoScaleAlongCurve = true;
  settings.VertebraCount = count;
  return settings;
}

// Each earlier vertebra adds ten times its scale factor; the vertebra keeps the factor of the last
// pass (index ID - 1). The same in both releases for these values.
TEST(FindVertebraPercentage, SumsTheLengthsOfTheVertebraeBefore) {
  struct Row {
    const char* name;
    VertebraSettings settings;
    float percentage;
    double scaleFactor;
    std::vector<double> profileCalls;
  };
  const Row rows[] = {
      {"ID 0 never asks the profile", WithProfile(IdMode(0, 1.0), 4), 0.0f, 1.0, {}},
      {"vertebra 3", IdMode(3, 1.0), 30.0f, 1.0, {}},
      {"vertebra 10", IdMode(10, 1.0), 100.0f, 1.0, {}},
      {"vertebra 12 clamped", IdMode(12, 1.0), 100.0f, 1.0, {}},
      {"VertebraScale 0.1", IdMode(5, 0.1), 5.0f, static_cast<double>(0.1f), {}},
      // Profile at indices 0 and 1 of 4: 10 * 1 + 10 * 1.25.
      {"profile", WithProfile(IdMode(2, 1.0), 4), 22.5f, 1.25, {0.0, 25.0}},
      // VertebraCount 0 takes abscissa 0 for every vertebra instead of 0/0 and infinities.
      {"VertebraCount 0", WithProfile(IdMode(3, 1.0), 0), 30.0f, 1.0, {0.0, 0.0, 0.0}},
      // There is no lower bound.
      {"negative scale", IdMode(3, -0.5), -15.0f, -0.5, {}},
  };
  for (Release release : kReleases) {
    for (const Row& row : rows) {
      RecordingProfile profile;
      const VertebraPlace place = FindVertebraPercentage(row.settings, profile, release);
      EXPECT_EQ(place.percentage, row.percentage) << row.name;
      EXPECT_EQ(place.scaleFactor, row.scaleFactor) << row.name;
      EXPECT_EQ(profile.calls, row.profileCalls) << row.name;
    }
  }
}

// 1.7 rounds cur * 10 to single precision before the sum and takes the profile's abscissa in
// single precision; 1.5 rounds only the sum and takes the abscissa in double precision.
TEST(FindVertebraPercentage, RoundsTheSumAndAbscissaAsEachReleaseDoes) {
  const float s = 0.11f;
  float sum17 = 0.0f, sum15 = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float length = s * 10.0f;
    sum17 = sum17 + length;
    sum15 = static_cast<float>(static_cast<double>(sum15) + static_cast<double>(s) * 10.0);
  }
  ASSERT_NE(sum17, sum15);
  RecordingProfile unused;
  EXPECT_EQ(FindVertebraPercentage(IdMode(3, 0.11), unused, Release::V1_7).percentage, sum17);
  EXPECT_EQ(FindVertebraPercentage(IdMode(3, 0.11), unused, Release::V1_5).percentage, sum15);

  const float third = 1.0f / 3.0f;
  const double abscissa17 = static_cast<double>(third * 100.0f);
  const double abscissa15 = 1.0 / 3.0 * 100.0;
  ASSERT_NE(abscissa17, abscissa15);
  RecordingProfile profile17, profile15;
  FindVertebraPercentage(WithProfile(IdMode(2, 1.0), 3), profile17, Release::V1_7);
  FindVertebraPercentage(WithProfile(IdMode(2, 1.0), 3), profile15, Release::V1_5);
  EXPECT_EQ(profile17.calls, (std::vector<double>{0.0, abscissa17}));
  EXPECT_EQ(profile15.calls, (std::vector<double>{0.0, abscissa15}));
}

TEST(FindVertebraPercentage, DirectModeTakesThePercentageAsItIs) {
  VertebraSettings settings;
  settings.Percentage = 37.5f;
  settings.VertebraScale = 0.1;
  for (Release release : kReleases) {
    RecordingProfile profile;
    settings.DoScaleAlongCurve = false;
    VertebraPlace place = FindVertebraPercentage(settings, profile, release);
    EXPECT_EQ(place.percentage, 37.5f);
    EXPECT_EQ(place.scaleFactor, 0.1);
    EXPECT_TRUE(profile.calls.empty());
    settings.DoScaleAlongCurve = true;
    place = FindVertebraPercentage(settings, profile, release);
    EXPECT_EQ(place.scaleFactor, 0.1 * 1.375);
    EXPECT_EQ(profile.calls, std::vector<double>{37.5});
  }
}

// Rotation k is a turn by 10k degrees about Y, scale k is (k + 1, 2k + 2, 3k + 3). On the heap, so
// that a read past either end of the table is caught by the address sanitizer.
std::unique_ptr<SplineSampleTable> MakeTable() {
  auto table = std::make_unique<SplineSampleTable>();
  for (int k = 0; k < spine::kSampleCount; ++k) {
    CRotation rotation;
    rotation.SetFromAxisAngle(CVector3(0, 1, 0), k * 10 * 0.017453292519943295);
    table->rotations[k] = rotation.GetQuaternion();
    table->scales[k] = CVector3(k + 1, 2 * k + 2, 3 * k + 3);
  }
  return table;
}

float FloatBelow(float value) {
  return std::nextafter(value, 0.0f);
}

// Between samples: the host slerp of samples i and i + 1 and the linear blend of their scales at
// t, with i and t as each release computes them (single precision p * 0.31 in 1.7, double
// precision p * 31 / 100 in 1.5). Below the first sample the index stays 0 and t runs negative.
TEST(SampleSplineTable, BlendsTheTwoSamplesAroundThePercentage) {
  const auto table = MakeTable();
  const float nearest500over31 = 500.0f / 31.0f;
  auto position17 = [](float p) { return static_cast<double>(p * 0.31f); };
  auto position15 = [](float p) { return static_cast<double>(p) * 31.0 / 100.0; };
  struct Row {
    const char* name;
    float percentage;
    Release release;
    int index;
    double t;
  };
  const Row rows[] = {
      {"start", 0.0f, Release::V1_7, 0, 0.0},
      {"middle 1.7", 50.0f, Release::V1_7, 15, 0.5},
      {"middle 1.5", 50.0f, Release::V1_5, 15, 0.5},
      {"below 100 1.7", FloatBelow(100.0f), Release::V1_7, 30, position17(FloatBelow(100.0f)) - 30},
      {"below 100 1.5", FloatBelow(100.0f), Release::V1_5, 30, position15(FloatBelow(100.0f)) - 30},
      // The releases take different samples here: 1.7 lands on sample 5, 1.5 just below it.
      {"500/31 1.7", nearest500over31, Release::V1_7, 5, 0.0},
      {"500/31 1.5", nearest500over31, Release::V1_5, 4, position15(nearest500over31) - 4},
      // 3 * 31 / 100 is 0.93; 3 * 0.31 in double precision would give 0.9299999999999999.
      {"3 1.5", 3.0f, Release::V1_5, 0, 0.93},
      {"-1 1.7", -1.0f, Release::V1_7, 0, position17(-1.0f)},
      {"-1 1.5", -1.0f, Release::V1_5, 0, -0.31},
      {"two spacings below 0", -200.0f / 31.0f, Release::V1_7, 0, position17(-200.0f / 31.0f)},
      {"very negative", -1e30f, Release::V1_7, 0, position17(-1e30f)},
      {"lowest float 1.5", std::numeric_limits<float>::lowest(), Release::V1_5, 0,
       position15(std::numeric_limits<float>::lowest())},
      {"-inf", -kInfinity, Release::V1_7, 0, -std::numeric_limits<double>::infinity()},
  };
  for (const Row& row : rows) {
    const SplineSample sample = SampleSplineTable(*table, row.percentage, row.release);
    CQuaternion rotation;
    rotation.Slerp(table->rotations[row.index], table->rotations[row.index + 1], row.t);
    const CVector3& a = table->scales[row.index];
    const CVector3& b = table->scales[row.index + 1];
    const double u = 1.0 - row.t;
    const CVector3 scale(u * a.GetX() + row.t * b.GetX(), u * a.GetY() + row.t * b.GetY(),
                         u * a.GetZ() + row.t * b.GetZ());
    EXPECT_TRUE(SameBits(sample.rotation, rotation)) << row.name;
    EXPECT_TRUE(SameBits(sample.scale, scale)) << row.name;
  }
  EXPECT_LT(position17(FloatBelow(100.0f)), 31.0);
  EXPECT_GT(position15(nearest500over31) - 4, 0.9999999);
}

// From 100 on, and for NaN, the last sample as stored.
TEST(SampleSplineTable, TakesTheLastSampleFrom100On) {
  const auto table = MakeTable();
  for (Release release : kReleases) {
    for (float p : {100.0f, 100.5f, 1e30f, kInfinity, std::numeric_limits<float>::quiet_NaN()}) {
      const SplineSample sample = SampleSplineTable(*table, p, release);
      EXPECT_TRUE(SameBits(sample.rotation, table->rotations[31])) << p;
      EXPECT_TRUE(SameBits(sample.scale, table->scales[31])) << p;
    }
  }
}

// The curve point through the curve object's matrix, the table's rotation and scale there, the
// scale times the vertebra's factor; the curve is evaluated once, at the percentage.
TEST(PlaceVertebra, ComposesPointRotationAndScale) {
  const auto table = MakeTable();
  CTransformation curveTransform;
  curveTransform.SetScaling(CVector3(1, 2, 1));
  curveTransform.SetRotationFromQuaternion(CQuaternion(0, 0, 1, 0));  // half turn about Z
  curveTransform.SetTranslation(CVector3(1, 2, 3));
  const CMatrix4 curveMatrix = curveTransform.GetMatrix4();
  VertebraSettings settings;
  settings.Percentage = 50.0f;
  settings.VertebraScale = 2.0;
  for (Release release : kReleases) {
    std::vector<double> curveCalls;
    auto curve = [&](double p) {
      curveCalls.push_back(p);
      return CVector3(p, 0.5 * p, -p);
    };
    RecordingProfile profile;
    const CTransformation placed =
        PlaceVertebra(settings, curve, profile, curveMatrix, *table, release);
    EXPECT_EQ(curveCalls, std::vector<double>{50.0});
    // (50, 25, -50) scaled by (1, 2, 1), turned half about Z, moved by (1, 2, 3).
    EXPECT_EQ(placed.GetTranslation(), CVector3(-49, -48, -47));
    const SplineSample sample = SampleSplineTable(*table, 50.0f, release);
    EXPECT_TRUE(SameBits(placed.GetRotationQuaternion(), sample.rotation));
    EXPECT_EQ(placed.GetScaling(),
              CVector3(sample.scale.GetX() * 2, sample.scale.GetY() * 2, sample.scale.GetZ() * 2));
  }
}

TEST(PlaceVertebra, FirstVertebraSitsOnTheFirstSample) {
  const auto table = MakeTable();
  const VertebraSettings settings = WithProfile(IdMode(0, 0.1), 4);
  for (Release release : kReleases) {
    std::vector<double> curveCalls;
    auto curve = [&](double p) {
      curveCalls.push_back(p);
      return CVector3(7, 8, 9);
    };
    RecordingProfile profile;
    const CTransformation placed =
        PlaceVertebra(settings, curve, profile, CMatrix4(), *table, release);
    EXPECT_EQ(curveCalls, std::vector<double>{0.0});
    EXPECT_TRUE(profile.calls.empty());
    EXPECT_EQ(placed.GetTranslation(), CVector3(7, 8, 9));
    EXPECT_TRUE(SameBits(placed.GetRotationQuaternion(), table->rotations[0]));
    const double e = static_cast<double>(0.1f);
    EXPECT_EQ(placed.GetScaling(), CVector3(1 * e, 2 * e, 3 * e));
  }
}

// A matrix whose w is 3: 1.7 multiplies by 1/3, 1.5 divides by 3, which differ in the last bit.
TEST(PlaceVertebra, DividesThePointByWAsEachReleaseDoes) {
  const auto table = MakeTable();
  CMatrix4 projective;
  projective.SetValue(3, 3, 3.0);
  auto curve = [](double) { return CVector3(5, 5, 5); };
  RecordingProfile profile;
  const double w = 3.0;
  ASSERT_NE(5.0 * (1.0 / w), 5.0 / w);
  EXPECT_EQ(PlaceVertebra({}, curve, profile, projective, *table, Release::V1_7).GetTranslation(),
            CVector3(5.0 * (1.0 / w), 5.0 * (1.0 / w), 5.0 * (1.0 / w)));
  EXPECT_EQ(PlaceVertebra({}, curve, profile, projective, *table, Release::V1_5).GetTranslation(),
            CVector3(5.0 / w, 5.0 / w, 5.0 / w));
}

}  // namespace
