#pragma once
// Function curves: a value shaped by keys along an abscissa (time, or a percentage along a spine).
#include <optional>
#include <vector>

namespace host {

// How the segment that starts at a key runs to the next key.
enum class KeyInterpolation {
  kConstant,  // holds the key's value up to the next key
  kLinear,
  kCubic,  // Hermite cubic with the keys' slopes
};

// One key. For a cubic segment the slopes are in value per abscissa unit; a slope left empty is
// chosen automatically (see FCurve::Eval).
struct FCurveKey {
  FCurveKey() = default;
  FCurveKey(double keyTime, double keyValue,
            KeyInterpolation keyInterpolation = KeyInterpolation::kCubic,
            std::optional<double> keyInSlope = std::nullopt,
            std::optional<double> keyOutSlope = std::nullopt)
      : time(keyTime),
        value(keyValue),
        interpolation(keyInterpolation),
        inSlope(keyInSlope),
        outSlope(keyOutSlope) {}

  double time = 0.0;
  double value = 0.0;
  KeyInterpolation interpolation = KeyInterpolation::kCubic;
  std::optional<double> inSlope;   // slope arriving at this key
  std::optional<double> outSlope;  // slope leaving this key
};

class FCurve {
 public:
  FCurve() = default;

  // Replaces all keys; they are sorted by time, and of keys with equal times the last one given
  // is kept. Returns false, leaving the curve unchanged, if a key's time is not finite.
  bool SetKeys(std::vector<FCurveKey> keys);
  // Adds a key, replacing a key at the same time. Returns false, changing nothing, if its time is
  // not finite.
  bool AddKey(const FCurveKey& key);
  // The keys in increasing time.
  const std::vector<FCurveKey>& Keys() const { return keys_; }

  // The curve's value at x. No keys give 0 and one key its value; before the first key and after
  // the last the end values hold, and x not a number gives the first value. Automatic cubic slopes
  // are Catmull-Rom-like: at an inner key the slope of the line through its two neighbours, at the
  // first and last keys flat (0).
  double Eval(double x) const;

 private:
  // A key's slopes as the cubic segments use them: its own where given, else the automatic one.
  struct ResolvedSlopes {
    double in;
    double out;
  };

  double AutomaticSlope(std::size_t index) const;
  // Recomputes slopes_ from keys_; called by every change of the keys.
  void ResolveSlopes();

  std::vector<FCurveKey> keys_;
  std::vector<ResolvedSlopes> slopes_;  // one per key, in step with keys_
  // The span Eval found last: a hint only, checked against the keys before use.
  mutable std::size_t searchStart_ = 0;
};

}  // namespace host
