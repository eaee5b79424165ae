// The built zelvar-compare on reports that the built zelvar-rig writes: its exit codes, what it
// prints, and its errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/runner/rig_process.h"

namespace {

using rigtest::RigRun;

RigRun Compare(const std::string& arguments) {
  return rigtest::RunProgram(ZELVAR_COMPARE, arguments);
}

// A report of `scene` written by zelvar-rig with `options`, at a path of the test's own.
std::string Report(const std::string& name, const std::string& scene,
                   const std::string& options = "") {
  const std::string path = (rigtest::TemporaryFolder() / name).string();
  const RigRun run = rigtest::RunRig(scene + " --quiet --json '" + path + "' " + options);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return path;
}

std::string Quoted(const std::string& path) {
  return "'" + path + "'";
}

// The report's text with the second vertebra's first percentage moved by 1e-7.
std::string Nudged(std::string text) {
  const std::string key = "\"percentage\": ";
  const std::size_t at = text.find(key, text.find(key) + 1) + key.size();
  const std::size_t end = text.find(',', at);
  char nudged[64];
  std::snprintf(nudged, sizeof nudged, "%.17g", std::stod(text.substr(at, end - at)) + 1e-7);
  return text.replace(at, end - at, nudged);
}

TEST(ZelvarCompare, EqualReportsAgreeAndAChangeIsFoundWhereItIs) {
  const std::string a = Report("a.json", "examples/straight_spine.json");
  const std::string b = Report("b.json", "examples/straight_spine.json");
  const RigRun same = Compare(Quoted(a) + " " + Quoted(b));
  EXPECT_EQ(same.exitCode, 0) << same.err;
  EXPECT_EQ(same.out, a + " and " + b +
                          " agree: every value the same to the bit (1 frame of 8 vertebrae "
                          "compared)\n");

  const std::string nudged = rigtest::SceneFile("nudged.json", Nudged(rigtest::ReadText(b)));
  const RigRun differ = Compare(Quoted(a) + " " + Quoted(nudged));
  EXPECT_EQ(differ.exitCode, 1) << differ.err;
  EXPECT_NE(differ.out.find(" differ: 1 value differs (1 frame of 8 vertebrae compared)\n"
                            "first differences:\n"
                            "  frame 1, vertebra \"vertebra1\", percentage: "),
            std::string::npos)
      << differ.out;
  EXPECT_NE(differ.out.find("largest difference per field:\n  percentage: "), std::string::npos)
      << differ.out;
  EXPECT_TRUE(differ.err.empty()) << differ.err;

  EXPECT_EQ(Compare(Quoted(a) + " " + Quoted(nudged) + " --tolerance 1e-6").exitCode, 0);
  EXPECT_EQ(Compare(Quoted(a) + " " + Quoted(nudged) + " --tolerance 1e-8").exitCode, 1);
}

TEST(ZelvarCompare, ReportsOfDifferentPluginsAreComparedAndSaidToBe) {
  const std::string list = ZELVAR_RIG_PLUGINS;
  const std::size_t comma = list.find(',');
  if (comma == std::string::npos) {
    GTEST_SKIP() << "this build has one plug-in library";
  }
  const std::string other = list.substr(list.find('=', comma) + 1);
  const std::string a = Report("a.json", "examples/tail_by_index.json");
  const std::string b = Report("b.json", "examples/tail_by_index.json", "--plugin '" + other + "'");
  const RigRun run = Compare(Quoted(a) + " " + Quoted(b) + " --tolerance 1e-3");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("zelvar-compare: note: the reports are of different plug-ins, "),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("; they are compared all the same\n"), std::string::npos) << run.out;
}

// Each row is a pair that cannot be compared: exit 2 and an error that names why.
TEST(ZelvarCompare, TroubleExitsWithTwoNamingIt) {
  const std::string a = Report("a.json", "examples/straight_spine.json");
  const std::string shorter = Report("frames.json", "examples/tail_by_index.json", "--frames 1:3");
  const std::string longer = Report("frames2.json", "examples/tail_by_index.json", "--frames 1:4");
  const std::string fewer =
      Report("fewer.json", Quoted(rigtest::SceneFile("fewer_scene.json", rigtest::kRig)));
  const std::string more = Report(
      "more.json",
      Quoted(rigtest::SceneFile("more_scene.json",
                                rigtest::Replace(rigtest::kRig, "\"count\": 2", "\"count\": 3"))));
  const std::string malformed = rigtest::SceneFile("malformed.json", "{\"frames\": [");
  // A report cut off after some frames: its error, not its fewer frames, is the trouble.
  const std::string whole = rigtest::ReadText(shorter);
  const std::string cut = rigtest::SceneFile("cut.json", whole.substr(0, whole.size() / 2));
  struct Case {
    const char* name;
    std::string arguments;
    std::string error;  // after "zelvar-compare: error: "
  };
  const Case cases[] = {
      {"no such file", Quoted(a) + " /nonexistent.json",
       "/nonexistent.json: cannot open the report"},
      {"malformed", Quoted(a) + " " + Quoted(malformed),
       malformed + ": cannot read the report: parse error"},
      {"a report cut short", Quoted(longer) + " " + Quoted(cut),
       cut + ": cannot read the report: parse error"},
      {"a scene, not a report", Quoted(a) + " examples/straight_spine.json",
       "examples/straight_spine.json: not a report of zelvar-rig"},
      {"other frames", Quoted(shorter) + " " + Quoted(longer),
       shorter + " and " + longer + " cannot be compared: the frames differ: " + shorter +
           " has 3 frames (1 to 3), " + longer + " has 4 frames (1 to 4)"},
      {"other vertebrae", Quoted(fewer) + " " + Quoted(more),
       fewer + " and " + more + " cannot be compared: frame 1: the vertebrae differ: " + fewer +
           " has 2, " + more + " has 3"},
      {"a tolerance below 0", Quoted(a) + " " + Quoted(a) + " --tolerance -1",
       "--tolerance takes a finite number of at least 0"},
      {"a tolerance that is not a number", Quoted(a) + " " + Quoted(a) + " --tolerance nan",
       "--tolerance takes a finite number of at least 0"},
      {"one report", Quoted(a), "B is required"},
      {"an empty tolerance", Quoted(a) + " " + Quoted(a) + " --tolerance ''",
       "--tolerance takes a finite number of at least 0, got \"\""},
      {"a hexadecimal tolerance", Quoted(a) + " " + Quoted(a) + " --tolerance 0x10",
       "--tolerance takes a finite number of at least 0, got \"0x10\""},
      {"a tolerance with more after it", Quoted(a) + " " + Quoted(a) + " --tolerance 1e-3x",
       "--tolerance takes a finite number of at least 0, got \"1e-3x\""},
      {"a tolerance below the doubles", Quoted(a) + " " + Quoted(a) + " --tolerance 1e-400",
       "--tolerance \"1e-400\" is beyond the range of a double (it would be read as 0 or "
       "infinity)"},
      {"frames the wrong way round", Quoted(a) + " " + Quoted(a) + " --frames 5:2",
       "--frames takes \"A:B\", whole numbers with A <= B, got \"5:2\""},
      {"one frame without its colon", Quoted(a) + " " + Quoted(a) + " --frames 5",
       "--frames takes \"A:B\""},
      {"both from standard input", "- -",
       "only one of the reports can be read from standard input (-)"},
  };
  for (const Case& c : cases) {
    const RigRun run = Compare(c.arguments);
    EXPECT_EQ(run.exitCode, 2) << c.name;
    EXPECT_EQ(run.err.rfind("zelvar-compare: error: " + c.error, 0), 0u)
        << c.name << ": " << run.err;
    EXPECT_TRUE(run.out.empty()) << c.name << ": " << run.out;
  }
}

// A chunk of a run is checked against the whole run by its frames; a report comes from standard
// input as "-", named <stdin> in what is printed.
TEST(ZelvarCompare, ComparesChosenFramesAndReadsStandardInput) {
  const std::string whole = Report("whole.json", "examples/tail_by_index.json", "--frames 1:6");
  const std::string chunk = Report("chunk.json", "examples/tail_by_index.json", "--frames 3:4");
  const RigRun all = Compare(Quoted(whole) + " " + Quoted(chunk));
  EXPECT_EQ(all.exitCode, 2) << all.err;

  const RigRun chosen = Compare(Quoted(whole) + " " + Quoted(chunk) + " --frames 3:4");
  EXPECT_EQ(chosen.exitCode, 0) << chosen.err;
  EXPECT_NE(chosen.out.find(" agree: every value the same to the bit (2 frames of "),
            std::string::npos)
      << chosen.out;
  // Beyond the chunk's frames the whole run has frames that the chunk lacks.
  const RigRun wider = Compare(Quoted(whole) + " " + Quoted(chunk) + " --frames 2:4");
  EXPECT_EQ(wider.exitCode, 2) << wider.err;
  EXPECT_NE(wider.err.find("the frames differ: the frame at position 1 is frame 2 in "),
            std::string::npos)
      << wider.err;

  const RigRun piped =
      rigtest::RunProgram("/bin/sh", "-c \"cat " + Quoted(chunk) + " | " + ZELVAR_COMPARE + " " +
                                         Quoted(whole) + " - --frames 3:4\"");
  EXPECT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_NE(piped.out.find("\n" + whole + " and <stdin> agree: "), std::string::npos) << piped.out;
  const RigRun broken = rigtest::RunProgram(
      "/bin/sh", "-c \"echo '{' | " + std::string(ZELVAR_COMPARE) + " - " + Quoted(whole) + "\"");
  EXPECT_EQ(broken.exitCode, 2);
  EXPECT_EQ(broken.err.rfind("zelvar-compare: error: <stdin>: cannot read the report: ", 0), 0u)
      << broken.err;
}

// --help fits a terminal of 80 columns; -h and -V are the short forms of --help and --version.
TEST(ZelvarCompare, HelpFitsEightyColumnsAndVersionIsTheProjects) {
  const RigRun help = Compare("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--frames A:B"), std::string::npos) << help.out;
  std::size_t start = 0;
  for (std::size_t end = help.out.find('\n'); end != std::string::npos;
       start = end + 1, end = help.out.find('\n', start)) {
    EXPECT_LE(end - start, 80u) << help.out.substr(start, end - start);
  }
  EXPECT_EQ(Compare("-h").out, help.out);
  const RigRun version = Compare("--version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "zelvar-compare " ZELVAR_VERSION "\n");
  EXPECT_EQ(Compare("-V").out, version.out);
}

}  // namespace
