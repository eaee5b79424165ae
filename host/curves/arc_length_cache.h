#pragma once
// The arc-length parametrisation of one curve, built on first use and shared by copies of the
// curve: the refined Hermite table for a curve as it was made (unless it needs more segments than
// the table allows itself), the quicker polynomials once its points have moved.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "host/curves/arc_length.h"
#include "host/curves/arc_length_polynomials.h"

namespace host {

class NurbsCurve;

// Which of the two inverses of the arc length to build.
enum class ArcLengthBuild {
  kRefined,  // ArcLengthTable: dear to build, one polynomial evaluation per lookup
  kQuick,    // ArcLengthPolynomials: about 20 times cheaper to build, dearer lookups
};

// The curve parameter at an arc length, by either inverse.
class ArcLengthInverse {
 public:
  ArcLengthInverse(const NurbsCurve& curve, ArcLengthBuild build);

  double Length() const { return table_ ? table_->Length() : polynomials_->Length(); }
  double LengthPerPercent() const {
    return table_ ? table_->LengthPerPercent() : polynomials_->LengthPerPercent();
  }
  ArcLengthTable::Place PlaceAt(double s) const {
    return table_ ? table_->PlaceAt(s) : polynomials_->PlaceAt(s);
  }

 private:
  std::optional<ArcLengthTable> table_;
  std::optional<ArcLengthPolynomials> polynomials_;
};

// Holds a curve's arc-length inverse. Get builds it once, even when several threads ask at the
// same time; after that Get is one atomic load. Clear, called when the curve's geometry changes,
// must not run concurrently with Get (it belongs to a non-const change of the curve).
class ArcLengthCache {
 public:
  ArcLengthCache() = default;
  // A copy shares the inverse already built, which depends only on the copied geometry.
  ArcLengthCache(const ArcLengthCache& other);
  ArcLengthCache& operator=(const ArcLengthCache& other);

  // The inverse of `curve`, built now if it is not yet there.
  const ArcLengthInverse& Get(const NurbsCurve& curve) const;
  // Forgets the inverse. The next Get builds the quick one: a curve whose points were changed
  // once is likely to change them on every frame.
  void Clear();

 private:
  std::shared_ptr<const ArcLengthInverse> Shared() const;

  mutable std::mutex mutex_;
  mutable std::shared_ptr<const ArcLengthInverse> inverse_;
  mutable std::atomic<const ArcLengthInverse*> ready_{nullptr};
  ArcLengthBuild build_ = ArcLengthBuild::kRefined;
};

}  // namespace host
