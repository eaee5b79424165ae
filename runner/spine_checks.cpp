#include "runner/spine_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace runner {
namespace {

std::string Degrees(double degrees) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", degrees);
  return text;
}

bool AllFinite(const double* values, std::size_t count) {
  return std::all_of(values, values + count, [](double v) { return std::isfinite(v); });
}

// Magnitudes above this overflow the table's fixed six-decimal columns (and lose every decimal
// in a double), so they are warned about like values that are not finite.
constexpr double kLargestReportedMagnitude = 1e15;

// What is wrong with `values`, or nothing: NaN before infinite before too large.
const char* ValueProblem(const double* values, std::size_t count) {
  if (std::any_of(values, values + count, [](double v) { return std::isnan(v); })) {
    return "became NaN";
  }
  if (!AllFinite(values, count)) {
    return "became infinite";
  }
  if (std::any_of(values, values + count,
                  [](double v) { return std::fabs(v) > kLargestReportedMagnitude; })) {
    return "is larger than 1e15 in magnitude";
  }
  return nullptr;
}

void CheckFinite(const VertebraPose& pose, int frame, std::vector<RigWarning>& warnings) {
  struct Field {
    const char* name;
    const double* values;
    std::size_t count;
  };
  const Field fields[] = {{"percentage", &pose.percentage, 1},
                          {"position", pose.position.data(), 3},
                          {"rotation", pose.rotation.data(), 4},
                          {"rotation angles", pose.rotationDegrees.data(), 3},
                          {"scaling", pose.scaling.data(), 3}};
  for (const Field& field : fields) {
    if (const char* problem = ValueProblem(field.values, field.count)) {
      warnings.push_back({"vertebra " + pose.name + ", frame " + std::to_string(frame) + ": its " +
                          field.name + " " + problem});
    }
  }
}

bool RotationFinite(const VertebraPose& pose) {
  return AllFinite(pose.rotation.data(), 4);
}

}  // namespace

double OrientationChangeDegrees(const Quaternion& a, const Quaternion& b) {
  const double lengths = std::sqrt((a[0] * a[0] + a[1] * a[1] + a[2] * a[2] + a[3] * a[3]) *
                                   (b[0] * b[0] + b[1] * b[1] + b[2] * b[2] + b[3] * b[3]));
  const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  const double cosine = std::min(1.0, std::fabs(dot) / lengths);
  return 2.0 * std::acos(cosine) * 57.29577951308232;
}

void SpineChecker::Check(const FrameReport& frame, std::vector<RigWarning>& warnings) {
  const VertebraPose* neighbour = nullptr;
  for (std::size_t i = 0; i < frame.vertebrae.size(); ++i) {
    const VertebraPose& pose = frame.vertebrae[i];
    if (!pose.written) {
      continue;
    }
    CheckFinite(pose, frame.frame, warnings);
    if (!RotationFinite(pose)) {
      neighbour = nullptr;
      continue;
    }
    if (neighbour != nullptr) {
      const double change = OrientationChangeDegrees(neighbour->rotation, pose.rotation);
      if (change > kFlipDegrees) {
        warnings.push_back({"flip: vertebra " + pose.name + ", frame " +
                            std::to_string(frame.frame) + ": turned by " + Degrees(change) +
                            " degrees from its neighbour " + neighbour->name});
      }
    }
    neighbour = &pose;
    if (hasPrevious_ && i < previous_.size()) {
      const VertebraPose& before = previous_[i];
      if (before.written && before.name == pose.name && RotationFinite(before)) {
        const double change = OrientationChangeDegrees(before.rotation, pose.rotation);
        if (change > kFlipDegrees) {
          warnings.push_back({"flip: vertebra " + pose.name + ", frame " +
                              std::to_string(frame.frame) + ": turned by " + Degrees(change) +
                              " degrees since frame " + std::to_string(previousFrame_)});
        }
      }
    }
  }
  previous_ = frame.vertebrae;
  previousFrame_ = frame.frame;
  hasPrevious_ = true;
}

std::vector<RigWarning> CheckSpine(const std::vector<FrameReport>& frames) {
  std::vector<RigWarning> warnings;
  SpineChecker checker;
  for (const FrameReport& frame : frames) {
    checker.Check(frame, warnings);
  }
  return warnings;
}

}  // namespace runner
