#include "host/scene/item.h"

#include <vector>

namespace host {
namespace detail {
ItemSlots itemSlots = {nullptr, 0};
}  // namespace detail

namespace {

struct SlotTable {
  std::vector<detail::ItemSlot> slots;
  std::vector<std::uint32_t> free;
};

// Reached through a function so that items made during static initialisation find it built.
SlotTable& Slots() {
  static SlotTable table;
  return table;
}

}  // namespace

Item::Item(ItemKind kind, std::string name, Item* parent)
    : kind_(kind), name_(std::move(name)), parent_(parent) {
  SlotTable& table = Slots();
  std::uint32_t index;
  if (table.free.empty()) {
    index = static_cast<std::uint32_t>(table.slots.size());
    table.slots.push_back({nullptr, 0});
    detail::itemSlots = {table.slots.data(), table.slots.size()};
  } else {
    index = table.free.back();
    table.free.pop_back();
  }
  detail::ItemSlot& slot = table.slots[index];
  const std::uint64_t uses = (slot.serial >> 32) + 1;
  serial_ = (uses << 32) | index;
  slot = {this, serial_};
}

Item::~Item() {
  SlotTable& table = Slots();
  const auto index = static_cast<std::uint32_t>(serial_ & 0xffffffffu);
  table.slots[index].item = nullptr;  // the serial stays, so that the next use counts on
  table.free.push_back(index);
}

void Item::Reissue() {
  SlotTable& table = Slots();
  const auto index = static_cast<std::uint32_t>(serial_ & 0xffffffffu);
  const std::uint64_t uses = (serial_ >> 32) + 1;
  serial_ = (uses << 32) | index;
  table.slots[index].serial = serial_;
}

std::string Item::FullName() const {
  if (parent_ == nullptr) {
    return name_;
  }
  return parent_->FullName() + "." + name_;
}

}  // namespace host
