#include "runner/scene/json_positions.h"

#include <iterator>
#include <limits>
#include <unordered_set>

#include <nlohmann/json.hpp>

namespace runner {
namespace {

using nlohmann::json;

// A character iterator that keeps, in `taken`, how many bytes the parser has read: the parser's
// input adapter reads through it one byte at a time.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(const char* at, const char* start, std::size_t* taken)
      : at_(at), start_(start), taken_(taken) {}
  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    ++at_;
    *taken_ = static_cast<std::size_t>(at_ - start_);
    return *this;
  }
  bool operator==(const CountingIterator& other) const { return at_ == other.at_; }
  bool operator!=(const CountingIterator& other) const { return at_ != other.at_; }

 private:
  const char* at_;
  const char* start_;
  std::size_t* taken_;
};

bool IsNumberCharacter(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// What one scan looks for; it stops at the first found.
struct ScanQuery {
  const JsonPath* path = nullptr;  // the value (or key, with atKey) at this path
  bool atKey = false;
  bool repeatedKeys = false;
  std::size_t maxDepth = std::numeric_limits<std::size_t>::max();
  bool malformed = false;
};

// A SAX handler that follows the path of the value being read. The parser calls it just after
// reading each token: a bracket or a string's closing quote is the last byte taken, a literal
// ends there, and a number ends one byte before (the parser has looked at the byte after it),
// or at the end of the text.
class Scan {
 public:
  Scan(std::string_view text, const ScanQuery& query) : text_(text), query_(query) {}

  std::optional<std::size_t> Run() {
    const CountingIterator begin(text_.data(), text_.data(), &taken_);
    const CountingIterator end(text_.data() + text_.size(), text_.data(), &taken_);
    json::sax_parse(begin, end, this);
    return found_;
  }
  const std::string& FoundKey() const { return foundKey_; }

  bool null() { return Primitive(taken_ - 4); }
  bool boolean(bool value) { return Primitive(taken_ - (value ? 4 : 5)); }
  bool number_integer(json::number_integer_t) { return Primitive(NumberStart()); }
  bool number_unsigned(json::number_unsigned_t) { return Primitive(NumberStart()); }
  bool number_float(json::number_float_t, const std::string&) { return Primitive(NumberStart()); }
  bool string(std::string&) { return Primitive(StringStart()); }
  bool binary(json::binary_t&) { return true; }
  bool start_object(std::size_t) { return Open(true); }
  bool start_array(std::size_t) { return Open(false); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool key(std::string& key) {
    Level& level = levels_.back();
    level.key = key;
    const std::size_t start = StringStart();
    if (query_.repeatedKeys && !level.keys.insert(key).second) {
      foundKey_ = key;
      return Found(start);
    }
    if (query_.path != nullptr && query_.atKey && AtPath()) {
      return Found(start);
    }
    return true;
  }

  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& error) {
    if (query_.malformed) {
      // A number beyond the double range is refused after it is read whole.
      const bool overflow = error.id == 406;
      found_ = overflow ? NumberStart() : (position > 0 ? position - 1 : 0);
    }
    return false;
  }

 private:
  struct Level {
    bool isObject = true;
    std::string key;                       // in an object, the key of the value being read
    std::size_t index = 0;                 // in an array, the index of the value being read
    std::unordered_set<std::string> keys;  // the keys so far, when repeated keys are looked for
  };

  bool Found(std::size_t offset) {
    found_ = offset;
    return false;  // stops the parse
  }

  // Whether the value being read is the one at the query's path.
  bool AtPath() const {
    const JsonPath& path = *query_.path;
    if (path.size() != levels_.size()) {
      return false;
    }
    for (std::size_t i = 0; i < path.size(); ++i) {
      const Level& level = levels_[i];
      if (path[i].isKey != level.isObject ||
          (level.isObject ? path[i].key != level.key : path[i].index != level.index)) {
        return false;
      }
    }
    return true;
  }

  bool Start(std::size_t offset) {
    if (query_.path != nullptr && !query_.atKey && AtPath()) {
      return Found(offset);
    }
    return true;
  }

  // The value in an array is done: the next one has the next index.
  void Done() {
    if (!levels_.empty() && !levels_.back().isObject) {
      ++levels_.back().index;
    }
  }

  bool Primitive(std::size_t offset) {
    if (!Start(offset)) {
      return false;
    }
    Done();
    return true;
  }

  bool Open(bool isObject) {
    const std::size_t offset = taken_ - 1;
    if (levels_.size() >= query_.maxDepth) {
      return Found(offset);
    }
    if (!Start(offset)) {
      return false;
    }
    levels_.push_back(Level{isObject, {}, 0, {}});
    return true;
  }

  bool Close() {
    levels_.pop_back();
    Done();
    return true;
  }

  std::size_t NumberStart() const {
    std::size_t at = taken_;
    if (at > 0 && !IsNumberCharacter(text_[at - 1])) {
      --at;  // the byte after the number
    }
    while (at > 0 && IsNumberCharacter(text_[at - 1])) {
      --at;
    }
    return at;
  }

  // The opening quote of the string whose closing quote is the last byte taken: the nearest
  // quote before it that no backslash escapes (an even run of backslashes before it).
  std::size_t StringStart() const {
    std::size_t at = taken_ - 1;
    while (at > 0) {
      --at;
      if (text_[at] != '"') {
        continue;
      }
      std::size_t backslashes = 0;
      while (backslashes < at && text_[at - 1 - backslashes] == '\\') {
        ++backslashes;
      }
      if (backslashes % 2 == 0) {
        return at;
      }
    }
    return at;
  }

  std::string_view text_;
  const ScanQuery& query_;
  std::size_t taken_ = 0;
  std::vector<Level> levels_;
  std::optional<std::size_t> found_;
  std::string foundKey_;
};

}  // namespace

TextPosition PositionOfOffset(std::string_view text, std::size_t offset) {
  const std::string_view bom = "\xEF\xBB\xBF";
  const std::size_t first = text.substr(0, bom.size()) == bom ? bom.size() : 0;
  offset = std::min(offset, text.size());
  TextPosition position;
  for (std::size_t i = first; i < offset; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      ++position.line;
      position.column = 1;
    } else if ((byte & 0xC0) != 0x80) {  // not a continuation byte of UTF-8
      ++position.column;
    }
  }
  return position;
}

std::optional<std::size_t> FindValueOffset(std::string_view text, const JsonPath& path,
                                           bool atKey) {
  ScanQuery query;
  query.path = &path;
  query.atKey = atKey && !path.empty() && path.back().isKey;
  return Scan(text, query).Run();
}

std::optional<KeyAt> FindRepeatedKey(std::string_view text) {
  ScanQuery query;
  query.repeatedKeys = true;
  Scan scan(text, query);
  const std::optional<std::size_t> offset = scan.Run();
  if (!offset) {
    return std::nullopt;
  }
  return KeyAt{scan.FoundKey(), *offset};
}

std::optional<std::size_t> FindTooDeep(std::string_view text, std::size_t maxDepth) {
  ScanQuery query;
  query.maxDepth = maxDepth;
  return Scan(text, query).Run();
}

std::optional<std::size_t> FindMalformed(std::string_view text) {
  ScanQuery query;
  query.malformed = true;
  return Scan(text, query).Run();
}

}  // namespace runner
