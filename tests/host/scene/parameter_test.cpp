// Parameter lookup by name: whatever order the reads come in, each finds its own parameter, also
// among names that share their length and first sixteen bytes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/scene/name_key.h"
#include "sdk/scene/string.h"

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

// Keys made from a CString and from a plain text are the same key, and two names have equal keys
// exactly when they are equal, for names up to the exact length and just past it.
TEST(NameKeyTest, KeysOfEqualNamesAreEqualAndOfOthersDiffer) {
  std::vector<std::string> names = {"", "a", "b", "ab", "ba"};
  for (const std::size_t length : {7, 8, 9, 15, 16, 17, 23, 24, 25, 40}) {
    const std::string base(length, 'n');
    names.push_back(base);
    std::string last = base;
    last.back() = 'm';
    names.push_back(last);
    names.push_back(base + "x");
  }
  for (const std::string& a : names) {
    const host::NameKey fromText = host::KeyOf(std::string_view(a));
    EXPECT_EQ(host::KeyOf(XSI::CString(a)), fromText) << a;
    XSI::CString built("something else entirely, and long");
    built = XSI::CString(a);
    EXPECT_EQ(host::KeyOf(built), fromText) << a;
    for (const std::string& b : names) {
      const bool sameKey = host::KeyOf(std::string_view(b)) == fromText;
      if (a.size() <= host::NameKey::kExactBytes) {
        EXPECT_EQ(sameKey, a == b) << a << " / " << b;
      } else if (a == b) {
        EXPECT_TRUE(sameKey) << a;
      }
    }
  }
}

TEST_F(ParameterLookupTest, RenamedAndRemovedParametersAreFoundByTheirNewNamesOnly) {
  host::Parameter* scale = added_.at("Scale");
  EXPECT_TRUE(properties_->RenameParameter("Scale", "Stretch"));
  EXPECT_EQ(properties_->FindParameter("Scale"), nullptr);
  EXPECT_EQ(properties_->FindParameter("Stretch"), scale);
  EXPECT_EQ(scale->Name(), "Stretch");
  EXPECT_FALSE(properties_->RenameParameter("Stretch", "ScaleY"));  // taken
  EXPECT_FALSE(properties_->RenameParameter("NoSuchName", "Other"));
  EXPECT_TRUE(properties_->RenameParameter("VertebraScaleAlongCurveA", "VertebraScaleAlongCurveZ"));
  EXPECT_EQ(properties_->FindParameter("VertebraScaleAlongCurveA"), nullptr);
  EXPECT_EQ(properties_->FindParameter("VertebraScaleAlongCurveZ"),
            added_.at("VertebraScaleAlongCurveA"));

  EXPECT_TRUE(properties_->RemoveParameter("ScaleY"));
  EXPECT_FALSE(properties_->RemoveParameter("ScaleY"));
  EXPECT_EQ(properties_->FindParameter("ScaleY"), nullptr);
  EXPECT_EQ(properties_->Parameters().All().size(), kNames.size() - 1);
  host::Parameter& readded = properties_->AddParameter("ScaleY", XSI::CValue(2));
  EXPECT_EQ(properties_->FindParameter("ScaleY"), &readded);
  EXPECT_EQ(properties_->Parameters().All().back().get(), &readded);
}

// A read plan keeps where each read found its parameter and checks it against the list before
// using it: after any change of the list, every read still finds exactly what a search finds.
TEST_F(ParameterLookupTest, AReadPlanFindsWhatASearchFindsAfterEveryChange) {
  host::PropertySet* other = host_.GetScene().FindObject("rig")->AddPropertySet("Other");
  other->AddParameter("Scale", XSI::CValue(5));
  const std::vector<std::pair<const host::ParameterList*, std::string>> reads = {
      {&properties_->Parameters(), "ScaleY"},
      {&properties_->Parameters(), "VertebraScaleAlongCurveB"},
      {&other->Parameters(), "Scale"},
      {&properties_->Parameters(), "Scale"},
      {&properties_->Parameters(), "Missing"},
  };
  host::ReadPlan plan;
  auto readAll = [&](const char* when) {
    plan.Restart();
    for (const auto& [list, name] : reads) {
      const XSI::CString text(name);
      EXPECT_EQ(plan.Find(*list, text), list->Find(name)) << when << ": " << name;
    }
  };
  readAll("first");
  readAll("second");
  EXPECT_EQ(plan.Size(), reads.size());
  properties_->RemoveParameter("Scale");
  readAll("after a removal before the reads");
  properties_->AddParameter("Scale", XSI::CValue(3.0));
  readAll("after the re-add at the end");
  properties_->AddParameter("ScaleY", XSI::CValue(4.0));
  readAll("after a replacement in place");
  properties_->RenameParameter("VertebraScaleAlongCurveB", "Renamed");
  readAll("after a rename");
  properties_->RenameParameter("Renamed", "VertebraScaleAlongCurveB");
  readAll("after the rename back");
  properties_->AddParameter("Missing", XSI::CValue(true));
  readAll("after the missing one was added");
  // The same places read from other lists, in another order.
  plan.Restart();
  const XSI::CString scale("Scale");
  EXPECT_EQ(plan.Find(other->Parameters(), scale), other->FindParameter("Scale"));
  EXPECT_EQ(plan.Find(properties_->Parameters(), scale), properties_->FindParameter("Scale"));
}

// The context of an operator's Update is kept from one Update to the next, but a reference to it
// goes stale when its call ends, as if it had been destroyed.
TEST(CallbackContextTest, AKeptContextIsANewItemForEachCall) {
  host::CallbackContext context(nullptr, nullptr);
  const XSI::CRef duringFirstCall = context.Reference();
  EXPECT_EQ(duringFirstCall.GetItem(), &context);
  context.EndCall();
  EXPECT_FALSE(duringFirstCall.IsValid());
  const XSI::CRef duringSecondCall = context.Reference();
  EXPECT_EQ(duringSecondCall.GetItem(), &context);
  EXPECT_NE(duringSecondCall, duringFirstCall);
  context.EndCall();
  EXPECT_FALSE(duringSecondCall.IsValid());
}

}  // namespace
