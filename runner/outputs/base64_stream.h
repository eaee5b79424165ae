#pragma once
// A stream that writes what it is given as base64 (RFC 4648, with padding) into another stream,
// for embedding binary data in text documents without holding it in memory.
#include <array>
#include <ostream>
#include <streambuf>
#include <string>

namespace runner {

class Base64Buffer : public std::streambuf {
 public:
  explicit Base64Buffer(std::ostream& out) : out_(out) {}
  // Writes the last, padded group. Nothing may be written after it.
  void Finish();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* data, std::streamsize count) override;

 private:
  void Put(unsigned char byte);
  void Flush();

  std::ostream& out_;
  std::array<unsigned char, 3> group_{};
  int grouped_ = 0;
  std::string text_;  // encoded text waiting to be written, in chunks
};

// `bytes` as base64 text.
std::string Base64(const std::string& bytes);

}  // namespace runner
