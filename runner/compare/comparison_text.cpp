#include "runner/compare/comparison_text.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace runner {
namespace {

std::string Number(double value) {
  return nlohmann::json(value).dump();
}

std::string Where(const ValueDifference& difference) {
  return "frame " + std::to_string(difference.frame) + ", vertebra " +
         nlohmann::json(difference.vertebra)
             .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
         ", " + difference.field;
}

std::string Amount(const ValueDifference& difference) {
  return std::isinf(difference.amount) ? "one of them null" : Number(difference.amount);
}

}  // namespace

std::string ComparisonText(const ReportComparison& comparison, const std::string& pathA,
                           const std::string& pathB, double tolerance) {
  std::string text;
  for (const std::string& note : comparison.notes) {
    text += "zelvar-compare: note: " + note + "\n";
  }
  const std::string extent =
      "(" + std::to_string(comparison.frames) + (comparison.frames == 1 ? " frame" : " frames") +
      " of " + std::to_string(comparison.vertebrae) +
      (comparison.vertebrae == 1 ? " vertebra" : " vertebrae") + " compared)";
  if (comparison.differenceCount == 0) {
    return text + pathA + " and " + pathB + " agree: every value " +
           (tolerance == 0.0 ? "the same to the bit " : "within " + Number(tolerance) + " ") +
           extent + "\n";
  }
  text += pathA + " (A) and " + pathB +
          " (B) differ: " + std::to_string(comparison.differenceCount) +
          (comparison.differenceCount == 1 ? " value differs" : " values differ") +
          (tolerance == 0.0 ? "" : " by more than " + Number(tolerance)) + " " + extent + "\n";
  text += "first differences:\n";
  for (const ValueDifference& difference : comparison.firstDifferences) {
    text += "  " + Where(difference) + ": " + difference.first + " in A, " + difference.second +
            " in B";
    if (difference.key != "written") {
      text += " (difference " + Amount(difference) + ")";
    }
    text += "\n";
  }
  if (comparison.differenceCount > comparison.firstDifferences.size()) {
    text += "  and " +
            std::to_string(comparison.differenceCount - comparison.firstDifferences.size()) +
            " more\n";
  }
  if (!comparison.largest.empty()) {
    text += "largest difference per field:\n";
    for (const ValueDifference& difference : comparison.largest) {
      text += "  " + difference.key + ": " + Amount(difference) + " at " + Where(difference) +
              " (" + difference.first + " in A, " + difference.second + " in B)\n";
    }
  }
  return text;
}

}  // namespace runner
