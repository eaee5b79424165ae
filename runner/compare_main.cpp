// zelvar-compare: compares two JSON reports of zelvar-rig value by value, for a rigger checking
// that an edit changed nothing (or nothing beyond a tolerance) and for a studio's tests of its
// rigs. Exit 0: they agree; 1: they differ; 2: they cannot be compared.
#include <cmath>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "runner/compare/comparison_text.h"
#include "runner/compare/file_comparison.h"

namespace {

constexpr int kExitAgree = 0;
constexpr int kExitDiffer = 1;
constexpr int kExitTrouble = 2;

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Compares two JSON reports of zelvar-rig (--json): every vertebra's percentage, position, "
      "quaternion, rotationDegrees, scaling and written flag in every frame. Exits with 0 when "
      "every value agrees, 1 when some differ, 2 when the reports cannot be compared."};
  std::string pathA;
  std::string pathB;
  runner::CompareOptions options;
  app.add_option("A", pathA, "The first report")->required();
  app.add_option("B", pathB, "The second report")->required();
  app.add_option("--tolerance", options.tolerance,
                 "The largest difference by which two numbers still agree (absolute); 0 asks for "
                 "the same bits")
      ->capture_default_str();
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& help) {
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    std::cerr << "zelvar-compare: error: " << error.what()
              << "\nRun with --help for more information.\n";
    return kExitTrouble;
  }
  if (!std::isfinite(options.tolerance) || options.tolerance < 0.0) {
    std::cerr << "zelvar-compare: error: --tolerance takes a finite number of at least 0, got "
              << options.tolerance << "\n";
    return kExitTrouble;
  }
  // Both reports are read side by side, each on a thread of its own, a few frames ahead.
  const runner::FileComparison compared = runner::CompareReportFiles(pathA, pathB, options);
  if (!compared.error.empty()) {
    std::cerr << "zelvar-compare: error: " << compared.error << "\n";
    return kExitTrouble;
  }
  const runner::ReportComparison& comparison = compared.comparison;
  if (!comparison.trouble.empty()) {
    std::cerr << "zelvar-compare: error: " << pathA << " and " << pathB
              << " cannot be compared: " << comparison.trouble << "\n";
    return kExitTrouble;
  }
  std::cout << runner::ComparisonText(comparison, pathA, pathB, options.tolerance);
  return comparison.differenceCount == 0 ? kExitAgree : kExitDiffer;
}
