// Base64 as the viewer page and the .gltf embed their data: the standard's test vectors, and the
// same text however the bytes are cut into writes.
#include "runner/outputs/base64_stream.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(Base64, StandardVectors) {
  const struct {
    const char* bytes;
    const char* text;
  } rows[] = {{"", ""},
              {"f", "Zg=="},
              {"fo", "Zm8="},
              {"foo", "Zm9v"},
              {"foob", "Zm9vYg=="},
              {"fooba", "Zm9vYmE="},
              {"foobar", "Zm9vYmFy"}};
  for (const auto& row : rows) {
    EXPECT_EQ(runner::Base64(row.bytes), row.text) << '"' << row.bytes << '"';
  }
  EXPECT_EQ(runner::Base64(std::string("\xff\xfe\x00", 3)), "//4A");
}

TEST(Base64, SameTextHoweverTheBytesAreCut) {
  std::string bytes;
  for (int i = 0; i < 200000; ++i) {
    bytes += static_cast<char>((i * 7919) >> 3);
  }
  std::ostringstream text;
  runner::Base64Buffer buffer(text);
  std::ostream out(&buffer);
  std::size_t at = 0;
  for (std::size_t cut : {1, 2, 1, 5, 70001, 3, 1, 4}) {
    out.write(bytes.data() + at, static_cast<std::streamsize>(cut));
    at += cut;
    out.put(bytes[at++]);
  }
  out.write(bytes.data() + at, static_cast<std::streamsize>(bytes.size() - at));
  buffer.Finish();
  EXPECT_EQ(text.str(), runner::Base64(bytes));
}

}  // namespace
