// The Zelvar library gives the committed golden results, in the 64-bit and the 32-bit build
// alike. Equal bits rest on glibc giving the same sin, cos, acos and atan2 in both builds for this
// rig's arguments: its 32-bit acos, asin and atan2 run on the x87 and its 64-bit sin, cos and atan2
// take FMA variants where the processor has FMA, and either differs from the other by one ulp for
// roughly one argument in a thousand, so another rig, or another processor, may differ.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/plugin/golden_rig.h"

namespace {

TEST(GoldenRig, ZelvarReproducesTheCommittedResults) {
#ifndef ZELVAR_LIBRARY
  GTEST_SKIP() << "this build has no Zelvar library";
#else
  const std::vector<std::string> golden = rig::ReadGoldenFile(ZELVAR_GOLDEN_FILE);
  ASSERT_FALSE(golden.empty()) << "cannot read " << ZELVAR_GOLDEN_FILE;
  const std::vector<std::string> results = rig::GoldenRigResults(ZELVAR_LIBRARY);
  // When a change of results is intended, regenerate the file with the 64-bit build:
  //   cmake --build <build dir> --target regenerate_plugin_golden
  // The 32-bit build must then still pass unchanged.
  ASSERT_EQ(results.size(), golden.size());
  for (std::size_t i = 0; i < golden.size(); ++i) {
    EXPECT_EQ(results[i], golden[i]) << "line " << i + 1 << " of " << ZELVAR_GOLDEN_FILE;
  }
#endif
}

}  // namespace
