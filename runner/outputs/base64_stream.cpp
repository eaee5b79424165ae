#include "runner/outputs/base64_stream.h"

#include <sstream>

namespace runner {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kChunk = 1 << 16;

}  // namespace

void Base64Buffer::Put(unsigned char byte) {
  group_[static_cast<std::size_t>(grouped_++)] = byte;
  if (grouped_ < 3) {
    return;
  }
  const unsigned bits = (unsigned{group_[0]} << 16) | (unsigned{group_[1]} << 8) | group_[2];
  for (int shift = 18; shift >= 0; shift -= 6) {
    text_ += kAlphabet[(bits >> shift) & 63u];
  }
  grouped_ = 0;
  if (text_.size() >= kChunk) {
    Flush();
  }
}

void Base64Buffer::Flush() {
  out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
  text_.clear();
}

Base64Buffer::int_type Base64Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) {
    return traits_type::not_eof(c);
  }
  Put(static_cast<unsigned char>(traits_type::to_char_type(c)));
  return c;
}

std::streamsize Base64Buffer::xsputn(const char* data, std::streamsize count) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  std::size_t i = 0;
  const std::size_t n = static_cast<std::size_t>(count);
  while (i < n && grouped_ != 0) {
    Put(bytes[i++]);
  }
  // Whole groups of three bytes straight into the text.
  const std::size_t groups = (n - i) / 3;
  const std::size_t start = text_.size();
  text_.resize(start + 4 * groups);
  char* out = &text_[start];
  for (std::size_t g = 0; g < groups; ++g, i += 3, out += 4) {
    const unsigned bits = (unsigned{bytes[i]} << 16) | (unsigned{bytes[i + 1]} << 8) | bytes[i + 2];
    out[0] = kAlphabet[bits >> 18];
    out[1] = kAlphabet[(bits >> 12) & 63u];
    out[2] = kAlphabet[(bits >> 6) & 63u];
    out[3] = kAlphabet[bits & 63u];
  }
  while (i < n) {
    Put(bytes[i++]);
  }
  if (text_.size() >= kChunk) {
    Flush();
  }
  return count;
}

void Base64Buffer::Finish() {
  if (grouped_ > 0) {
    const int used = grouped_;
    for (int i = grouped_; i < 3; ++i) {
      group_[static_cast<std::size_t>(i)] = 0;
    }
    const unsigned bits = (unsigned{group_[0]} << 16) | (unsigned{group_[1]} << 8) | group_[2];
    for (int k = 0; k < 4; ++k) {
      text_ += k <= used ? kAlphabet[(bits >> (18 - 6 * k)) & 63u] : '=';
    }
    grouped_ = 0;
  }
  Flush();
}

std::string Base64(const std::string& bytes) {
  std::ostringstream text;
  Base64Buffer buffer(text);
  std::ostream encoder(&buffer);
  encoder << bytes;
  buffer.Finish();
  return text.str();
}

}  // namespace runner
