// zelvar-rig's output files end to end: put in place only by a run that succeeds, standard
// output as an output, an output that names an input refused, paths checked before the run, and
// the CSV read back against the JSON.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "runner/outputs/table_writer.h"
#include "tests/runner/rig_process.h"

namespace {

namespace fs = std::filesystem;
using rigtest::kRig;
using rigtest::ReadText;
using rigtest::Replace;
using rigtest::RigRun;
using rigtest::RunRig;
using rigtest::SceneFile;

fs::path EmptyFolder(const std::string& name) {
  const fs::path folder = rigtest::TemporaryFolder() / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// Every file in `folder` (not below it) and what it holds.
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[entry.path().filename().string()] = ReadText(entry.path());
    }
  }
  return files;
}

// Each output the runner writes to a file: its option and its file's name.
const std::vector<std::pair<std::string, std::string>> kOutputs = {
    {"--json", "report.json"}, {"--csv", "report.csv"}, {"--svg", "picture.svg"},
    {"--plot", "chart.svg"},   {"--gltf", "rig.glb"},   {"--html", "page.html"}};

std::string EveryOutputIn(const fs::path& folder) {
  std::string arguments;
  for (const auto& [option, name] : kOutputs) {
    arguments += " " + option + " '" + (folder / name).string() + "'";
  }
  return arguments;
}

// A run that fails, whatever its reason, leaves the files of an earlier run byte for byte as they
// were, and where there were none leaves none, temporary ones included.
TEST(OutputFiles, AFailedRunChangesNoFile) {
  const std::string rig = SceneFile("outputs_rig.json", kRig);
  const std::string unregistered =
      SceneFile("outputs_unregistered.json",
                Replace(kRig, R"("ApplyZelvarSpline")", R"("ApplyZelvarSpine")"));
  const std::string warned =
      SceneFile("outputs_warned.json", Replace(kRig, R"("ManualTwist")", R"("ManualTwst")"));
  const struct {
    const char* name;
    std::string arguments;
    std::string standardOutput;
    int exitCode;
  } cases[] = {
      {"a command the plug-in did not register", "'" + unregistered + "'", "", 4},
      {"warnings, with --warnings-as-errors", "'" + warned + "' --warnings-as-errors", "", 6},
      {"a charted vertebra the rig lacks", "'" + rig + "' --plot-vertebra nobody", "", 1},
      {"the table to a full device", "'" + rig + "'", "/dev/full", 5},
  };
  for (const auto& c : cases) {
    for (const bool earlier : {false, true}) {
      const fs::path folder = EmptyFolder("failed_run");
      if (earlier) {
        for (const auto& [option, name] : kOutputs) {
          std::ofstream(folder / name, std::ios::binary) << "earlier " << name;
        }
      }
      const std::map<std::string, std::string> before = Contents(folder);
      const RigRun run = RunRig(c.arguments + EveryOutputIn(folder), c.standardOutput);
      EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.err;
      EXPECT_EQ(Contents(folder), before) << c.name << (earlier ? ", over earlier files" : "");
      EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()),
                earlier ? 6 : 0)
          << c.name;
    }
  }
  // The same outputs of a run that succeeds replace every earlier file.
  const fs::path folder = EmptyFolder("failed_run");
  std::ofstream(folder / "report.json") << "earlier";
  const RigRun run = RunRig("'" + rig + "' --quiet" + EveryOutputIn(folder));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::map<std::string, std::string> written = Contents(folder);
  EXPECT_EQ(written.size(), kOutputs.size());
  for (const auto& [name, text] : written) {
    EXPECT_GT(text.size(), 100u) << name;
  }
}

// The two ways an output that replaces a file is kept until the run succeeds: an unnamed file
// where the file system allows it (the system's temporary folder does), and a hidden temporary
// file, which zelvar-rig is told to use.
struct Staging {
  const char* name;
  std::vector<std::string> environment;
  bool unnamed;
};
const Staging kStagings[] = {
    {"unnamed files", {}, true},
    {"hidden temporary files", {"ZELVAR_RIG_HIDDEN_TEMPORARIES=1"}, false}};

// A run stopped by a signal part way leaves the earlier file as it was and nothing else, its
// temporary files included: for every signal that ends a process and can be caught, and with
// unnamed files for SIGKILL too, with one job and with several (whose threads make the texts).
// The run is held by the table on a pipe that is not read, so that it is stopped part way for
// certain.
TEST(OutputFiles, ARunStoppedByASignalLeavesNoFile) {
  const std::string scene = SceneFile("outputs_long.json", kRig);
  // SIGQUIT would leave a core file where the test runs.
  const rlimit noCore{0, 0};
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);
  for (const Staging& staging : kStagings) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGKILL}) {
      for (const char* jobs : {"1", "3"}) {
        if (signal == SIGKILL && !staging.unnamed) {
          continue;  // a hidden temporary file cannot be removed by a killed process
        }
        const std::string what =
            std::string(staging.name) + ", " + strsignal(signal) + ", --jobs " + jobs;
        const fs::path folder = EmptyFolder("stopped");
        std::ofstream(folder / "report.json") << "earlier";
        const std::map<std::string, std::string> before = Contents(folder);
        rigtest::HeldRun run(
            {scene, "--frames", "1:10000", "--jobs", jobs, "--json",
             (folder / "report.json").string(), "--csv", (folder / "report.csv").string()},
            staging.environment);
        ASSERT_TRUE(run.WaitUntilWriting()) << what << ": " << run.Err();
        // The outputs are open: unseen when unnamed, else two hidden files beside the earlier one.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()),
                  staging.unnamed ? 1 : 3)
            << what;
        ::kill(run.Pid(), signal);
        const int status = run.Wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << what << ": " << status;
        EXPECT_EQ(Contents(folder), before) << what;
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
            << what;
      }
    }
  }
}

// While --serve runs the scene, a signal that ends it leaves none of the run's hidden temporary
// files. The run is held opening its picture, a FIFO that nothing reads.
TEST(OutputFiles, ASignalDuringServeLeavesNoTemporaryFile) {
  const std::string scene = SceneFile("outputs_served.json", kRig);
  const rlimit noCore{0, 0};
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);
  for (const int signal : {SIGQUIT, SIGUSR1, SIGHUP}) {
    const std::string what = strsignal(signal);
    const fs::path folder = EmptyFolder("served");
    const fs::path fifo = folder / "picture.svg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    rigtest::HeldRun run({scene, "--serve", "--json", (folder / "report.json").string(), "--csv",
                          (folder / "report.csv").string(), "--svg", fifo.string()},
                         {"ZELVAR_RIG_HIDDEN_TEMPORARIES=1"});
    if (!run.WaitUntilWriting()) {  // the page's address
      run.Wait();
      if (run.Err().find("built without --serve") != std::string::npos) {
        GTEST_SKIP() << "this zelvar-rig has no --serve";
      }
      FAIL() << what << ": " << run.Err();
    }
    // The JSON's and the CSV's hidden files, beside the FIFO; a minute bounds a run that hangs.
    for (int wait = 0;
         wait < 6000 && std::distance(fs::directory_iterator(folder), fs::directory_iterator()) < 3;
         ++wait) {
      ::usleep(10000);
    }
    ASSERT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3) << what;
    ::kill(run.Pid(), signal);
    const int status = run.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << what << ": " << status;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << what;
  }
}

// A closed pipe on standard output ends the run as a failed write does: exit code 5 naming
// standard output, and no file put in place or left behind, as `| head -c 100` gives it; with
// several jobs too, where a thread of the run writes the JSON or the CSV.
TEST(OutputFiles, AClosedPipeEndsTheRunWith5NamingStandardOutput) {
  const std::string scene = SceneFile("outputs_long.json", kRig);
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"--quiet", "--json", "-"}, "cannot write the JSON report to standard output: Broken pipe"},
      {{"--csv", "-", "--json", "report.json"},
       "cannot write the CSV table to standard output: Broken pipe"},
      {{"--json", "report.json"}, "cannot write the table to standard output: Broken pipe"},
  };
  for (const Staging& staging : kStagings) {
    for (const auto& c : cases) {
      for (const char* jobs : {"1", "3"}) {
        const fs::path folder = EmptyFolder("closed_pipe");
        std::ofstream(folder / "report.json") << "earlier";
        const std::map<std::string, std::string> before = Contents(folder);
        std::vector<std::string> arguments = {
            scene, "--frames", "1:10000", "--jobs", jobs, "--gltf", (folder / "rig.glb").string()};
        for (const std::string& argument : c.arguments) {
          arguments.push_back(argument == "report.json" ? (folder / argument).string() : argument);
        }
        const std::string what = std::string(staging.name) + ", " + c.message + ", --jobs " + jobs;
        rigtest::HeldRun run(arguments, staging.environment);
        ASSERT_TRUE(run.WaitUntilWriting()) << what << ": " << run.Err();
        run.CloseReader();
        const int status = run.Wait();
        ASSERT_TRUE(WIFEXITED(status)) << what << ": " << status;
        EXPECT_EQ(WEXITSTATUS(status), 5) << what;
        // The last line: with --csv -, the table went to the error stream before it.
        const std::string err = "\n" + run.Err();
        const std::string line = std::string("\nzelvar-rig: error: ") + c.message + "\n";
        EXPECT_EQ(err.substr(err.size() - std::min(err.size(), line.size())), line)
            << what << ": ..." << err.substr(err.size() - std::min<std::size_t>(err.size(), 300));
        EXPECT_EQ(Contents(folder), before) << what;
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
            << what;
      }
    }
  }
}

// A write that fails, standard output included, exits with 5 and names the output, with one job
// and with several.
TEST(OutputFiles, AFailedWriteExitsWith5NamingTheOutput) {
  const struct {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"", "cannot write the table to standard output: No space left on device"},
      {" --quiet --json -", "cannot write the JSON report to standard output: No space left"},
      {" --csv -", "cannot write the CSV table to standard output: No space left"},
      {" --quiet --json /dev/full", "cannot write the JSON report to /dev/full: No space left"},
      {" --quiet --svg /dev/full", "cannot write the picture to /dev/full: No space left"},
      {" --quiet --html /dev/full", "cannot write the viewer page to /dev/full"},
  };
  for (const auto& c : cases) {
    for (const std::string jobs : {"", " --jobs 3"}) {
      const RigRun run =
          RunRig(std::string("examples/tail_by_index.json") + c.arguments + jobs, "/dev/full");
      EXPECT_EQ(run.exitCode, 5) << c.arguments << jobs;
      EXPECT_NE(run.err.find(std::string("zelvar-rig: error: ") + c.message), std::string::npos)
          << c.arguments << jobs << ": " << run.err;
    }
  }
}

// "-" writes the JSON or the CSV to standard output, exactly as it writes the file; the table
// then goes to the error stream, or nowhere with --quiet, and no file named "-" is made.
TEST(OutputFiles, DashIsStandardOutputAndTheTableGoesToTheErrorStream) {
  const fs::path folder = EmptyFolder("standard_output");
  const std::string scene = "examples/tail_by_index.json";
  const RigRun files = RunRig(scene + " --json '" + (folder / "report.json").string() +
                              "' --csv '" + (folder / "report.csv").string() + "'");
  ASSERT_EQ(files.exitCode, 0) << files.err;
  const struct {
    const char* arguments;
    const char* file;
    bool quiet;
  } cases[] = {
      {" --json -", "report.json", false},
      {" --csv -", "report.csv", false},
      {" --json - --quiet", "report.json", true},
      {" --csv - --quiet --svg-rows 2", "report.csv", true},
  };
  for (const auto& c : cases) {
    const RigRun run = RunRig(scene + c.arguments);
    EXPECT_EQ(run.exitCode, 0) << c.arguments << ": " << run.err;
    EXPECT_EQ(run.out, ReadText(folder / c.file)) << c.arguments;
    EXPECT_EQ(run.err, c.quiet ? "" : files.out) << c.arguments;
  }
  EXPECT_TRUE(nlohmann::json::accept(RunRig(scene + " --quiet --json -").out));
  EXPECT_FALSE(fs::exists(fs::path(ZELVAR_SOURCE_DIR) / "-"));
}

// An output naming the scene, the plug-in library or another output, however it is spelt, is
// refused before anything is read or written: the files stay as they are and nothing runs.
TEST(OutputFiles, AnOutputThatIsAnInputIsRefused) {
  const fs::path folder = EmptyFolder("output_is_input");
  fs::create_directories(folder / "sub");
  const fs::path scene = folder / "scene.json";
  std::ofstream(scene, std::ios::binary) << kRig;
  const fs::path plugin = folder / "plugin.so";
  fs::copy_file(rigtest::FirstPluginPath(), plugin);
  const std::string dir = folder.string();
  const struct {
    std::string arguments;
    std::string message;
  } cases[] = {
      {"--json '" + scene.string() + "'", "--json names the scene file"},
      {"--csv '" + fs::relative(scene, ZELVAR_SOURCE_DIR).string() + "'",
       "--csv names the scene file"},
      {"--svg '" + dir + "/sub/../scene.json'", "--svg names the scene file"},
      {"--plot '" + dir + "/./plugin.so'", "--plot names the plug-in library"},
      {"--gltf '" + dir + "/rig.glb' --json '" + dir + "/sub/../rig.glb'",
       "--json and --gltf name the same file"},
      {"--json - --csv -", "only one output can be standard output (-): --json and --csv"},
  };
  const std::map<std::string, std::string> before = Contents(folder);
  for (const auto& c : cases) {
    const RigRun run =
        RunRig("'" + scene.string() + "' --plugin '" + plugin.string() + "' " + c.arguments);
    EXPECT_EQ(run.exitCode, 1) << c.arguments << ": " << run.err;
    EXPECT_EQ(run.err.rfind("zelvar-rig: error: " + c.message, 0), 0u) << run.err;
    EXPECT_EQ(run.out, "") << c.arguments;
    EXPECT_EQ(Contents(folder), before) << c.arguments;
  }
}

// Every output's path is checked before the run: the table, which the run prints from its start,
// is not begun.
TEST(OutputFiles, APathThatCannotBeWrittenFailsBeforeTheRun) {
  const fs::path folder = EmptyFolder("unwritable");
  const std::map<std::string, std::string> what = {
      {"--json", "JSON report"}, {"--csv", "CSV table"},   {"--svg", "picture"},
      {"--plot", "chart"},       {"--gltf", "glTF asset"}, {"--html", "viewer page"}};
  for (const auto& [option, name] : kOutputs) {
    const struct {
      std::string path;
      const char* reason;
    } paths[] = {
        {"/nonexistent/" + name, "No such file or directory"},
        {(folder / ("folder_" + name)).string(), "Is a directory"},
    };
    fs::create_directories(folder / ("folder_" + name));
    for (const auto& p : paths) {
      const RigRun run = RunRig("examples/tail_by_index.json " + option + " '" + p.path + "'");
      EXPECT_EQ(run.exitCode, 5) << option << " " << p.path;
      EXPECT_EQ(run.err, "zelvar-rig: error: cannot write the " + what.at(option) + " to " +
                             p.path + ": " + p.reason + "\n");
      EXPECT_EQ(run.out, "") << option << " " << p.path;
    }
  }
}

// The fields of a CSV document's lines, quoted fields as RFC 4180 has them.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted && c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
      rows.back().back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c == ',') {
      rows.back().emplace_back();
    } else if (!quoted && c == '\n') {
      rows.emplace_back(1);
    } else {
      rows.back().back() += c;
    }
  }
  if (rows.back() == std::vector<std::string>(1)) {
    rows.pop_back();
  }
  return rows;
}

// The table's columns for each frame and vertebra, as printed: place, position, rotation,
// scaling.
std::map<std::pair<int, std::string>, std::vector<std::string>> TableColumns(
    const std::string& table) {
  std::map<std::pair<int, std::string>, std::vector<std::string>> columns;
  std::istringstream lines(table);
  std::string line;
  int frame = 0;
  bool inFrame = false;
  while (std::getline(lines, line)) {
    if (line.rfind("frame ", 0) == 0) {
      frame = std::stoi(line.substr(6));
      std::getline(lines, line);  // the headings
      inFrame = true;
      continue;
    }
    if (line.empty() || line.rfind("log", 0) == 0 || line.rfind("  ", 0) == 0) {
      inFrame = false;
    }
    if (inFrame) {
      std::istringstream words(line);
      std::string name;
      words >> name;
      std::vector<std::string>& kept = columns[{frame, name}];
      for (std::string word; kept.size() < 10 && words >> word;) {
        kept.push_back(word);
      }
    }
  }
  return columns;
}

bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The CSV read back gives the JSON report's doubles to the last bit (a value the JSON writes as
// null is not finite in the CSV), and the Euler angles the table prints.
TEST(OutputFiles, TheCsvReadsBackAsTheJsonBitForBit) {
  const fs::path folder = EmptyFolder("csv_read_back");
  for (const char* scene :
       {"examples/tail_by_index.json", "examples/s_curve_stretch.json",
        "examples/straight_spine.json", "tests/runner/fixtures/flipping_target.json",
        "tests/runner/fixtures/two_spines.json"}) {
    const fs::path json = folder / "report.json";
    const fs::path csv = folder / "report.csv";
    const RigRun run =
        RunRig(std::string(scene) + " --json '" + json.string() + "' --csv '" + csv.string() + "'");
    ASSERT_EQ(run.exitCode, 0) << scene << ": " << run.err;
    const nlohmann::json report = nlohmann::json::parse(ReadText(json));
    const std::vector<std::vector<std::string>> rows = ReadCsv(ReadText(csv));
    const auto table = TableColumns(run.out);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0],
              std::vector<std::string>({"frame", "name", "place", "position_x", "position_y",
                                        "position_z", "quaternion_x", "quaternion_y",
                                        "quaternion_z", "quaternion_w", "rotation_x", "rotation_y",
                                        "rotation_z", "scaling_x", "scaling_y", "scaling_z"}));
    std::size_t row = 1;
    for (const auto& frame : report["frames"]) {
      for (const auto& vertebra : frame["vertebrae"]) {
        ASSERT_LT(row, rows.size()) << scene;
        const std::vector<std::string>& fields = rows[row++];
        ASSERT_EQ(fields.size(), 16u) << scene << " row " << row;
        const std::string where = std::string(scene) + " frame " + fields[0] + " " + fields[1];
        EXPECT_EQ(fields[0], std::to_string(frame["frame"].get<int>())) << where;
        EXPECT_EQ(fields[1], vertebra["name"].get<std::string>()) << where;
        std::vector<const nlohmann::json*> values = {&vertebra["percentage"]};
        for (const char* key : {"position", "quaternion"}) {
          for (const auto& value : vertebra[key]) {
            values.push_back(&value);
          }
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
          const double read = std::strtod(fields[2 + i].c_str(), nullptr);
          if (values[i]->is_null()) {
            EXPECT_FALSE(std::isfinite(read)) << where << " field " << 2 + i;
          } else {
            EXPECT_TRUE(SameBits(read, values[i]->get<double>())) << where << " field " << 2 + i;
          }
        }
        for (std::size_t i = 0; i < 3; ++i) {
          EXPECT_TRUE(SameBits(std::strtod(fields[13 + i].c_str(), nullptr),
                               vertebra["scaling"][i].get<double>()))
              << where;
          const std::vector<std::string>& printed =
              table.at({frame["frame"].get<int>(), vertebra["name"]});
          EXPECT_EQ(runner::TableNumber(std::strtod(fields[10 + i].c_str(), nullptr)),
                    printed.at(4 + i))
              << where;
        }
      }
    }
    EXPECT_EQ(row, rows.size()) << scene;
  }
}

}  // namespace
