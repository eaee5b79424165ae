// The --help layout: descriptions wrapped at spaces within the width, their own line breaks kept.
#include "runner/help_format.h"

#include <gtest/gtest.h>

#include <string>

namespace runner {
namespace {

TEST(HelpFormat, WrapTextBreaksAtSpacesWithinTheWidth) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t width;
    std::string wrapped;
  };
  const Case cases[] = {
      {"fits", "one two three", 20, "one two three"},
      {"exactly the width", "one two", 7, "one two"},
      {"one past the width", "one two", 6, "one\ntwo"},
      {"several lines", "aa bb cc dd ee", 5, "aa bb\ncc dd\nee"},
      // A word longer than the width stays whole, on a line of its own.
      {"a word too long", "a examples/tail_by_index.json b", 10,
       "a\nexamples/tail_by_index.json\nb"},
      {"runs of spaces", "one   two", 20, "one two"},
      {"its own line breaks", "first line\nsecond", 20, "first line\nsecond"},
      {"empty", "", 10, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WrapText(c.text, c.width), c.wrapped) << c.name;
  }
}

// Through CLI11: no line of an app's help passes the width, however long its descriptions.
TEST(HelpFormat, AnAppsHelpKeepsWithinTheWidth) {
  CLI::App app{std::string(150, 'd') + " " + std::string(20, 'e') + " end", "program"};
  app.formatter(std::make_shared<WrappedHelpFormatter>());
  std::string value;
  app.add_option("--long-option", value,
                 "A description of many words that together run well past the eighty columns of "
                 "a terminal, so that it must be wrapped onto the following lines");
  const std::string help = app.help();
  std::size_t start = 0;
  while (start < help.size()) {
    const std::size_t end = help.find('\n', start);
    const std::string line = help.substr(start, end - start);
    // The one word of 150 characters cannot be broken.
    if (line.find(std::string(150, 'd')) == std::string::npos) {
      EXPECT_LE(line.size(), kHelpWidth) << line;
    }
    start = end == std::string::npos ? help.size() : end + 1;
  }
  EXPECT_NE(help.find("onto the following lines"), std::string::npos) << help;
}

// An option's wrapped description goes on under its own column, not under the option's name.
TEST(HelpFormat, AWrappedOptionDescriptionGoesOnUnderItself) {
  CLI::App app{"A program.", "program"};
  auto formatter = std::make_shared<WrappedHelpFormatter>();
  app.formatter(formatter);
  std::string value;
  app.add_option("--frames", value,
                 "Compare only the frames A to B of each report, passing the others by, and "
                 "nothing else");
  const std::string help = app.help();
  const std::string column(formatter->get_column_width(), ' ');
  EXPECT_NE(help.find("report,\n" + column + "passing the others"), std::string::npos) << help;
}

}  // namespace
}  // namespace runner
