#include "runner/checks/spine_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "runner/checks/warning_runs.h"
#include "runner/quaternion_math.h"

namespace runner {
namespace {

// The frame follows the curve from its first sample on; before it, a vertebra has the base's Y
// axis blended with the curve's, so a base that does not point along the curve shows there.
// (Further on, a vertebra's Y axis is blended between two samples' tangents and may lag a bend
// that tightens between them; that is not checked.)
constexpr double kFirstSamplePercentage = 100.0 / 31.0;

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
  // The common case in one pass: a NaN fails the comparison too.
  if (std::all_of(values, values + count,
                  [](double v) { return std::fabs(v) <= kLargestReportedMagnitude; })) {
    return nullptr;
  }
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

// Whether every value of the pose is finite and small enough: the common case, in one pass.
bool AllReportable(const VertebraPose& pose) {
  auto within = [](double v) { return std::fabs(v) <= kLargestReportedMagnitude; };
  auto allWithin = [&](const auto& values) {
    bool all = true;
    for (double v : values) {
      all &= within(v);
    }
    return all;
  };
  // Every value is looked at, without a branch per field.
  bool all = within(pose.percentage);
  all &= allWithin(pose.position);
  all &= allWithin(pose.rotation);
  all &= allWithin(pose.rotationDegrees);
  all &= allWithin(pose.scaling);
  return all;
}

void CheckFinite(const VertebraPose& pose, int frame, std::vector<RigWarning>& warnings) {
  if (AllReportable(pose)) {
    return;
  }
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
    if (field.values == &pose.percentage && !pose.onCurve) {
      continue;
    }
    if (const char* problem = ValueProblem(field.values, field.count)) {
      const std::string finding = std::string("its ") + field.name + " " + problem;
      warnings.push_back(HeldWarning(frame, 0.0, "vertebra " + pose.name, finding, finding));
    }
  }
}

// Whether the pose has what the flip checks compare: a finite rotation and a curve direction.
bool Comparable(const VertebraPose& pose) {
  return pose.written && AllFinite(pose.rotation.data(), 4) &&
         AllFinite(pose.curveDirection.data(), 3) &&
         Dot(pose.curveDirection, pose.curveDirection) > 0;
}

// How far `now` is turned from `before` beyond the smallest turn that carries the curve's
// direction at `before`'s place onto the direction at `now`'s, as the cosine of half the angle
// (HalfCosineToDegrees gives the angle).
// The directions are the curve's directions as Normalised gives them.
double UnexplainedTurnHalfCosine(const Quaternion& before, const Vector3& beforeDirection,
                                 const Quaternion& now, const Vector3& nowDirection) {
  // Equal directions give the bend (0, 0, 0, 1) exactly (their cross product is zero and
  // sqrt(x * x) is x), whose product leaves `before` as it is, up to the signs of zeros, which the
  // half cosine does not see: a curve that stands still costs one comparison.
  if (beforeDirection == nowDirection) {
    return OrientationChangeHalfCosine(before, now);
  }
  const Quaternion bend = RotationBetweenNormalised(beforeDirection, nowDirection);
  return OrientationChangeHalfCosine(Multiply(bend, before), now);
}

// Whether the turn UnexplainedTurnHalfCosine measures is surely below 74 degrees, far from any
// flip, without working it out. Angles between orientations obey the triangle inequality, so that
// turn is at most the bend's angle plus the turn from `before` to `now`: with the directions'
// cosine at least 0.8, and the squared half cosine from `before` to `now` at least 0.9, each is
// below 37 degrees, and the half cosine is above 0.8, beyond any rounding of it. The quaternions'
// squared lengths are kept away from overflow and underflow, where the half cosine's arithmetic
// is not that of the angles.
bool SurelyNoFlip(const Quaternion& before, const Vector3& beforeDirection, const Quaternion& now,
                  const Vector3& nowDirection) {
  if (!(Dot(beforeDirection, nowDirection) >= 0.8)) {
    return false;
  }
  const double beforeSquared =
      before[0] * before[0] + before[1] * before[1] + before[2] * before[2] + before[3] * before[3];
  const double nowSquared = now[0] * now[0] + now[1] * now[1] + now[2] * now[2] + now[3] * now[3];
  const double dot =
      before[0] * now[0] + before[1] * now[1] + before[2] * now[2] + before[3] * now[3];
  constexpr double kSmallest = 1e-100;
  constexpr double kLargest = 1e100;
  return beforeSquared >= kSmallest && beforeSquared <= kLargest && nowSquared >= kSmallest &&
         nowSquared <= kLargest && dot * dot >= 0.9 * beforeSquared * nowSquared;
}

double HalfCosineToDegrees(double halfCosine) {
  return 2.0 * std::acos(halfCosine) * kDegreesPerRadian;
}

// The half-angle cosine above which a turn is surely not more than `degrees`: the threshold's
// cosine with a margin far above rounding, so that near it the angle itself decides. A turn is at
// most 180 degrees, so beyond that every cosine is above.
double SurelyWithinHalfCosine(double degrees) {
  return degrees < 181.0 ? std::cos(0.5 * degrees / kDegreesPerRadian) + 1e-9 : -1.0;
}

double CurveTurn(const VertebraPose& before, const VertebraPose& now) {
  return std::acos(std::clamp(Dot(before.curveDirection, now.curveDirection), -1.0, 1.0)) *
         kDegreesPerRadian;
}

// The angle in degrees between the vertebra's Y axis and the curve's direction at its place.
double AxisOffCurve(const VertebraPose& pose) {
  const Vector3 y = Normalised(YAxisOf(NormalisedQuaternion(pose.rotation)));
  return std::acos(std::clamp(Dot(y, pose.curveDirection), -1.0, 1.0)) * kDegreesPerRadian;
}

// How far the base and the target of `chain` turned between the two frames' drivers, in
// degrees; 0 for a chain without drivers in either frame.
double DriversTurn(const std::vector<ChainDrivers>& before, const std::vector<ChainDrivers>& now,
                   const std::string& chain) {
  auto find = [&](const std::vector<ChainDrivers>& list) -> const ChainDrivers* {
    for (const ChainDrivers& drivers : list) {
      if (drivers.chain == chain) {
        return &drivers;
      }
    }
    return nullptr;
  };
  const ChainDrivers* a = find(before);
  const ChainDrivers* b = find(now);
  if (a == nullptr || b == nullptr) {
    return 0.0;
  }
  const double turn =
      OrientationChangeDegrees(a->base, b->base) + OrientationChangeDegrees(a->target, b->target);
  return std::isfinite(turn) ? turn : 0.0;
}

}  // namespace

void SpineChecker::Check(const FrameReport& frame, std::vector<RigWarning>& warnings) {
  static const double neighbourWithin = SurelyWithinHalfCosine(kFlipDegrees);
  comparable_.resize(frame.vertebrae.size());
  directions_.resize(frame.vertebrae.size());
  namesKept_.resize(frame.vertebrae.size());
  chainOf_.assign(frame.vertebrae.size(), kNoChain);
  for (std::size_t i = 0; i < frame.vertebrae.size(); ++i) {
    const VertebraPose& pose = frame.vertebrae[i];
    if (pose.written) {
      CheckFinite(pose, frame.frame, warnings);
    }
    comparable_[i] = Comparable(pose);
    // Each direction is compared up to four times: it is scaled once.
    directions_[i] = comparable_[i] ? Normalised(pose.curveDirection) : Vector3{};
    // The names are compared once, for the frame-to-frame checks and for keeping them.
    namesKept_[i] =
        i < previous_.size() && previous_[i].name == pose.name && previous_[i].chain == pose.chain;
  }
  const std::vector<std::vector<std::size_t>>& chains = chains_.Of(frame.vertebrae);
  for (std::size_t c = 0; c < chains.size(); ++c) {
    const std::vector<std::size_t>& chain = chains[c];
    for (std::size_t index : chain) {
      chainOf_[index] = c;
    }
    for (std::size_t index : chain) {
      const VertebraPose& pose = frame.vertebrae[index];
      const double off =
          comparable_[index] && pose.percentage < kFirstSamplePercentage ? AxisOffCurve(pose) : 0.0;
      if (off > kMisalignedDegrees) {
        static const std::string kMustPoint =
            " degrees away from the curve's start: the base's Y axis must point along the curve's "
            "start";
        warnings.push_back(HeldWarning(frame.frame, off, "vertebra " + pose.name,
                                       "its Y axis points " + Degrees(off) + kMustPoint,
                                       "its Y axis points {}" + kMustPoint));
      }
    }
    for (std::size_t k = 1; k < chain.size(); ++k) {
      if (!comparable_[chain[k - 1]] || !comparable_[chain[k]]) {
        continue;
      }
      const VertebraPose& before = frame.vertebrae[chain[k - 1]];
      const VertebraPose& pose = frame.vertebrae[chain[k]];
      if (SurelyNoFlip(before.rotation, directions_[chain[k - 1]], pose.rotation,
                       directions_[chain[k]])) {
        continue;
      }
      const double halfCosine = UnexplainedTurnHalfCosine(
          before.rotation, directions_[chain[k - 1]], pose.rotation, directions_[chain[k]]);
      if (halfCosine > neighbourWithin) {
        continue;
      }
      const double unexplained = HalfCosineToDegrees(halfCosine);
      if (unexplained > kFlipDegrees) {
        const std::string neighbour = " degrees from its neighbour " + before.name;
        warnings.push_back(HeldWarning(
            frame.frame, unexplained, "flip: vertebra " + pose.name,
            "turned by " + Degrees(unexplained) + neighbour + " beyond the curve's own turn of " +
                Degrees(CurveTurn(before, pose)) + " degrees between them",
            "turned by {}" + neighbour + " beyond the curve's own turn between them"));
      }
    }
  }
  // A chain's vertebrae follow each other, so its drivers' turn is found once for all of them.
  // The chain, by its index in `chains`, whose drivers' turn `drivers` is.
  std::size_t driversChain = kNoChain;
  double drivers = 0.0;
  double driversWithin = SurelyWithinHalfCosine(kFlipDegrees);
  // Only the frame just before is compared: after a jump (a scrub, or the same frame again) the
  // vertebrae may turn any way without a flip between frames.
  const bool followsPrevious =
      hasPrevious_ && static_cast<long long>(frame.frame) == previousFrame_ + 1LL;
  for (std::size_t i = 0; followsPrevious && i < frame.vertebrae.size() && i < previous_.size();
       ++i) {
    const PreviousPose& before = previous_[i];
    const VertebraPose& pose = frame.vertebrae[i];
    if (!before.comparable || !comparable_[i] || !namesKept_[i]) {
      continue;
    }
    // A comparable vertebra is written, so in the chain of its blob's name.
    if (driversChain != chainOf_[i]) {
      drivers = DriversTurn(previousDrivers_, frame.drivers, pose.chain);
      driversWithin = SurelyWithinHalfCosine(kFlipDegrees + drivers);
      driversChain = chainOf_[i];
    }
    // Whatever the drivers did, the threshold is a turn of more than kFlipDegrees.
    if (SurelyNoFlip(before.rotation, before.direction, pose.rotation, directions_[i])) {
      continue;
    }
    const double halfCosine =
        UnexplainedTurnHalfCosine(before.rotation, before.direction, pose.rotation, directions_[i]);
    if (halfCosine > driversWithin) {
      continue;
    }
    const double unexplained = HalfCosineToDegrees(halfCosine);
    if (unexplained > kFlipDegrees + drivers) {
      const double curveTurn =
          std::acos(std::clamp(Dot(before.direction, directions_[i]), -1.0, 1.0)) *
          kDegreesPerRadian;
      warnings.push_back(HeldWarning(
          frame.frame, unexplained, "flip: vertebra " + pose.name,
          "turned by " + Degrees(unexplained) + " degrees since frame " +
              std::to_string(previousFrame_) + " beyond the curve's own turn of " +
              Degrees(curveTurn) + " degrees at its place, more than its base and target turned (" +
              Degrees(drivers) + " degrees)",
          "turned by {} degrees from one frame to the next beyond the curve's own turn at its "
          "place, more than its base and target turned"));
    }
  }
  // A rig's names stay from frame to frame, so only those that changed are copied.
  previous_.resize(frame.vertebrae.size());
  for (std::size_t i = 0; i < frame.vertebrae.size(); ++i) {
    const VertebraPose& pose = frame.vertebrae[i];
    PreviousPose& kept = previous_[i];
    if (!namesKept_[i]) {
      AssignIfChanged(kept.name, pose.name);
      AssignIfChanged(kept.chain, pose.chain);
    }
    kept.rotation = pose.rotation;
    kept.direction = directions_[i];
    kept.comparable = comparable_[i];
  }
  previousDrivers_ = frame.drivers;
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
