#include "runner/serve/http_server.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;

// The deadlines a test sets through the environment: two numbers of seconds, or nothing at all.
TEST(ServeDeadlines, AreReadAsTwoNumbersOfSecondsOrRefused) {
  const runner::HttpLimits defaults;
  const std::optional<runner::HttpLimits> unset = runner::WithDeadlinesFrom(nullptr, defaults);
  ASSERT_TRUE(unset.has_value());
  EXPECT_EQ(unset->headDeadline, defaults.headDeadline);
  EXPECT_EQ(unset->answerDeadline, defaults.answerDeadline);

  const std::optional<runner::HttpLimits> set = runner::WithDeadlinesFrom("0.3,60", defaults);
  ASSERT_TRUE(set.has_value());
  EXPECT_EQ(set->headDeadline, milliseconds(300));
  EXPECT_EQ(set->answerDeadline, milliseconds(60'000));
  EXPECT_EQ(set->maxConnections, defaults.maxConnections);

  for (const char* text : {"", "1", "1,", ",1", "1,2,3", "0,1", "-1,1", "1,nan", "1,inf", "1,3601",
                           "1x,2", "1;2", " 1,2x"}) {
    EXPECT_FALSE(runner::WithDeadlinesFrom(text, defaults).has_value()) << '"' << text << '"';
  }
}

}  // namespace
