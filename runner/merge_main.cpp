// zelvar-merge: joins the chunk reports of one farm run (zelvar-rig --frames A:B on several
// machines) into the report of the whole run, for a pipeline that splits a long run. Exit 0: the
// chunks were merged; 1: chunks disagree where they overlap; 2: they cannot be merged.
#include <csignal>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "runner/help_format.h"
#include "runner/merge/csv_merge.h"
#include "runner/merge/report_merge.h"
#include "runner/outputs/output_file.h"

namespace {

constexpr int kExitMerged = 0;
constexpr int kExitDisagree = 1;
constexpr int kExitTrouble = 2;

constexpr const char* kHelpFooter =
    R"(The chunks may be given in any order. They must be of one scene, plug-in and
version, and cover their frames without a gap; frames that chunks share must
agree to the bit. JSON chunks are merged into a JSON report, CSV into a CSV.

Exit codes:
  0  the chunks were merged
  1  chunks disagree where they overlap (nothing is written)
  2  the chunks cannot be merged (unreadable, a gap, other scenes or plug-ins,
     an output that cannot be written), or the command line is wrong

Examples:
  Join the reports of four machines:
    zelvar-merge part1.json part2.json part3.json part4.json -o whole.json

  Join the CSV of two chunks and check the result against a whole run:
    zelvar-merge a.csv b.csv -o merged.csv
)";

int Trouble(const std::string& message) {
  std::cerr << "zelvar-merge: error: " << message << "\n";
  return kExitTrouble;
}

// Whether the chunk at `path` is CSV (its first byte not a JSON object's brace).
bool IsCsv(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  char first = 0;
  file >> first;  // past white space
  return file && first != '{';
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Joins the chunk reports of one run of zelvar-rig (each written with --frames A:B, as a "
      "farm splits a long run) into the report of the whole run.",
      "zelvar-merge"};
  app.formatter(std::make_shared<runner::WrappedHelpFormatter>());
  app.footer(kHelpFooter);
  app.set_version_flag("-V,--version", "zelvar-merge " ZELVAR_VERSION,
                       "Print the version and exit");
  std::vector<std::string> chunks;
  std::string output;
  bool quiet = false;
  app.add_option("CHUNK", chunks, "A chunk's JSON report (--json) or CSV (--csv)")
      ->type_name("FILE")
      ->required();
  app.add_option("-o,--output", output, "Where the merged report is written; - is standard output")
      ->type_name("FILE")
      ->required();
  app.add_flag("-q,--quiet", quiet, "Print nothing but errors");
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& done) {
    return app.exit(done);
  } catch (const CLI::ParseError& error) {
    std::cerr << "zelvar-merge: error: " << error.what()
              << "\nRun zelvar-merge --help for more information.\n";
    return kExitTrouble;
  }
  std::vector<runner::NamedPath> inputs;
  for (const std::string& chunk : chunks) {
    if (chunk == runner::kStandardOutput) {
      return Trouble("a chunk is read twice, so it cannot come from standard input (-)");
    }
    inputs.push_back({"a chunk", chunk});
  }
  std::string error = runner::OutputPathClash({{"--output", output}}, inputs);
  if (!error.empty()) {
    return Trouble(error);
  }
  runner::RemoveTemporaryFilesOnSignals();
  // A closed pipe fails the write to it, which ends the merge with its message, as a failed write
  // to a file does, instead of ending the process without a word.
  std::signal(SIGPIPE, SIG_IGN);
  std::unique_ptr<runner::OutputFile> file =
      runner::OutputFile::Open(output, "merged report", error);
  if (file == nullptr) {
    return Trouble(error);
  }
  const bool csv = IsCsv(chunks.front());
  // Each chunk is read twice, a frame at a time: first for its frames and run, then to write.
  const runner::MergeOutcome outcome = csv ? runner::MergeCsvChunks(chunks, file->Stream())
                                           : runner::MergeReportChunks(chunks, file->Stream());
  if (outcome.kind != runner::MergeOutcome::Kind::kMerged) {
    std::cerr << "zelvar-merge: error: " << outcome.error << "\n";
    return outcome.kind == runner::MergeOutcome::Kind::kDisagree ? kExitDisagree : kExitTrouble;
  }
  if (!runner::FinishAndCommit({file.get()}, error)) {
    return Trouble(error);
  }
  if (!quiet) {
    // The merged report may be standard output: the summary goes beside it.
    (output == runner::kStandardOutput ? std::cerr : std::cout)
        << "zelvar-merge: merged " << outcome.chunks << (outcome.chunks == 1 ? " chunk" : " chunks")
        << " into " << output << ": frames " << outcome.first << " to " << outcome.last << "\n";
  }
  return kExitMerged;
}
