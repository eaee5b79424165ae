#include "host/curves/arc_length_cache.h"

#include "host/curves/arc_length.h"

namespace host {

ArcLengthCache::ArcLengthCache(const ArcLengthCache& other)
    : table_(other.Shared()), ready_(table_.get()) {}

ArcLengthCache& ArcLengthCache::operator=(const ArcLengthCache& other) {
  if (this != &other) {
    std::shared_ptr<const ArcLengthTable> table = other.Shared();
    std::lock_guard<std::mutex> lock(mutex_);
    table_ = std::move(table);
    ready_.store(table_.get(), std::memory_order_release);
  }
  return *this;
}

std::shared_ptr<const ArcLengthTable> ArcLengthCache::Shared() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return table_;
}

const ArcLengthTable& ArcLengthCache::Get(const NurbsCurve& curve) const {
  if (const ArcLengthTable* table = ready_.load(std::memory_order_acquire)) {
    return *table;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (!table_) {
    table_ = std::make_shared<const ArcLengthTable>(curve);
    ready_.store(table_.get(), std::memory_order_release);
  }
  return *table_;
}

void ArcLengthCache::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  ready_.store(nullptr, std::memory_order_release);
  table_.reset();
}

}  // namespace host
