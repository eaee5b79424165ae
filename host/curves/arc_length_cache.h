#pragma once
// The arc-length table of one curve, built on first use and shared by copies of the curve.
#include <atomic>
#include <memory>
#include <mutex>

namespace host {

class ArcLengthTable;
class NurbsCurve;

// Holds a curve's arc-length table. Get builds it once, even when several threads ask at the same
// time; after that Get is one atomic load. Clear, called when the curve's geometry changes, must
// not run concurrently with Get (it belongs to a non-const change of the curve).
class ArcLengthCache {
 public:
  ArcLengthCache() = default;
  // A copy shares the table already built, which depends only on the copied geometry.
  ArcLengthCache(const ArcLengthCache& other);
  ArcLengthCache& operator=(const ArcLengthCache& other);

  // The table of `curve`, built now if it is not yet there.
  const ArcLengthTable& Get(const NurbsCurve& curve) const;
  // Forgets the table; the next Get rebuilds it.
  void Clear();

 private:
  std::shared_ptr<const ArcLengthTable> Shared() const;

  mutable std::mutex mutex_;
  mutable std::shared_ptr<const ArcLengthTable> table_;
  mutable std::atomic<const ArcLengthTable*> ready_{nullptr};
};

}  // namespace host
