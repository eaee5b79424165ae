#include "runner/checks/curve_place.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace runner {
namespace {

// Samples per knot span before the bends are split, and the bounds on their number.
constexpr int kSamplesPerSpan = 4;
constexpr int kFewestSamples = 16;
constexpr int kMostInitialSamples = 256;
// A stretch whose chord is shorter than this share of its arc bends enough to be split, so that
// no stretch between two samples turns so far that the distance along it has two minima.
constexpr double kStraightEnough = 0.98;
constexpr int kMaxSplits = 6;
// Segments per run of the scan for the nearest sample.
constexpr std::size_t kSegmentsPerRun = 4;
// The arc length a sampled stretch may have beyond its share of the curve's length: the
// arc-length parametrisation places points to about 1e-9 of the length, at each end.
constexpr double kArcLengthSlack = 4e-9;
// The search stops when its bracket is this narrow (percent), or when a Newton step is this
// share of the stretch: the step after it would be far below the bracket's width.
constexpr double kBracketWidth = 1e-11;
constexpr double kLastStepShare = 1e-7;
// Within this share of the curve's length of the curve, a point counts as on it, where Newton's
// method converges fastest; there it stops once the next step would be below kTargetError percent.
constexpr double kOnCurve = 1e-6;
constexpr double kTargetError = 1e-10;
constexpr int kMaxSearchSteps = 100;
// Distances within this share of the curve's size count as equally near (rounding).
constexpr double kEquallyNear = 1e-12;
// Places closer than this (percent) are one place found twice.
constexpr double kSamePlace = 1e-7;
// Directions whose cosines with the vertebra's axis differ by less than this run alike.
constexpr double kAlike = 1e-6;

Vector3 Minus(const Vector3& a, const Vector3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

double Dot(const Vector3& a, const Vector3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double Distance(const Vector3& a, const Vector3& b) {
  const Vector3 d = Minus(a, b);
  return std::sqrt(Dot(d, d));
}

// The homogeneous image (x, y, z, w) of the row vector (v, last) under the matrix.
std::array<double, 4> Homogeneous(const host::Point3& v, double last,
                                  const XSI::MATH::CMatrix4& matrix) {
  std::array<double, 4> h;
  for (int c = 0; c < 4; ++c) {
    h[static_cast<std::size_t>(c)] = v.x * matrix.GetValue(0, c) + v.y * matrix.GetValue(1, c) +
                                     v.z * matrix.GetValue(2, c) + last * matrix.GetValue(3, c);
  }
  return h;
}

// How much the matrix can lengthen a vector of the curve's space at most: the largest singular
// value of its linear part, bounded from above by the Gershgorin circles of AᵀA. Infinite for a
// projective matrix, whose stretch depends on the place.
double LargestStretch(const XSI::MATH::CMatrix4& m) {
  if (m.GetValue(0, 3) != 0.0 || m.GetValue(1, 3) != 0.0 || m.GetValue(2, 3) != 0.0 ||
      m.GetValue(3, 3) == 0.0) {
    return std::numeric_limits<double>::infinity();
  }
  double largest = 0.0;
  for (int j = 0; j < 3; ++j) {
    double row = 0.0;
    for (int k = 0; k < 3; ++k) {
      double entry = 0.0;
      for (int i = 0; i < 3; ++i) {
        entry += m.GetValue(i, j) * m.GetValue(i, k);
      }
      row += std::fabs(entry);
    }
    largest = std::max(largest, row);
  }
  return std::sqrt(largest) / std::fabs(m.GetValue(3, 3));
}

int KnotSpanCount(const host::NurbsCurve& curve) {
  const std::vector<double>& knots = curve.Knots();
  int spans = 0;
  for (std::size_t i = static_cast<std::size_t>(curve.Degree()); i < curve.ControlPoints().size();
       ++i) {
    spans += knots[i] < knots[i + 1] ? 1 : 0;
  }
  return spans;
}

}  // namespace

Vector3 ToWorld(const host::Point3& point, const XSI::MATH::CMatrix4& matrix) {
  auto m = [&](int row, int column) { return matrix.GetValue(row, column); };
  const double x = point.x * m(0, 0) + point.y * m(1, 0) + point.z * m(2, 0) + m(3, 0);
  const double y = point.x * m(0, 1) + point.y * m(1, 1) + point.z * m(2, 1) + m(3, 1);
  const double z = point.x * m(0, 2) + point.y * m(1, 2) + point.z * m(2, 2) + m(3, 2);
  const double w = point.x * m(0, 3) + point.y * m(1, 3) + point.z * m(2, 3) + m(3, 3);
  return {x / w, y / w, z / w};
}

std::vector<Vector3> SampleCurve(const host::NurbsCurve& curve, const XSI::MATH::CMatrix4& matrix,
                                 int count) {
  std::vector<Vector3> points;
  for (int i = 0; i < count; ++i) {
    const double percentage = 100.0 * i / (count - 1);
    points.push_back(ToWorld(curve.EvaluatePositionFromPercentage(percentage).position, matrix));
  }
  return points;
}

WorldCurve::WorldCurve(const host::NurbsCurve& curve, const XSI::MATH::CMatrix4& matrix)
    : curve_(curve), matrix_(matrix), length_(curve.GetLength()) {
  if (!(length_ > 0.0) || !std::isfinite(length_)) {
    return;  // a curve of length 0: every place is its start
  }
  const int initial =
      std::clamp(kSamplesPerSpan * KnotSpanCount(curve), kFewestSamples, kMostInitialSamples);
  // Room for a split of every second stretch, so that a curve rebuilt on every frame mostly
  // allocates each list once.
  const std::size_t room = static_cast<std::size_t>(initial) * 3 / 2 + 1;
  samples_.reserve(room);
  strays_.reserve(room);
  runs_.reserve(room / kSegmentsPerRun + 1);
  samples_.push_back(PlaceAt(0.0));
  for (int k = 1; k <= initial; ++k) {
    // The last sample is at exactly 100, the curve's exact end.
    Subdivide(samples_.back(), PlaceAt(k == initial ? 100.0 : 100.0 * k / initial), 0);
  }
  // The curve between two samples lies within the ellipsoid whose foci are the samples and whose
  // major axis is the arc's length, so within its half minor axis of their chord; the matrix
  // stretches that by at most LargestStretch.
  const double stretch = LargestStretch(matrix);
  const double perPercent = length_ / 100.0;
  for (std::size_t i = 0; i + 1 < samples_.size(); ++i) {
    const Place& a = samples_[i];
    const Place& b = samples_[i + 1];
    const double arc = (b.percentage - a.percentage) * perPercent + kArcLengthSlack * length_;
    const Vector3 chord = Minus(b.local, a.local);
    const double halfMinorAxis = 0.5 * std::sqrt(std::max(arc * arc - Dot(chord, chord), 0.0));
    strays_.push_back(std::isfinite(stretch) ? stretch * halfMinorAxis
                                             : std::numeric_limits<double>::infinity());
    worldSize_ += Distance(a.position, b.position);
  }
  // Each run's ball is centred on its samples' mean and holds every sample and, with the largest
  // stray, the curve between them (a chord lies inside any ball that holds its ends).
  for (std::size_t first = 0; first + 1 < samples_.size(); first += kSegmentsPerRun) {
    const std::size_t last = std::min(first + kSegmentsPerRun, samples_.size() - 1);
    Run run;
    run.first = first;
    for (std::size_t i = first; i <= last; ++i) {
      for (std::size_t c = 0; c < 3; ++c) {
        run.center[c] += samples_[i].position[c] / static_cast<double>(last - first + 1);
      }
    }
    double stray = 0.0;
    for (std::size_t i = first; i <= last; ++i) {
      run.radius = std::max(run.radius, Distance(samples_[i].position, run.center));
      stray = i < last ? std::max(stray, strays_[i]) : stray;
    }
    run.radius += stray;
    runs_.push_back(run);
  }
}

WorldCurve::Place WorldCurve::PlaceAt(double percentage) const {
  const host::CurveDerivatives d = curve_.Evaluate(curve_.ParameterFromPercentage(percentage));
  Place place;
  place.percentage = percentage;
  place.local = {d.position.x, d.position.y, d.position.z};
  place.position = ToWorld(d.position, matrix_);
  const double speed = host::Length(d.firstDerivative);
  if (!(speed > curve_.VanishingSpeed())) {
    return place;
  }
  // With σ = |C'|, du/ds = 1 / σ and d2u/ds2 = -(C' · C'') / σ^4; then the quotient rule of the
  // homogeneous divide.
  const double slope = 1.0 / speed;
  const double bend =
      -host::Dot(d.firstDerivative, d.secondDerivative) * (slope * slope) * (slope * slope);
  const host::Point3 velocity = slope * d.firstDerivative;
  const host::Point3 acceleration = (slope * slope) * d.secondDerivative + bend * d.firstDerivative;
  const std::array<double, 4> h = Homogeneous(d.position, 1.0, matrix_);
  const std::array<double, 4> hv = Homogeneous(velocity, 0.0, matrix_);
  const std::array<double, 4> ha = Homogeneous(acceleration, 0.0, matrix_);
  for (std::size_t c = 0; c < 3; ++c) {
    place.velocity[c] = (hv[c] - place.position[c] * hv[3]) / h[3];
    place.acceleration[c] =
        (ha[c] - 2.0 * place.velocity[c] * hv[3] - place.position[c] * ha[3]) / h[3];
  }
  return place;
}

void WorldCurve::Subdivide(const Place& start, const Place& end, int depth) {
  const double arc = (end.percentage - start.percentage) * length_ / 100.0;
  const Vector3 chord = Minus(end.local, start.local);
  if (depth < kMaxSplits && Dot(chord, chord) < kStraightEnough * kStraightEnough * arc * arc) {
    const Place middle = PlaceAt(0.5 * (start.percentage + end.percentage));
    Subdivide(start, middle, depth + 1);
    Subdivide(middle, end, depth + 1);
    return;
  }
  samples_.push_back(end);
}

double WorldCurve::HermiteSeed(const Place& a, const Place& b, const Vector3& position,
                               double along) const {
  // The quintic through both samples with their velocities and accelerations, in t from 0 at
  // `a` to 1 at `b`: P(t) = c0 + c1 t + ... + c5 t^5. It follows the curve to about the sixth
  // power of the stretch's length, so the nearest point on it is a close seed.
  const double arc = (b.percentage - a.percentage) * length_ / 100.0;
  std::array<Vector3, 6> c;
  for (std::size_t k = 0; k < 3; ++k) {
    const double rise = b.position[k] - a.position[k];
    const double v0 = a.velocity[k] * arc;
    const double v1 = b.velocity[k] * arc;
    const double a0 = a.acceleration[k] * arc * arc;
    const double a1 = b.acceleration[k] * arc * arc;
    c[0][k] = a.position[k];
    c[1][k] = v0;
    c[2][k] = 0.5 * a0;
    c[3][k] = 10.0 * rise - 6.0 * v0 - 4.0 * v1 - 1.5 * a0 + 0.5 * a1;
    c[4][k] = -15.0 * rise + 8.0 * v0 + 7.0 * v1 + 1.5 * a0 - a1;
    c[5][k] = 6.0 * rise - 3.0 * v0 - 3.0 * v1 - 0.5 * a0 + 0.5 * a1;
  }
  // Two Newton steps from the chord's nearest point: the model is not the curve, so more would
  // not make the seed closer.
  double t = along;
  for (int step = 0; step < 2; ++step) {
    Vector3 point{};
    Vector3 velocity{};
    Vector3 acceleration{};
    for (std::size_t k = 0; k < 3; ++k) {
      point[k] =
          c[0][k] + t * (c[1][k] + t * (c[2][k] + t * (c[3][k] + t * (c[4][k] + t * c[5][k]))));
      velocity[k] = c[1][k] + t * (2.0 * c[2][k] +
                                   t * (3.0 * c[3][k] + t * (4.0 * c[4][k] + t * 5.0 * c[5][k])));
      acceleration[k] =
          2.0 * c[2][k] + t * (6.0 * c[3][k] + t * (12.0 * c[4][k] + t * 20.0 * c[5][k]));
    }
    const Vector3 offset = Minus(point, position);
    const double slope = Dot(velocity, velocity) + Dot(offset, acceleration);
    if (!(slope > 0.0)) {
      break;
    }
    t = std::clamp(t - Dot(offset, velocity) / slope, 0.0, 1.0);
  }
  return t;
}

WorldCurve::Place WorldCurve::Refine(std::size_t segment, const Vector3& position,
                                     double seed) const {
  // Newton's method on the distance's derivative f = (P - x) · dP/ds, kept inside a bracket
  // [low, high] where f changes sign, bisecting when a Newton step would leave it.
  double low = samples_[segment].percentage;
  double high = samples_[segment + 1].percentage;
  const double width = high - low;
  const double perPercent = length_ / 100.0;
  double percentage = seed > low && seed < high ? seed : 0.5 * (low + high);
  Place place = PlaceAt(percentage);
  for (int step = 0; step < kMaxSearchSteps; ++step) {
    const Vector3 offset = Minus(place.position, position);
    const double f = Dot(offset, place.velocity);
    if (f == 0.0) {
      break;
    }
    (f < 0.0 ? low : high) = percentage;
    // df/dp, with s = p × length / 100.
    const double slope =
        (Dot(place.velocity, place.velocity) + Dot(offset, place.acceleration)) * perPercent;
    double next = slope > 0.0 ? percentage - f / slope : low;
    const bool newton = next > low && next < high;
    if (!newton) {
      next = 0.5 * (low + high);
    }
    // Next to the curve, Newton's error after a step of e is about C e^2 with C at most
    // 1.5 |P''| / |P'| (derivatives by s); four times that within the target stops at once.
    const double speedSquared = Dot(place.velocity, place.velocity);
    const double stepError = 6.0 *
                             std::sqrt(Dot(place.acceleration, place.acceleration) / speedSquared) *
                             perPercent * (next - percentage) * (next - percentage);
    // The offset across the curve: along it, the step takes it away.
    const double across = Dot(offset, offset) - f * f / speedSquared;
    const bool onCurve = across <= kOnCurve * kOnCurve * speedSquared * length_ * length_;
    if (high - low <= kBracketWidth ||
        (newton && std::fabs(next - percentage) <= kLastStepShare * width) ||
        (newton && onCurve && stepError <= kTargetError)) {
      // The position stays that of the last evaluation: nearer by a second-order amount.
      place.percentage = next;
      break;
    }
    percentage = next;
    place = PlaceAt(percentage);
  }
  return place;
}

CurvePlace WorldCurve::NearestPlace(const Vector3& position, double hint,
                                    const PlaceTieBreaks& ties) const {
  if (!std::isfinite(position[0]) || !std::isfinite(position[1]) || !std::isfinite(position[2])) {
    return {std::numeric_limits<double>::quiet_NaN(), {}};
  }
  if (samples_.size() < 2) {
    return {};
  }
  const double tolerance = kEquallyNear * worldSize_;
  bool tiesAsked = false;
  // The direction, asked for once and only where passes are as near and the intended percentage
  // does not tell them apart.
  std::optional<Vector3> direction;
  double directionLength = 0.0;
  // How well a place's direction matches `direction`: the cosine of the angle between them.
  auto alignment = [&](const Place& place) {
    if (!direction) {
      direction = ties.direction();
      directionLength = std::sqrt(Dot(*direction, *direction));
    }
    const double speed = std::sqrt(Dot(place.velocity, place.velocity));
    return speed > 0.0 && directionLength > 0.0
               ? Dot(place.velocity, *direction) / (speed * directionLength)
               : 0.0;
  };
  // The intended percentage, asked for once and only where passes are as near.
  std::optional<double> meant;
  auto intendedPercentage = [&] {
    if (!meant) {
      // std::clamp keeps a NaN.
      meant = std::clamp(ties.intended(), 0.0, 100.0);
    }
    return *meant;
  };
  // Whether place `a` at distance `da` is to be reported rather than `b` at `db`.
  auto better = [&](const Place& a, double da, const Place& b, double db) {
    if (std::fabs(da - db) > tolerance || std::fabs(a.percentage - b.percentage) <= kSamePlace) {
      return da < db;
    }
    tiesAsked = true;
    if (const double target = intendedPercentage(); std::isfinite(target)) {
      const double fromTargetA = std::fabs(a.percentage - target);
      const double fromTargetB = std::fabs(b.percentage - target);
      if (std::fabs(fromTargetA - fromTargetB) > kSamePlace) {
        return fromTargetA < fromTargetB;
      }
    }
    const double alignA = alignment(a);
    const double alignB = alignment(b);
    if (std::fabs(alignA - alignB) > kAlike) {
      return alignA > alignB;
    }
    const double fromHintA = std::fabs(a.percentage - hint);
    const double fromHintB = std::fabs(b.percentage - hint);
    return fromHintA != fromHintB ? fromHintA < fromHintB : a.percentage < b.percentage;
  };

  // One pass over the samples finds the nearest one, by squared distances, and the stretches
  // where the distance falls at the first sample and rises at the second: between two samples the
  // nearest point can only be inside such a stretch. A run of samples whose ball lies farther than
  // a sample already known to be near (the one at `hint` to begin with) is skipped: none of its
  // samples or stretches can be as near within the tolerance. A curve that winds back and forth
  // past the position more often than there is room for is searched again stretch by stretch.
  constexpr std::size_t kMostCandidates = 32;
  std::array<std::size_t, kMostCandidates> candidates;
  std::size_t candidateCount = 0;
  bool tooManyCandidates = false;
  std::size_t nearestSample = 0;
  double nearestSquared = std::numeric_limits<double>::infinity();
  double secondSquared = std::numeric_limits<double>::infinity();
  const auto atHint = std::lower_bound(
      samples_.begin(), samples_.end(), hint,
      [](const Place& sample, double percentage) { return sample.percentage < percentage; });
  double bound =
      Distance(atHint != samples_.end() ? atHint->position : samples_.back().position, position);
  for (std::size_t r = 0; r < runs_.size(); ++r) {
    const Run& run = runs_[r];
    const std::size_t last = r + 1 < runs_.size() ? runs_[r + 1].first : samples_.size() - 1;
    if (Distance(run.center, position) - run.radius > bound + tolerance) {
      continue;
    }
    double falling =
        Dot(Minus(samples_[run.first].position, position), samples_[run.first].velocity);
    for (std::size_t i = run.first; i <= last; ++i) {
      const Vector3 offset = Minus(samples_[i].position, position);
      const double squared = Dot(offset, offset);
      // A run's first sample is met twice when the run before was scanned too: the second time
      // it is not its own second nearest.
      if (squared < nearestSquared) {
        secondSquared = nearestSquared;
        nearestSquared = squared;
        nearestSample = i;
      } else if (squared < secondSquared && i != nearestSample) {
        secondSquared = squared;
      }
      const double rising = Dot(offset, samples_[i].velocity);
      if (i > run.first && falling < 0.0 && rising > 0.0) {
        if (candidateCount < kMostCandidates) {
          candidates[candidateCount++] = i - 1;
        } else {
          tooManyCandidates = true;
        }
      }
      falling = rising;
    }
    bound = std::min(bound, std::sqrt(nearestSquared));
  }
  // `nearest` is the smallest distance found; `chosen` the place to report, as near within the
  // tolerance. Samples as near as the nearest within the tolerance come only from a curve that
  // passes the same place twice.
  double nearest = std::sqrt(nearestSquared);
  const double tieSquared = (nearest + tolerance) * (nearest + tolerance);
  Place chosen = samples_[nearestSample];
  double chosenDistance = nearest;
  for (std::size_t i = 0; secondSquared <= tieSquared && i < samples_.size(); ++i) {
    const Vector3 offset = Minus(samples_[i].position, position);
    if (i != nearestSample && Dot(offset, offset) <= tieSquared) {
      const double distance = std::sqrt(Dot(offset, offset));
      if (better(samples_[i], distance, chosen, chosenDistance)) {
        chosen = samples_[i];
        chosenDistance = distance;
      }
    }
  }
  // Each candidate stretch is searched where its chord comes near enough.
  auto search = [&](std::size_t i) {
    const Place& a = samples_[i];
    const Place& b = samples_[i + 1];
    const Vector3 chord = Minus(b.position, a.position);
    const double chordSquared = Dot(chord, chord);
    const double along =
        chordSquared > 0.0
            ? std::clamp(Dot(Minus(position, a.position), chord) / chordSquared, 0.0, 1.0)
            : 0.0;
    const Vector3 onChord = {a.position[0] + along * chord[0], a.position[1] + along * chord[1],
                             a.position[2] + along * chord[2]};
    if (Distance(onChord, position) - strays_[i] > nearest + tolerance) {
      return;
    }
    const double seed = HermiteSeed(a, b, position, along);
    const Place found = Refine(i, position, a.percentage + seed * (b.percentage - a.percentage));
    const double distance = Distance(found.position, position);
    nearest = std::min(nearest, distance);
    if (better(found, distance, chosen, chosenDistance)) {
      chosen = found;
      chosenDistance = distance;
    }
  };
  if (!tooManyCandidates) {
    for (std::size_t c = 0; c < candidateCount; ++c) {
      search(candidates[c]);
    }
  } else {
    double before = Dot(Minus(samples_.front().position, position), samples_.front().velocity);
    for (std::size_t i = 0; i + 1 < samples_.size(); ++i) {
      const double after = Dot(Minus(samples_[i + 1].position, position), samples_[i + 1].velocity);
      if (before < 0.0 && after > 0.0) {
        search(i);
      }
      before = after;
    }
  }
  const double speed = std::sqrt(Dot(chosen.velocity, chosen.velocity));
  const Vector3 along = speed > 0.0
                            ? Vector3{chosen.velocity[0] / speed, chosen.velocity[1] / speed,
                                      chosen.velocity[2] / speed}
                            : Vector3{};
  return {chosen.percentage, along, tiesAsked};
}

double NearestCurvePercentage(const host::NurbsCurve& curve, const XSI::MATH::CMatrix4& matrix,
                              const Vector3& position) {
  return WorldCurve(curve, matrix).NearestPercentage(position);
}

}  // namespace runner
