#include "runner/scene/nearest_name.h"

#include <gtest/gtest.h>

namespace runner {
namespace {

TEST(NearestName, SuggestsOnlyANameNearEnoughToBeAMisspelling) {
  const std::vector<std::string> settings = {"ManualTwist", "AutomaticTwist", "Y_Weight",
                                             "XZ_Weight",   "VertebraScale",  "VertebraCount"};
  struct Case {
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"ManualTwst", "ManualTwist"},      // a letter left out
      {"manualtwist", "ManualTwist"},     // case
      {"XZ_Wieght", "XZ_Weight"},         // two letters swapped
      {"VertebraCont", "VertebraCount"},  // nearer Count than Scale
      {"Colour", ""},                     // nothing like it
      {"Y", ""},                          // one letter in common is not a misspelling
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestName(c.name, settings), c.expected) << c.name;
  }
  // A swap of neighbours is one edit, so a short word swapped is still near its own.
  EXPECT_EQ(NearestName("lsat", {"first", "last"}), "last");
  EXPECT_EQ(EditDistance("ca", "abc"), 3u);  // each character edited once: not 2
  EXPECT_EQ(EditDistance("kitten", "sitting"), 3u);
  EXPECT_EQ(EditDistance("", "abc"), 3u);
}

}  // namespace
}  // namespace runner
