#include "host/item.h"

#include <vector>

namespace host {
namespace {

// Every item has a slot while it lives. A serial is the slot's index in its low 32 bits and the
// slot's use count in its high 32 bits, so that liveness is one indexed read and a reused slot
// gives a new serial.
struct Slot {
  const Item* item = nullptr;
  std::uint64_t serial = 0;
};

struct SlotTable {
  std::vector<Slot> slots;
  std::vector<std::uint32_t> free;
};

// Reached through a function so that items made during static initialisation find it built.
SlotTable& Slots() {
  static SlotTable table;
  return table;
}

constexpr std::uint64_t kIndexMask = 0xffffffffu;

}  // namespace

Item::Item(ItemKind kind, std::string name, Item* parent)
    : kind_(kind), name_(std::move(name)), parent_(parent) {
  SlotTable& table = Slots();
  std::uint32_t index;
  if (table.free.empty()) {
    index = static_cast<std::uint32_t>(table.slots.size());
    table.slots.emplace_back();
  } else {
    index = table.free.back();
    table.free.pop_back();
  }
  Slot& slot = table.slots[index];
  const std::uint64_t uses = (slot.serial >> 32) + 1;
  serial_ = (uses << 32) | index;
  slot = {this, serial_};
}

Item::~Item() {
  SlotTable& table = Slots();
  const auto index = static_cast<std::uint32_t>(serial_ & kIndexMask);
  table.slots[index].item = nullptr;  // the serial stays, so that the next use counts on
  table.free.push_back(index);
}

std::string Item::FullName() const {
  if (parent_ == nullptr) {
    return name_;
  }
  return parent_->FullName() + "." + name_;
}

bool IsLive(const Item* item, std::uint64_t serial) {
  if (item == nullptr) {
    return false;
  }
  const SlotTable& table = Slots();
  const std::size_t index = static_cast<std::size_t>(serial & kIndexMask);
  return index < table.slots.size() && table.slots[index].item == item &&
         table.slots[index].serial == serial;
}

}  // namespace host
