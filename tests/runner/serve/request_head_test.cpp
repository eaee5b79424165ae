#include "runner/serve/request_head.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// The head ends at its first blank line, however it arrived.
TEST(RequestHead, EndsAtTheFirstBlankLine) {
  EXPECT_EQ(runner::HeadEnd("GET / HTTP/1.1\r\nHost: a\r\n"), std::string::npos);
  EXPECT_EQ(runner::HeadEnd("GET / HTTP/1.1\r\n\r\nbody\r\n\r\n"), 18u);
  EXPECT_EQ(runner::HeadEnd("GET / HTTP/1.1\n\n"), std::string::npos);
}

// What a well-formed head says.
TEST(RequestHead, ReadsWhatTheServerAnswersBy) {
  struct Case {
    const char* name;
    std::string head;
    const char* method;
    const char* path;
    std::vector<std::string> hosts;
    bool hasBody;
  };
  const Case cases[] = {
      {"a plain GET",
       "GET /rig/state HTTP/1.1\r\nHost: 127.0.0.1:80\r\n\r\n",
       "GET",
       "/rig/state",
       {"127.0.0.1:80"},
       false},
      {"HTTP/1.0 without a host", "HEAD / HTTP/1.0\r\n\r\n", "HEAD", "/", {}, false},
      {"the query is left off",
       "GET /rig/state?x=1#y HTTP/1.1\r\nHost: h\r\n\r\n",
       "GET",
       "/rig/state",
       {"h"},
       false},
      {"field names in any case, blanks trimmed",
       "GET / HTTP/1.1\r\nhOsT: \t LOCALHOST:9 \t\r\nX-Other: a\tb\r\n\r\n",
       "GET",
       "/",
       {"LOCALHOST:9"},
       false},
      {"two hosts are both kept",
       "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n",
       "GET",
       "/",
       {"a", "b"},
       false},
      {"a length of zero is no body",
       "GET / HTTP/1.1\r\nContent-Length: 00\r\n\r\n",
       "GET",
       "/",
       {},
       false},
      {"a length is a body",
       "POST / HTTP/1.1\r\ncontent-length: 1073741824\r\n\r\n",
       "POST",
       "/",
       {},
       true},
      {"chunks are a body",
       "GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
       "GET",
       "/",
       {},
       true},
  };
  for (const Case& c : cases) {
    const std::optional<runner::RequestHead> head = runner::ParseRequestHead(c.head);
    ASSERT_TRUE(head.has_value()) << c.name;
    EXPECT_EQ(head->method, c.method) << c.name;
    EXPECT_EQ(head->path, c.path) << c.name;
    EXPECT_EQ(head->hosts, c.hosts) << c.name;
    EXPECT_EQ(head->hasBody, c.hasBody) << c.name;
  }
}

// Every way of writing a head that could be read two ways is refused.
TEST(RequestHead, RefusesTheAmbiguous) {
  struct Case {
    const char* name;
    std::string head;
  };
  const Case cases[] = {
      {"a NUL after the host", "GET / HTTP/1.1\r\nHost: 127.0.0.1:80\0\r\n\r\n"s},
      {"a NUL in the path", "GET /\0 HTTP/1.1\r\n\r\n"s},
      {"a bare LF", "GET / HTTP/1.1\r\nHost: a\nHost: b\r\n\r\n"},
      {"a bare CR", "GET / HTTP/1.1\r\nHost: a\rHost: b\r\n\r\n"},
      {"a folded line", "GET / HTTP/1.1\r\nHost: a\r\n b\r\n\r\n"},
      {"a blank before the colon", "GET / HTTP/1.1\r\nHost : a\r\n\r\n"},
      {"a line without a colon", "GET / HTTP/1.1\r\nHost\r\n\r\n"},
      {"a length that is no number", "GET / HTTP/1.1\r\nContent-Length: 0x10\r\n\r\n"},
      {"a negative length", "GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n"},
      {"an empty length", "GET / HTTP/1.1\r\nContent-Length: \r\n\r\n"},
      {"another version", "GET / HTTP/2.0\r\n\r\n"},
      {"a target that is no path", "GET http://a/ HTTP/1.1\r\n\r\n"},
      {"a double space", "GET  / HTTP/1.1\r\n\r\n"},
      {"no version", "GET /\r\n\r\n"},
      {"no request line", "\r\n\r\n"},
      {"a method that is no token", "G(T / HTTP/1.1\r\n\r\n"},
      {"no blank line", "GET / HTTP/1.1\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(runner::ParseRequestHead(c.head).has_value()) << c.name;
  }
}

}  // namespace
