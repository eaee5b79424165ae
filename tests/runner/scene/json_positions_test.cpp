#include "runner/scene/json_positions.h"

#include <gtest/gtest.h>

#include <string>

namespace runner {
namespace {

JsonStep Key(const std::string& key) {
  return {true, key, 0};
}
JsonStep Index(std::size_t index) {
  return {false, {}, index};
}

std::string Where(std::string_view text, std::optional<std::size_t> offset) {
  if (!offset) {
    return "none";
  }
  const TextPosition position = PositionOfOffset(text, *offset);
  return std::to_string(position.line) + ":" + std::to_string(position.column);
}

// Each row finds one value or key; the text's layout decides the line and column.
TEST(JsonPositions, FindsTheFirstCharacterOfAValueOrKey) {
  struct Case {
    const char* name;
    std::string text;
    JsonPath path;
    bool atKey;
    const char* expected;
  };
  const std::string nested = "{\n  \"a\": [1, {\"b\": \"x\"}],\n  \"c\": -2.5e3\n}";
  const Case cases[] = {
      {"the document", "  {}", {}, false, "1:3"},
      {"a key", nested, {Key("c")}, true, "3:3"},
      {"a number at the end of a line", nested, {Key("c")}, false, "3:8"},
      {"a number before a bracket", nested, {Key("a"), Index(0)}, false, "2:9"},
      {"an object in an array", nested, {Key("a"), Index(1)}, false, "2:12"},
      {"a string in it", nested, {Key("a"), Index(1), Key("b")}, false, "2:18"},
      {"a key in it", nested, {Key("a"), Index(1), Key("b")}, true, "2:13"},
      // Escaped quotes and backslashes inside a string are no string's ends.
      {"after escapes", R"({"s": "a\"b\\", "t": "\\\""})", {Key("t")}, false, "1:22"},
      {"a number that ends the text", "7", {}, false, "1:1"},
      {"literals", "[true, false, null]", {Index(2)}, false, "1:15"},
      // Columns count characters: "é" is two bytes of UTF-8, one column.
      {"after a two-byte character", "{\"d\": \"\xC3\xA9\", \"e\": 1}", {Key("e")}, false, "1:17"},
      // A byte order mark before the document takes no column.
      {"after a byte order mark", "\xEF\xBB\xBF{\"f\": 2}", {Key("f")}, false, "1:7"},
      {"a key the text lacks", nested, {Key("z")}, false, "none"},
      {"an index beyond the array", nested, {Key("a"), Index(2)}, false, "none"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Where(c.text, FindValueOffset(c.text, c.path, c.atKey)), c.expected) << c.name;
  }
}

TEST(JsonPositions, FindsTheRepeatedKeyNotTheFirst) {
  const std::string text = "{\"a\": {\"k\": 1},\n \"b\": {\"k\": 2, \"k\": 3}}";
  const std::optional<KeyAt> repeated = FindRepeatedKey(text);
  ASSERT_TRUE(repeated);
  EXPECT_EQ(repeated->key, "k");
  EXPECT_EQ(Where(text, repeated->offset), "2:16");
  EXPECT_FALSE(FindRepeatedKey(R"({"a": {"k": 1}, "b": {"k": 2}})"));
}

TEST(JsonPositions, FindsTheLevelTooDeepAndWhereTheTextBreaks) {
  EXPECT_EQ(Where("[[[[1]]]]", FindTooDeep("[[[[1]]]]", 3)), "1:4");
  EXPECT_FALSE(FindTooDeep("[[[1]]]", 3));
  EXPECT_EQ(Where("{\"a\": [1,\n 2,]}", FindMalformed("{\"a\": [1,\n 2,]}")), "2:4");
  // A number too large for a double is refused at its first character.
  EXPECT_EQ(Where("[1, 1e999]", FindMalformed("[1, 1e999]")), "1:5");
  EXPECT_FALSE(FindMalformed("[1, 2]"));
}

}  // namespace
}  // namespace runner
