// The Zelvar library gives the committed golden results, in the 64-bit and the 32-bit build
// alike.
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
