#include "host/item.h"

#include <unordered_map>

namespace host {
namespace {

// Every living item by address, with its serial. Reached through a function so that items made
// during static initialisation find it built.
std::unordered_map<const Item*, std::uint64_t>& LiveItems() {
  static std::unordered_map<const Item*, std::uint64_t> items;
  return items;
}

std::uint64_t NextSerial() {
  static std::uint64_t next = 0;
  return ++next;
}

}  // namespace

Item::Item(ItemKind kind, std::string name, Item* parent)
    : kind_(kind), name_(std::move(name)), parent_(parent), serial_(NextSerial()) {
  LiveItems()[this] = serial_;
}

Item::~Item() {
  LiveItems().erase(this);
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
  const auto& items = LiveItems();
  const auto found = items.find(item);
  return found != items.end() && found->second == serial;
}

}  // namespace host
