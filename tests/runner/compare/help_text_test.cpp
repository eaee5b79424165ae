#include "runner/compare/help_text.h"

#include <gtest/gtest.h>

namespace runner {
namespace {

// Each row: a line of help and how it is wrapped to 40 columns.
TEST(HelpText, WrapsLongLinesUnderTheirDescription) {
  struct Case {
    const char* name;
    const char* text;
    const char* wrapped;
  };
  const Case cases[] = {
      {"short lines as they are", "Usage: x [OPTIONS]\n\n  -h,--help  Help\n",
       "Usage: x [OPTIONS]\n\n  -h,--help  Help\n"},
      {"an option's description goes on under itself",
       "  --frames A:B  Compare only the frames A to B of each",
       "  --frames A:B  Compare only the frames\n                A to B of each"},
      {"a paragraph under its own indent", "  Check a chunk of frames against the whole run",
       "  Check a chunk of frames against the\n  whole run"},
      {"a word longer than the room whole", "  x  a averyveryveryverylongwordthatdoesnotfit",
       "  x  a averyveryveryverylongwordthatdoesnotfit"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WrapHelp(c.text, 40), c.wrapped) << c.name;
  }
}

}  // namespace
}  // namespace runner
