// Parameter lookup by name: whatever order the reads come in, each finds its own parameter, also
// among names that share their length and first sixteen bytes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/host.h"

namespace {

class ParameterLookupTest : public ::testing::Test {
 protected:
  ParameterLookupTest() {
    properties_ = host_.GetScene().AddObject("rig")->AddPropertySet("Settings");
    for (const std::string& name : kNames) {
      added_[name] = &properties_->AddParameter(name, XSI::CValue(1.0));
    }
  }

  // Short names, one of exactly sixteen bytes, one that is a prefix of another, and long names
  // equal in length and in their first sixteen bytes.
  const std::vector<std::string> kNames = {"Scale",
                                           "ScaleY",
                                           "SixteenBytesLong",
                                           "SixteenBytesLongX",
                                           "VertebraScaleA1",
                                           "VertebraScaleAlongCurveA",
                                           "VertebraScaleAlongCurveB",
                                           "VertebraScaleAlongCurveC"};

  host::Host host_;
  host::PropertySet* properties_ = nullptr;
  std::map<std::string, host::Parameter*> added_;
};

TEST_F(ParameterLookupTest, EveryOrderOfReadsFindsEachParameter) {
  // Each row is one sequence of reads; a name that was not added must give null.
  const std::vector<std::vector<std::string>> orders = {
      {"Scale", "ScaleY", "SixteenBytesLong", "SixteenBytesLongX", "VertebraScaleA1",
       "VertebraScaleAlongCurveA", "VertebraScaleAlongCurveB", "VertebraScaleAlongCurveC"},
      {"VertebraScaleAlongCurveC", "VertebraScaleAlongCurveB", "VertebraScaleAlongCurveA",
       "SixteenBytesLongX", "SixteenBytesLong", "ScaleY", "Scale"},
      // Two callers reading the same list in turn, each from its own start.
      {"Scale", "VertebraScaleAlongCurveA", "ScaleY", "VertebraScaleAlongCurveB", "Scale",
       "VertebraScaleAlongCurveA", "ScaleY", "VertebraScaleAlongCurveB"},
      {"VertebraScaleAlongCurveB", "VertebraScaleAlongCurveB", "Sca", "VertebraScaleAlongCurveD",
       "SixteenBytesLonG", "", "VertebraScaleAlongCurveC"},
  };
  for (std::size_t row = 0; row < orders.size(); ++row) {
    for (const std::string& name : orders[row]) {
      const auto added = added_.find(name);
      const host::Parameter* expected = added == added_.end() ? nullptr : added->second;
      EXPECT_EQ(properties_->FindParameter(name), expected) << "row " << row << ", read " << name;
    }
  }
}

TEST_F(ParameterLookupTest, AParameterReplacedInPlaceIsTheOneFound) {
  properties_->FindParameter("VertebraScaleAlongCurveC");  // leaves a hint past the replaced one
  host::Parameter& replaced = properties_->AddParameter("VertebraScaleAlongCurveB", XSI::CValue(7));
  EXPECT_EQ(properties_->Parameters().All().size(), kNames.size());
  EXPECT_EQ(properties_->Parameters().All()[6].get(), &replaced);
  EXPECT_EQ(properties_->FindParameter("VertebraScaleAlongCurveB"), &replaced);
  EXPECT_EQ(properties_->FindParameter("VertebraScaleAlongCurveA"),
            added_.at("VertebraScaleAlongCurveA"));
}

}  // namespace
