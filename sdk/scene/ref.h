#pragma once
// References to scene items, resolved from the host's dotted object names.
#include <cstdint>
#include <type_traits>
#include <vector>

#include "sdk/scene/status.h"
#include "sdk/scene/string.h"

namespace host {
class Item;
struct RefAccess;
}  // namespace host

namespace XSI {

/// A reference to one item of the current scene (object, kinematic state, primitive, property,
/// blob, operator, context, ...). It does not own the item. A reference that resolved nothing is
/// "unresolved": valid to copy and to pass around, and every call through it fails cleanly.
class CRef {
 public:
  /// An unresolved reference.
  CRef() = default;
  /// A reference to `item` as it lives now; null gives an unresolved reference.
  explicit CRef(host::Item* item);

  /// Resolves a dotted object name ("spine.crvlist", "base.kine.global", "rig.SplineBlob") in the
  /// current scene. An unknown name leaves the reference unresolved and returns a failure; the
  /// text is kept so that the host can report what was asked for.
  CStatus Set(const CString& path);

  /// Whether the reference names a living item (false once its item was destroyed).
  bool IsValid() const;
  /// The object name the reference was set from, or the item's full name once resolved.
  CString GetAsText() const;

  /// The item, or null when unresolved or when the item was destroyed since.
  host::Item* GetItem() const;
  ///@{
  /// Equal when they were made for the same item (or are both unresolved); the text they were set
  /// from does not count.
  bool operator==(const CRef& other) const { return serial_ == other.serial_; }
  bool operator!=(const CRef& other) const { return !(*this == other); }
  ///@}

 private:
  friend struct host::RefAccess;  ///< the host library's inline reads of the two fields below

  /// The item's serial (host::Item::Serial), which names it among all items of the process's life,
  /// so that a destroyed item is never followed; 0 for no item.
  std::uint64_t serial_ = 0;
  /// The name given to Set, kept once for the life of the process in a table of the texts that
  /// references were set from (see CRef::Set); null for references made from an item. A reference
  /// is therefore two plain words: copying one, as every facade call does, copies no text and
  /// counts nothing.
  const CString* path_ = nullptr;
};

// Two plain words: a function returns a reference in registers.
static_assert(std::is_trivially_copyable<CRef>::value, "a reference copies as two words");
static_assert(sizeof(CRef) == 16 || sizeof(void*) != 8, "a reference is two words");

/// An ordered list of references.
class CRefArray {
 public:
  /// An empty list.
  CRefArray() = default;
  /// The list of `refs`, in their order.
  explicit CRefArray(const std::vector<CRef>& refs);

  /// The number of references.
  int GetCount() const { return count_; }
  /// Out-of-range indices give an unresolved reference, never a read outside the array.
  CRef operator[](int index) const {
    if (index < 0 || index >= count_) {
      return CRef();
    }
    return index == 0 ? first_ : more_[static_cast<std::size_t>(index - 1)];
  }
  /// Appends `ref`.
  void Add(const CRef& ref) {
    if (count_ == 0) {
      first_ = ref;
    } else {
      more_.push_back(ref);
    }
    ++count_;
  }

 private:
  friend struct host::RefAccess;  ///< the host fills an array in place

  ///@{
  /// The first reference is kept inside the array, so that the usual list of one (a curve list
  /// of one curve) is built without an allocation; the rest follow in `more_`.
  CRef first_;
  std::vector<CRef> more_;
  int count_ = 0;
  ///@}
};

}  // namespace XSI
