#include "runner/outputs/table_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>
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

// The columns around the widths where a number fills its column or overflows it, values that are
// not finite, a name longer than the default column, and a vertebra that was not written.
TEST(TableWriter, PadsEachColumnOrFollowsAFullOneWithASpace) {
  FrameReport frame;
  frame.frame = 7;
  VertebraPose& wide = frame.vertebrae.emplace_back();
  wide.name = "a_rather_long_vertebra_name";
  wide.written = true;
  wide.chain = "rig.SplineBlob";
  wide.percentage = 12.5;
  wide.position = {-9999.9999996, 9998.5, 1e20};
  wide.rotationDegrees = {std::nan(""), -std::numeric_limits<double>::infinity(), -1234.5678904};
  wide.scaling = {-4e-7, 1e4, 0.0};
  VertebraPose& unwritten = frame.vertebrae.emplace_back();
  unwritten.name = "v";
  unwritten.percentage = std::nan("");

  std::ostringstream out;
  TableWriter writer(out);
  writer.Frame(frame);
  std::vector<std::string> lines;
  std::istringstream text(out.str());
  for (std::string line; std::getline(text, line);) {
    lines.push_back(line);
  }
  const std::string pad(29 - 27, ' ');
  ASSERT_EQ(lines.size(), 5u) << out.str();
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "frame 7");
  EXPECT_EQ(lines[2], "vertebra" + std::string(29 - 8, ' ') +
                          "     place %  position x           y           z  rotation x      "
                          "     y     z (deg)   scaling x           y           z");
  EXPECT_EQ(lines[3], "a_rather_long_vertebra_name" + pad +
                          "   12.500000-10000.000000  9998.500000100000000000000000000.000000 "
                          "         nan        -inf-1234.567890     0.00000010000.000000 "
                          "    0.000000");
  const std::string zero = "    0.000000";
  const std::string one = "    1.000000";
  EXPECT_EQ(lines[4], "v" + std::string(28, ' ') + "           -" + zero + zero + zero + zero +
                          zero + zero + one + one + one + "  (not written)");
}

// Every number column holds TableNumber right-aligned, or followed by a space when it fills the
// column, for seeded random values of the sizes a rig has and a little past them.
TEST(TableWriter, NumberColumnsHoldTheTableNumbers) {
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> exponent(-8.0, 5.0);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  auto value = [&] { return mantissa(random) * std::pow(10.0, exponent(random)); };
  FrameReport frame;
  std::string expected;
  auto column = [&](double number) {
    const std::string text = TableNumber(number);
    expected += text.size() < 12 ? std::string(12 - text.size(), ' ') + text : text + " ";
  };
  for (int i = 0; i < 500; ++i) {
    VertebraPose& pose = frame.vertebrae.emplace_back();
    pose.name = "v" + std::to_string(i);
    pose.written = true;
    pose.chain = pose.name;  // a chain of its own: its angles are not filtered
    pose.percentage = value();
    pose.position = {value(), value(), value()};
    pose.rotationDegrees = {value(), value(), value()};
    pose.scaling = {value(), value(), value()};
    expected += pose.name + std::string(10 - pose.name.size(), ' ');
    column(pose.percentage);
    for (const Vector3* vector : {&pose.position, &pose.rotationDegrees, &pose.scaling}) {
      for (double component : *vector) {
        column(component);
      }
    }
    expected += "\n";
  }
  std::ostringstream out;
  TableWriter writer(out);
  writer.Frame(frame);
  const std::string table = out.str();
  const std::size_t rows = table.find("\nv0 ") + 1;
  ASSERT_NE(rows, 0u);
  EXPECT_EQ(table.substr(rows), expected);
}

}  // namespace
}  // namespace runner
