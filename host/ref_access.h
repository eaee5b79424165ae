#pragma once
// The host library's inline access to a reference's fields.
#include "host/scene/item.h"
#include "sdk/scene/ref.h"

namespace host {

// What CRef's out-of-line methods do, inline for the host library's own hot paths.
struct RefAccess {
  // The living item behind `ref`, or null (CRef::GetItem).
  static Item* Get(const XSI::CRef& ref) { return LiveItem(ref.serial_); }
  // The serial `ref` holds, whether or not its item lives.
  static std::uint64_t Serial(const XSI::CRef& ref) { return ref.serial_; }
  // A reference to `item`, which may be null (CRef::CRef(host::Item*)).
  static XSI::CRef Make(Item* item) {
    XSI::CRef ref;
    ref.serial_ = item != nullptr ? item->Serial() : 0;
    return ref;
  }
  // Makes `ref` a reference to `item` in place, field by field (a reference built elsewhere and
  // copied in whole would be written in two halves and read back as one, which waits).
  static void Point(XSI::CRef& ref, const Item& item) {
    ref.serial_ = item.Serial();
    ref.path_ = nullptr;
  }
  // Appends a reference to `item` (which may be null) to `array`, the first one in place.
  static void Append(XSI::CRefArray& array, Item* item) {
    if (array.count_ == 0) {
      array.first_.serial_ = item != nullptr ? item->Serial() : 0;
      array.first_.path_ = nullptr;
    } else {
      array.more_.push_back(Make(item));
    }
    ++array.count_;
  }
  // A reference to the item of `handle`, or an unresolved reference when it has gone.
  static XSI::CRef Make(const ItemHandle& handle) {
    XSI::CRef ref;
    ref.serial_ = LiveItem(handle.Serial()) != nullptr ? handle.Serial() : 0;
    return ref;
  }
};

}  // namespace host
