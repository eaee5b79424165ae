#pragma once
// Where things are in a JSON text: the offsets of values, keys and faults, found by parsing the
// text again and counting the bytes the parser has taken, so that a message can point the rigger
// at the line and column they wrote.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runner {

// One step from a JSON value to one inside it: a key of an object, or an index of an array.
struct JsonStep {
  bool isKey = true;
  std::string key;
  std::size_t index = 0;
};
using JsonPath = std::vector<JsonStep>;  // from the top of the document

// A line and a column, both counted from 1. The column counts characters (UTF-8 code points, a
// tab as one), as an editor shows them; a byte order mark at the start is not counted.
struct TextPosition {
  std::size_t line = 1;
  std::size_t column = 1;
};

// The position of the byte at `offset` (at most text.size(), the end of the text).
TextPosition PositionOfOffset(std::string_view text, std::size_t offset);

// The offset of the first character of the value at `path`, or with `atKey` of the key that
// leads to it (the path's last step then a key). Empty when the text does not hold it.
std::optional<std::size_t> FindValueOffset(std::string_view text, const JsonPath& path, bool atKey);

// A key found in the text, and the offset of its opening quote.
struct KeyAt {
  std::string key;
  std::size_t offset = 0;
};

// The first key that repeats an earlier key of the same object, if any.
std::optional<KeyAt> FindRepeatedKey(std::string_view text);

// The offset of the first array or object opened more than `maxDepth` levels deep, if any.
std::optional<std::size_t> FindTooDeep(std::string_view text, std::size_t maxDepth);

// The offset where the text stops being well-formed JSON (for a number too large for a double,
// its first character), if it does.
std::optional<std::size_t> FindMalformed(std::string_view text);

}  // namespace runner
