/*
 * Pins the byte layout of SplineSampleTable, which is stored and loaded as raw memory: 32
 * rotations of 32 bytes each, then 32 scales of 24 bytes each from offset 1024. One test goes from
 * stored bytes to fields, one from a computed table to bytes and back, and one looks at the bytes
 * of a default table. A memcpy round trip alone would pass with fields in the wrong order, so
 * DoubleAt decodes values at fixed offsets without using the record type.
 */
#include "spine/spline_sample_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "sdk/math/matrix3.h"
#include "spine/spline_samples.h"

namespace {

using spine::SplineSampleTable;
using XSI::MATH::CQuaternion;
using XSI::MATH::CVector3;

// A file that cannot be opened gives an empty vector, which the caller's size check catches.
std::vector<unsigned char> ReadFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(file),
                                    std::istreambuf_iterator<char>());
}

// The little-endian binary64 at `offset`, decoded byte by byte, independent of the record type.
double DoubleAt(const std::vector<unsigned char>& bytes, std::size_t offset) {
  // Built from the highest byte, offset + 7, downwards: 00 00 00 00 00 00 F0 3F becomes
  // 0x3FF0000000000000, which is 1.0. The caller must keep offset + 8 within the size of bytes.
  std::uint64_t bits = 0;
  for (int b = 7; b >= 0; --b) {
    bits = (bits << 8) | bytes[offset + b];
  }
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The committed fixture was written by another tool, one little-endian double at a time:
// rotation k = (k + 0.125, k + 0.25, k + 0.375, k + 0.5), then scale k = -(k + 0.125, 0.25, 0.375).
TEST(SplineSampleTable, ReadsTheCommittedFixtureFieldByField) {
  const std::vector<unsigned char> bytes = ReadFile(SPINE_TEST_DATA_DIR "/patterned_table.bin");
  // Must stop the test on a mismatch, since the memcpy below writes bytes.size() bytes into the
  // table.
  ASSERT_EQ(bytes.size(), sizeof(SplineSampleTable));
  SplineSampleTable table;
  std::memcpy(&table, bytes.data(), bytes.size());
  for (int k = 0; k < spine::kSampleCount; ++k) {
    const CQuaternion& q = table.rotations[k];
    // These fractions are exact in binary, so the comparison needs no tolerance.
    EXPECT_EQ(q.GetX(), k + 0.125) << k;
    EXPECT_EQ(q.GetY(), k + 0.25) << k;
    EXPECT_EQ(q.GetZ(), k + 0.375) << k;
    EXPECT_EQ(q.GetW(), k + 0.5) << k;
    const CVector3& s = table.scales[k];
    EXPECT_EQ(s.GetX(), -(k + 0.125)) << k;
    EXPECT_EQ(s.GetY(), -(k + 0.25)) << k;
    EXPECT_EQ(s.GetZ(), -(k + 0.375)) << k;
  }
}

// A computed table stored as bytes and read back, bit for bit; each sample at its fixed offset.
TEST(SplineSampleTable, RoundTripsThroughItsBytes) {
  spine::SplineInputs inputs;
  inputs.curveLength = 12.0;
  inputs.InitLength = 10.0;
  inputs.Scale = true;
  inputs.curveScaling = CVector3(1.5, 1.0, 0.5);
  inputs.ManualTwist = 45.0;
  auto tangent = [](double p) { return CVector3(std::cos(p * 0.05), 1.0, std::sin(p * 0.05)); };
  auto profile = [](double p) { return 1.0 - p / 200.0; };
  const SplineSampleTable written =
      spine::ComputeSplineSamples(inputs, tangent, profile, profile, spine::Release::V1_7).table;

  std::vector<unsigned char> blob(sizeof written);
  std::memcpy(blob.data(), &written, blob.size());
  SplineSampleTable read;
  std::memcpy(&read, blob.data(), blob.size());
  EXPECT_EQ(std::memcmp(&read, &written, sizeof read), 0);

  // For the last sample, k = 31, W is at 32 * 31 + 24 = 1016 and the scale's Z at 1024 + 24 * 31 +
  // 16 = 1784.
  for (int k = 0; k < spine::kSampleCount; ++k) {
    const CQuaternion& q = written.rotations[k];
    EXPECT_EQ(DoubleAt(blob, 32 * k + 0), q.GetX()) << k;
    EXPECT_EQ(DoubleAt(blob, 32 * k + 8), q.GetY()) << k;
    EXPECT_EQ(DoubleAt(blob, 32 * k + 16), q.GetZ()) << k;
    EXPECT_EQ(DoubleAt(blob, 32 * k + 24), q.GetW()) << k;
    const CVector3& s = written.scales[k];
    EXPECT_EQ(DoubleAt(blob, 1024 + 24 * k + 0), s.GetX()) << k;
    EXPECT_EQ(DoubleAt(blob, 1024 + 24 * k + 8), s.GetY()) << k;
    EXPECT_EQ(DoubleAt(blob, 1024 + 24 * k + 16), s.GetZ()) << k;
  }
}

TEST(SplineSampleTable, StoresTheIdentityAsZeroZeroZeroOne) {
  SplineSampleTable table;
  std::vector<unsigned char> blob(sizeof table);
  std::memcpy(blob.data(), &table, blob.size());
  // 992 is 32 * 31, the start of the last rotation.
  EXPECT_EQ(DoubleAt(blob, 992), 0.0);
  EXPECT_EQ(DoubleAt(blob, 1000), 0.0);
  EXPECT_EQ(DoubleAt(blob, 1008), 0.0);
  EXPECT_EQ(DoubleAt(blob, 1016), 1.0);
}

}  // namespace
