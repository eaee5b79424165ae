#include "host/curves/arc_length_cache.h"

namespace host {

ArcLengthInverse::ArcLengthInverse(const NurbsCurve& curve, ArcLengthBuild build) {
  if (build == ArcLengthBuild::kRefined) {
    bool complete = false;
    table_.emplace(curve, &complete);
    if (complete) {
      return;
    }
    // A curve too long or too uneven for the table's bound: the polynomials, built to their own
    // accuracy, serve instead.
    table_.reset();
  }
  polynomials_.emplace(curve);
}

// ready_ can read inverse_ because inverse_ is declared before it.
ArcLengthCache::ArcLengthCache(const ArcLengthCache& other)
    : inverse_(other.Shared()), ready_(inverse_.get()), build_(other.build_) {}

ArcLengthCache& ArcLengthCache::operator=(const ArcLengthCache& other) {
  if (this != &other) {
    // Fetched before locking mutex_, so crossed assignments never hold both locks and cannot
    // deadlock.
    std::shared_ptr<const ArcLengthInverse> inverse = other.Shared();
    std::lock_guard<std::mutex> lock(mutex_);
    inverse_ = std::move(inverse);
    ready_.store(inverse_.get(), std::memory_order_release);
    build_ = other.build_;
  }
  return *this;
}

std::shared_ptr<const ArcLengthInverse> ArcLengthCache::Shared() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return inverse_;
}

const ArcLengthInverse& ArcLengthCache::Get(const NurbsCurve& curve) const {
  if (const ArcLengthInverse* inverse = ready_.load(std::memory_order_acquire)) {
    return *inverse;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Another thread may have built it while this one waited.
  if (!inverse_) {
    inverse_ = std::make_shared<const ArcLengthInverse>(curve, build_);
    ready_.store(inverse_.get(), std::memory_order_release);
  }
  return *inverse_;
}

void ArcLengthCache::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  ready_.store(nullptr, std::memory_order_release);
  // Drops this cache's share only; copies keep theirs.
  inverse_.reset();
  build_ = ArcLengthBuild::kQuick;
}

}  // namespace host
