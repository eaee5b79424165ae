// The built zelvar-merge on chunks that the built zelvar-rig writes with --frames: merged, they
// equal the whole run; chunks that do not make one run are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "runner/compare/report_comparison.h"
#include "runner/compare/report_reading.h"
#include "tests/runner/rig_process.h"

namespace {

using rigtest::RigRun;

RigRun Merge(const std::string& arguments) {
  return rigtest::RunProgram(ZELVAR_MERGE, arguments);
}

std::string Quoted(const std::string& path) {
  return "'" + path + "'";
}

std::string Path(const std::string& name) {
  return (rigtest::TemporaryFolder() / name).string();
}

// Runs `scene` over `frames` ("A:B"), writing its JSON report and CSV as `name`.json and .csv.
void WriteChunk(const std::string& scene, const std::string& frames, const std::string& name) {
  const RigRun run =
      rigtest::RunRig(scene + " --quiet --frames " + frames + " --json " +
                      Quoted(Path(name + ".json")) + " --csv " + Quoted(Path(name + ".csv")));
  ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 6) << run.err;  // 6: it warned
}

// Chunks of a run, given out of order and one overlapping two others, merge into the whole run:
// every frame's vertebrae to the bit, the warnings (a held one told over the chunks' ends, flips),
// the rest of the report, and the CSV byte for byte, its Euler angles continued across the ends.
TEST(ZelvarMerge, ChunksMergeIntoTheWholeRun) {
  const char* scenes[] = {"examples/guide/base_misaligned.json",
                          "tests/runner/fixtures/flipping_target.json",
                          "tests/runner/fixtures/two_spines.json"};
  for (const char* scene : scenes) {
    SCOPED_TRACE(scene);
    WriteChunk(scene, "1:40", "whole");
    WriteChunk(scene, "1:12", "a");
    WriteChunk(scene, "13:30", "b");
    WriteChunk(scene, "25:33", "c");
    WriteChunk(scene, "31:40", "d");
    std::string chunks;
    for (const char* chunk : {"d", "b", "a", "c"}) {
      chunks += " " + Quoted(Path(chunk + std::string(".json")));
    }
    const RigRun merged = Merge(chunks + " -o " + Quoted(Path("merged.json")));
    ASSERT_EQ(merged.exitCode, 0) << merged.err;
    EXPECT_EQ(merged.out,
              "zelvar-merge: merged 4 chunks into " + Path("merged.json") + ": frames 1 to 40\n");
    const runner::ReportReadResult whole = runner::ReadReportFile(Path("whole.json"));
    const runner::ReportReadResult back = runner::ReadReportFile(Path("merged.json"));
    ASSERT_TRUE(whole.report && back.report) << whole.error << back.error;
    const runner::ReportComparison comparison =
        runner::CompareReports(*whole.report, *back.report, {});
    EXPECT_TRUE(comparison.trouble.empty()) << comparison.trouble;
    EXPECT_EQ(comparison.differenceCount, 0u);
    EXPECT_EQ(comparison.frames, 40u);
    EXPECT_EQ(back.report->metadata, whole.report->metadata);

    chunks.clear();
    for (const char* chunk : {"c", "a", "d", "b"}) {
      chunks += " " + Quoted(Path(chunk + std::string(".csv")));
    }
    const RigRun csv = Merge(chunks + " -q -o " + Quoted(Path("merged.csv")));
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    EXPECT_TRUE(csv.out.empty()) << csv.out;
    EXPECT_EQ(rigtest::ReadText(Path("merged.csv")), rigtest::ReadText(Path("whole.csv")));
  }
}

// Each row is a set of chunks that cannot be merged: the exit code, an error naming why, and
// no merged report.
TEST(ZelvarMerge, RefusesChunksThatDoNotMakeOneRun) {
  const std::string scene = "examples/tail_by_index.json";
  WriteChunk(scene, "1:4", "first");
  WriteChunk(scene, "3:6", "second");
  WriteChunk(scene, "7:9", "third");
  WriteChunk("examples/straight_spine.json", "5:6", "other");
  const std::string first = Path("first.json");
  const std::string second = Path("second.json");
  const std::string third = Path("third.json");
  // The second chunk with its first vertebra in frame 3 not written: it differs where it overlaps.
  const std::string changed = rigtest::SceneFile(
      "changed.json",
      rigtest::Replace(rigtest::ReadText(second), "\"written\": true", "\"written\": false"));
  struct Case {
    const char* name;
    std::string arguments;
    int exitCode;
    std::string error;  // after "zelvar-merge: error: "
  };
  const std::string output = " -o " + Quoted(Path("refused.json"));
  const Case cases[] = {
      {"a gap", Quoted(first) + " " + Quoted(third) + output, 2,
       "frames 5 to 6 are in no chunk: " + first + " ends at frame 4 and " + third +
           " starts at frame 7"},
      {"an overlap that differs", Quoted(first) + " " + Quoted(changed) + output, 1,
       first + " and " + changed +
           " disagree where they overlap: frame 3, vertebra \"tail0\", written: true and false"},
      {"another scene", Quoted(first) + " " + Quoted(Path("other.json")) + output, 2,
       first + " and " + Path("other.json") +
           " are reports of different scenes, \"examples/tail_by_index.json\" and "
           "\"examples/straight_spine.json\""},
      {"a chunk that is not a report", Quoted(first) + " examples/straight_spine.json" + output, 2,
       "examples/straight_spine.json: not a report of zelvar-rig"},
      {"no such chunk", Quoted(first) + " /nonexistent.json" + output, 2,
       "/nonexistent.json: cannot open the report"},
      {"the output is a chunk", Quoted(first) + " " + Quoted(second) + " -o " + Quoted(second), 2,
       "--output"},
      {"no output", Quoted(first), 2, "--output is required"},
      {"a chunk from standard input", Quoted(first) + " -" + output, 2,
       "a chunk is read twice, so it cannot come from standard input (-)"},
  };
  for (const Case& c : cases) {
    const RigRun run = Merge(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.err;
    EXPECT_EQ(run.err.rfind("zelvar-merge: error: " + c.error, 0), 0u) << c.name << ": " << run.err;
    EXPECT_TRUE(run.out.empty()) << c.name << ": " << run.out;
    EXPECT_FALSE(std::filesystem::exists(Path("refused.json"))) << c.name;
  }

  const std::string list = ZELVAR_RIG_PLUGINS;
  const std::size_t comma = list.find(',');
  if (comma != std::string::npos) {
    const std::string plugin = list.substr(list.find('=', comma) + 1);
    const RigRun run = rigtest::RunRig(scene + " --quiet --frames 5:6 --plugin '" + plugin +
                                       "' --json " + Quoted(Path("plugin.json")));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const RigRun refused = Merge(Quoted(first) + " " + Quoted(Path("plugin.json")) + output);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find(" are reports of different plug-ins, "), std::string::npos)
        << refused.err;
  }
}

// A merged report written to a pipe that closes early ends with its message and exit 2, not by
// SIGPIPE without a word. The chunks are far larger than a pipe holds, so the write must fail.
TEST(ZelvarMerge, AClosedPipeIsAFailedWrite) {
  WriteChunk("examples/tail_by_index.json", "1:150", "early");
  WriteChunk("examples/tail_by_index.json", "151:300", "late");
  const RigRun run = rigtest::RunProgram(
      "/bin/bash", "-c \"'" + std::string(ZELVAR_MERGE) + "' '" + Path("early.json") + "' '" +
                       Path("late.json") +
                       "' -o - | head -c 10 > /dev/null; exit \\${PIPESTATUS[0]}\"");
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_EQ(run.err,
            "zelvar-merge: error: cannot write the merged report to standard output: "
            "Broken pipe\n");
}

// --help fits a terminal of 80 columns; -h, -V and -q are the short forms.
TEST(ZelvarMerge, HelpFitsEightyColumnsAndVersionIsTheProjects) {
  const RigRun help = Merge("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("-q,--quiet"), std::string::npos) << help.out;
  std::size_t start = 0;
  for (std::size_t end = help.out.find('\n'); end != std::string::npos;
       start = end + 1, end = help.out.find('\n', start)) {
    EXPECT_LE(end - start, 80u) << help.out.substr(start, end - start);
  }
  EXPECT_EQ(Merge("-h").out, help.out);
  EXPECT_EQ(Merge("--version").out, "zelvar-merge " ZELVAR_VERSION "\n");
  EXPECT_EQ(Merge("-V").out, "zelvar-merge " ZELVAR_VERSION "\n");
}

}  // namespace
