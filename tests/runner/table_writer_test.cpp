#include "runner/table_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace runner {
namespace {

std::string Printed(double value) {
  std::vector<char> text(400);
  std::snprintf(text.data(), text.size(), "%.6f", value);
  return text.data();
}

TEST(TableNumber, PrintsSixDecimalsAsPrintfDoes) {
  struct Row {
    double value;
    const char* expected;
  };
  const Row rows[] = {
      {0.0, "0.000000"},
      {-0.0, "0.000000"},
      {-4e-7, "0.000000"},  // rounds to zero: no sign
      {-6e-7, "-0.000001"},
      {14.285714149475098, "14.285714"},
      {0.0000005, "0.000000"},  // the double below one half of the last place
      {2.5e-6, "0.000003"},
      {-123456.5, "-123456.500000"},
      {9999.9999996, "10000.000000"},
      {1.0 / 128, "0.007812"},  // exactly half way: to the even neighbour
      {-3.0 / 128, "-0.023438"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(TableNumber(row.value), row.expected) << row.value;
  }
  // Every digit of a huge value, where a short buffer would cut the number off.
  for (double huge : {1e300, -std::numeric_limits<double>::max(), 3.5e57}) {
    EXPECT_EQ(TableNumber(huge), Printed(huge));
    EXPECT_EQ(std::stod(TableNumber(huge)), huge);
  }
  // Seeded random values of every size, against printf itself.
  std::mt19937_64 random(8);
  std::uniform_real_distribution<double> exponent(-12.0, 20.0);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  for (int i = 0; i < 5000; ++i) {
    const double value = mantissa(random) * std::pow(10.0, exponent(random));
    const std::string printed = Printed(value);
    const bool zero = printed.find_first_not_of("-0.") == std::string::npos;
    EXPECT_EQ(TableNumber(value), zero && printed[0] == '-' ? printed.substr(1) : printed) << value;
  }
}

}  // namespace
}  // namespace runner
