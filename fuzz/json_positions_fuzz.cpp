// libFuzzer target for the scene reader's position mapping: on any bytes, every offset it gives
// lies within the text and points at what it names (a value's first character, a key's opening
// quote), and it finds the text malformed exactly when the JSON parser does.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "runner/scene/json_positions.h"

namespace {

bool StartsValue(char c) {
  return c == '{' || c == '[' || c == '"' || c == '-' || (c >= '0' && c <= '9') || c == 't' ||
         c == 'f' || c == 'n';
}

void Check(bool holds) {
  if (!holds) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const runner::TextPosition end = runner::PositionOfOffset(text, size);
  Check(end.line >= 1 && end.column >= 1 && end.line <= size + 1 && end.column <= size + 1);

  const std::optional<std::size_t> malformed = runner::FindMalformed(text);
  Check(malformed.has_value() == !nlohmann::json::accept(text));
  Check(!malformed || *malformed <= size);
  if (const std::optional<std::size_t> deep = runner::FindTooDeep(text, 4)) {
    Check(*deep < size && (text[*deep] == '[' || text[*deep] == '{'));
  }
  if (const std::optional<runner::KeyAt> repeated = runner::FindRepeatedKey(text)) {
    Check(repeated->offset < size && text[repeated->offset] == '"');
  }
  if (malformed) {
    return 0;
  }
  // Down the first value of every object and array: each is found where it starts.
  nlohmann::json document = nlohmann::json::parse(text);
  const nlohmann::json* value = &document;
  runner::JsonPath path;
  for (int depth = 0; depth < 32; ++depth) {
    const std::optional<std::size_t> at = runner::FindValueOffset(text, path, false);
    Check(at.has_value() && *at < size && StartsValue(text[*at]));
    if (!path.empty() && path.back().isKey) {
      const std::optional<std::size_t> key = runner::FindValueOffset(text, path, true);
      Check(key.has_value() && *key < *at && text[*key] == '"');
    }
    if (value->is_object() && !value->empty()) {
      path.push_back({true, value->begin().key(), 0});
      value = &value->begin().value();
    } else if (value->is_array() && !value->empty()) {
      path.push_back({false, {}, value->size() - 1});
      value = &value->back();
    } else {
      break;
    }
  }
  return 0;
}
