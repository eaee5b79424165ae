#include "runner/outputs/svg_writer.h"

#include <gtest/gtest.h>

namespace runner {
namespace {

TEST(SvgWriter, ChoosesFramesEvenlyWithBothEnds) {
  struct Case {
    std::size_t frames;
    int rows;
    std::vector<std::size_t> chosen;
  };
  const Case cases[] = {
      {3, 4, {0, 1, 2}},  // fewer frames than rows: all
      {48, 4, {0, 16, 31, 47}}, {10, 2, {0, 9}}, {10, 1, {0}}, {0, 4, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseFrames(c.frames, c.rows), c.chosen) << c.frames << " frames, " << c.rows;
  }
}

// Names come from the scene file; markup in them must not break the picture.
TEST(SvgWriter, EscapesNamesFromTheScene) {
  RigReport report;
  report.sceneName = "a<b>&\"c\".json";
  FrameReport frame;
  MarkedFrame mark;
  mark.label = "<base>";
  mark.axes = {Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, 1}};
  frame.marks.push_back(mark);
  report.frames.push_back(frame);
  const std::string svg = RigPictureSvg(report, PictureOptions{});
  EXPECT_NE(svg.find("a&lt;b&gt;&amp;&quot;c&quot;.json"), std::string::npos);
  EXPECT_NE(svg.find("&lt;base&gt;"), std::string::npos);
  EXPECT_EQ(svg.find("<base>"), std::string::npos);
}

// No XML document may hold control characters or bytes that are not UTF-8; each becomes U+FFFD,
// and well-formed UTF-8 is kept.
TEST(SvgWriter, ReplacesWhatXmlCannotHold) {
  const struct {
    std::string name;
    std::string drawn;
  } rows[] = {
      {"tab\there", "tab\xef\xbf\xbdhere"},
      {"esc\x1b[0m", "esc\xef\xbf\xbd[0m"},
      {"nul" + std::string(1, '\0') + "x", "nul\xef\xbf\xbdx"},
      {"bad\xff\xc3(", "bad\xef\xbf\xbd\xef\xbf\xbd("},          // a stray byte, a cut sequence
      {"over\xc0\xaflong", "over\xef\xbf\xbd\xef\xbf\xbdlong"},  // an overlong '/'
      {"surrogate\xed\xa0\x80", "surrogate\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"k\xc3\xa4se \xe2\x86\x92 \xf0\x9f\xa6\xb4", "k\xc3\xa4se \xe2\x86\x92 \xf0\x9f\xa6\xb4"},
  };
  for (const auto& row : rows) {
    RigReport report;
    report.sceneName = row.name;
    const std::string svg = RigPictureSvg(report, PictureOptions{});
    EXPECT_NE(svg.find("Rig " + row.drawn + "</text>"), std::string::npos) << row.drawn;
  }
}

}  // namespace
}  // namespace runner
