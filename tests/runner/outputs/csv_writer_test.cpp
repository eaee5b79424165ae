#include "runner/outputs/csv_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

#include "runner/outputs/table_writer.h"

namespace runner {
namespace {

// Each number reads back (strtod, as Python's float and data tools read it) to the same double,
// bit for bit, in the shortest text that does.
TEST(CsvNumber, ReadsBackToTheSameDouble) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    const char* expected;
  } rows[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {-89.99999999999999, "-89.99999999999999"},
      {1.100000023841858, "1.100000023841858"},  // a float widened
      {1e21, "1e+21"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {-std::numeric_limits<double>::min(), "-2.2250738585072014e-308"},
      {kInfinity, "inf"},
      {-kInfinity, "-inf"},
  };
  for (const auto& row : rows) {
    const std::string text = CsvNumber(row.value);
    EXPECT_EQ(text, row.expected);
    const double back = std::strtod(text.c_str(), nullptr);
    EXPECT_EQ(std::memcmp(&back, &row.value, sizeof back), 0) << text;
  }
  EXPECT_EQ(CsvNumber(std::numeric_limits<double>::quiet_NaN()), "nan");
  EXPECT_EQ(CsvNumber(-std::numeric_limits<double>::quiet_NaN()), "nan");
}

// A field is quoted only where it must be, and its quotes doubled; a field that a spreadsheet
// would run as a formula gets a leading single quote, in quotes.
TEST(CsvField, QuotesWhereRfc4180Needs) {
  const struct {
    const char* text;
    const char* expected;
  } rows[] = {
      {"tail0", "tail0"},
      {"", ""},
      {"a b", "a b"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {"=HYPERLINK(\"http://x.invalid\",\"see\")",
       "\"'=HYPERLINK(\"\"http://x.invalid\"\",\"\"see\"\")\""},
      {"+SUM(1)", "\"'+SUM(1)\""},
      {"-2+3", "\"'-2+3\""},
      {"@A1", "\"'@A1\""},
      {"\tname", "\"'\tname\""},
      {"\rname", "\"'\rname\""},
      {"a=b", "a=b"},  // only the first character counts
      {"'quoted", "'quoted"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(CsvField(row.text), row.expected) << row.text;
  }
}

// The heading, then a row per frame and vertebra in the report's order, the rotation filtered as
// the table's (a vertebra a whole turn about X from its neighbour shows the neighbour's angles),
// a vertebra not written with "nan" for its place, a name that begins as a formula neutralised.
TEST(CsvWriter, WritesARowPerFrameAndVertebra) {
  RigReport report;
  for (int frame : {7, 8}) {
    FrameReport& kept = report.frames.emplace_back();
    kept.frame = frame;
    VertebraPose first;
    first.name = "v,0";
    first.percentage = 12.5;
    first.position = {1.0, -2.0, 0.1};
    first.rotation = {0.0, 0.0, std::sqrt(0.5), std::sqrt(0.5)};
    first.rotationDegrees = {0.0, 0.0, 90.0};
    first.scaling = {1.0, 2.0, 3.0};
    first.written = true;
    first.chain = "rig.SplineBlob";
    VertebraPose second = first;
    second.name = "-v1";  // a name a spreadsheet would take as a formula; its numbers stay
    second.rotationDegrees = {180.0, 180.0, -90.0};  // the same rotation as (0, 0, 90)
    VertebraPose unwritten;
    unwritten.name = "v2";
    unwritten.percentage = std::numeric_limits<double>::quiet_NaN();
    unwritten.chain = "rig.SplineBlob";
    kept.vertebrae = {first, second, unwritten};
  }
  std::ostringstream out;
  CsvWriter writer(out);
  Replay(report, writer);
  const std::string row0 = "-2,0.1,0,0,0.7071067811865476,0.7071067811865476,0,0,90,1,2,3\n";
  const std::string rest = "nan,0,0,0,0,0,0,1,0,0,0,1,1,1\n";
  auto frameRows = [&](const std::string& frame) {
    return frame + ",\"v,0\",12.5,1," + row0 + frame + ",\"'-v1\",12.5,1," + row0 + frame + ",v2," +
           rest;
  };
  EXPECT_EQ(out.str(),
            "frame,name,place,position_x,position_y,position_z,quaternion_x,quaternion_y,"
            "quaternion_z,quaternion_w,rotation_x,rotation_y,rotation_z,scaling_x,scaling_y,"
            "scaling_z\n" +
                frameRows("7") + frameRows("8"));
}

}  // namespace
}  // namespace runner
