// zelvar-compare: compares two JSON reports of zelvar-rig value by value, for a rigger checking
// that an edit changed nothing (or nothing beyond a tolerance) and for a studio's tests of its
// rigs. Exit 0: they agree; 1: they differ; 2: they cannot be compared.
#include <iostream>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "runner/compare/command_line_values.h"
#include "runner/compare/comparison_text.h"
#include "runner/compare/file_comparison.h"
#include "runner/help_format.h"

namespace {

constexpr int kExitAgree = 0;
constexpr int kExitDiffer = 1;
constexpr int kExitTrouble = 2;

constexpr const char* kHelpFooter = R"(Exit codes:
  0  every value agrees
  1  some values differ
  2  the reports cannot be compared (unreadable, other frames or vertebrae), or
     the command line is wrong

Examples:
  Check that an edit of a rig changed nothing:
    zelvar-compare before.json after.json

  Check a farm chunk of frames 101 to 200 against the whole run, within 1e-9:
    zelvar-compare whole.json chunk.json --frames 101:200 --tolerance 1e-9

  Compare a run written to standard output with a kept report:
    zelvar-rig rig.json --quiet --json - | zelvar-compare kept.json -
)";

int Trouble(const std::string& message) {
  std::cerr << "zelvar-compare: error: " << message << "\n";
  return kExitTrouble;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Compares two JSON reports of zelvar-rig (--json): every vertebra's percentage, position, "
      "quaternion, rotationDegrees, scaling and written flag in every frame.",
      "zelvar-compare"};
  app.formatter(std::make_shared<runner::WrappedHelpFormatter>());
  app.footer(kHelpFooter);
  app.set_version_flag("-V,--version", "zelvar-compare " ZELVAR_VERSION,
                       "Print the version and exit");
  std::string pathA;
  std::string pathB;
  std::string tolerance = "0";
  std::string frames;
  app.add_option("A", pathA, "The first report; - reads it from standard input")
      ->type_name("FILE")
      ->required();
  app.add_option("B", pathB, "The second report; - reads it from standard input")
      ->type_name("FILE")
      ->required();
  app.add_option("--tolerance", tolerance,
                 "The largest difference by which two numbers still agree (absolute); 0 asks for "
                 "the same bits")
      ->type_name("NUMBER")
      ->capture_default_str();
  app.add_option("--frames", frames,
                 "Compare only the frames A to B (\"A:B\") of each report, passing the others by")
      ->type_name("A:B");
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& done) {
    return app.exit(done);
  } catch (const CLI::ParseError& error) {
    std::cerr << "zelvar-compare: error: " << error.what()
              << "\nRun zelvar-compare --help for more information.\n";
    return kExitTrouble;
  }
  std::string error;
  runner::CompareOptions options;
  const std::optional<double> readTolerance = runner::ParseTolerance(tolerance, error);
  if (!readTolerance) {
    return Trouble(error);
  }
  options.tolerance = *readTolerance;
  if (!frames.empty()) {
    options.frames = runner::ParseFrameSpan(frames, error);
    if (!options.frames) {
      return Trouble(error);
    }
  }
  if (pathA == runner::kStandardInput && pathB == runner::kStandardInput) {
    return Trouble("only one of the reports can be read from standard input (-)");
  }
  // Both reports are read side by side, each on a thread of its own, a few frames ahead.
  const runner::FileComparison compared = runner::CompareReportFiles(pathA, pathB, options);
  if (!compared.error.empty()) {
    return Trouble(compared.error);
  }
  const std::string nameA = runner::ReportName(pathA);
  const std::string nameB = runner::ReportName(pathB);
  const runner::ReportComparison& comparison = compared.comparison;
  if (!comparison.trouble.empty()) {
    return Trouble(nameA + " and " + nameB + " cannot be compared: " + comparison.trouble);
  }
  std::cout << runner::ComparisonText(comparison, nameA, nameB, options.tolerance);
  return comparison.differenceCount == 0 ? kExitAgree : kExitDiffer;
}
