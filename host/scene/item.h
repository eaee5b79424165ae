#pragma once
// The base of every item the host hands out through a reference: scene objects and their parts,
// operators and ports, parameter definitions, commands, registrars and callback contexts.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

// What an item is; facades check it before they treat an item as a given kind.
enum class ItemKind {
  kObject,          // a 3D object (also a curve object)
  kKinematicState,  // "<object>.kine.global"
  kPrimitive,       // "<object>.crvlist", the curve list of a curve object
  kCurve,           // one NURBS curve of a curve list
  kPropertySet,     // "<object>.<PropertySetName>"
  kParameter,       // a parameter of a property set or of an operator
  kFCurve,          // the function curve of a function-curve parameter
  kBlob,            // "<object>.<BlobName>", a user-data blob
  kOperator,        // an operator of the scene graph
  kPort,            // an input or output port of an operator
  kParamDef,        // a parameter definition made by the factory
  kCommand,         // a command definition
  kArgument,        // one declared argument of a command
  kRegistrar,       // the registrar handed to XSILoadPlugin and XSIUnloadPlugin
  kPluginItem,      // an operator or command as a plug-in registered it
  kContext,         // the context of one callback invocation
};

// A named item with an owner. Items are not copied or moved: references point at them. Every
// living item is known by a serial number, so that a reference kept past its item's life is
// recognised as stale instead of being followed. An item is created, destroyed and checked on its
// host's thread; hosts on different threads may create and check their items at the same time.
class Item {
 public:
  Item(ItemKind kind, std::string name, Item* parent = nullptr);
  virtual ~Item();
  Item(const Item&) = delete;
  Item& operator=(const Item&) = delete;

  ItemKind Kind() const { return kind_; }
  const std::string& Name() const { return name_; }
  // The item that owns this one (an object owns its kinematic state), or null.
  Item* Parent() const { return parent_; }
  // The dotted name: the parent's full name, a dot and this item's name ("spine.kine.global").
  std::string FullName() const;
  // Identifies this item among all items of the process's life, unlike its address, which a
  // later item may take. Checking it (IsLive) is one array read.
  std::uint64_t Serial() const { return serial_; }

  // Gives the item a new serial, as if it had been destroyed and made again in the same place:
  // references made before go stale (a callback context reused for the next call).
  void Reissue();

 protected:
  // Only items whose names nothing is keyed by are renamed, by their own classes (a parameter
  // through its list, a registrar by PutName).
  void Rename(std::string name) { name_ = std::move(name); }

 private:
  ItemKind kind_;
  std::string name_;
  Item* parent_;
  std::uint64_t serial_;
};

namespace detail {
// One slot per item while it lives: the serial's low 32 bits are the slot's index, its high 32
// bits count the slot's uses. A slot whose item was destroyed keeps its serial and a null item.
// Kept by item.cpp; constant-initialised, so that it can be read at any time, also during static
// initialisation. The slots live in chunks that never move and each field is atomic, so that one
// thread may check its items while another adds or removes its own.
struct ItemSlot {
  std::atomic<Item*> item;
  std::atomic<std::uint64_t> serial;
};
inline constexpr std::size_t kItemSlotChunkBits = 14;
inline constexpr std::size_t kItemSlotChunkSize = std::size_t{1} << kItemSlotChunkBits;
inline constexpr std::size_t kItemSlotChunkCount = std::size_t{1} << (32 - kItemSlotChunkBits);
struct ItemSlots {
  // Slots handed out so far; a slot's chunk exists before the slot counts.
  std::atomic<std::size_t> count;
  ItemSlot* chunks[kItemSlotChunkCount];
};
extern ItemSlots itemSlots;
}  // namespace detail

// The living item of serial `serial`, or null (for 0, and for a destroyed item, even when a new
// item took its slot). A few plain reads: it runs on every SDK call. A serial alone names an
// item: its slot's index is in it, and no two items of the process's life share one.
inline Item* LiveItem(std::uint64_t serial) {
  const std::size_t index = static_cast<std::size_t>(serial & 0xffffffffu);
  if (index >= detail::itemSlots.count.load(std::memory_order_acquire)) {
    return nullptr;
  }
  const detail::ItemSlot& slot =
      detail::itemSlots
          .chunks[index >> detail::kItemSlotChunkBits][index & (detail::kItemSlotChunkSize - 1)];
  // The item is stored after the serial, so a slot showing an item shows that item's serial.
  Item* item = slot.item.load(std::memory_order_acquire);
  return item != nullptr && slot.serial.load(std::memory_order_relaxed) == serial ? item : nullptr;
}

// Whether `item` is a living item of serial `serial` (false for null or for a destroyed item,
// even when a new item took its address).
inline bool IsLive(const Item* item, std::uint64_t serial) {
  return item != nullptr && LiveItem(serial) == item;
}

// A reference to an item that does not keep it alive and knows when it died.
class ItemHandle {
 public:
  ItemHandle() = default;
  explicit ItemHandle(Item* item) : serial_(item ? item->Serial() : 0) {}

  // The item, or null when there is none or it was destroyed.
  Item* Get() const { return LiveItem(serial_); }
  // The serial the handle was made with (0 for no item).
  std::uint64_t Serial() const { return serial_; }
  bool operator==(const ItemHandle& other) const { return serial_ == other.serial_; }

 private:
  std::uint64_t serial_ = 0;
};

}  // namespace host
