#include "host/scene/item.h"

#include <mutex>
#include <vector>

namespace host {
namespace detail {
ItemSlots itemSlots{};
}  // namespace detail

namespace {

// Who hands out and takes back slots: one thread at a time. Checks (IsLive) do not lock.
struct SlotBook {
  std::mutex mutex;
  std::vector<std::uint32_t> free;
};

// Reached through a function so that items made during static initialisation find it built.
SlotBook& Book() {
  static SlotBook book;
  return book;
}

}  // namespace

// Fresh slots a thread has taken from the book in one go and hands out to its own items without
// locking it: rigs building their scenes on several threads at once would otherwise wait on the
// book for nearly every item.
constexpr std::size_t kSlotsPerTake = 256;
struct TakenSlots {
  std::size_t next = 0;
  std::size_t end = 0;
};
thread_local TakenSlots takenSlots;

Item::Item(ItemKind kind, std::string name, Item* parent)
    : kind_(kind), name_(std::move(name)), parent_(parent) {
  using namespace detail;
  std::size_t index;
  if (takenSlots.next < takenSlots.end) {
    index = takenSlots.next++;
  } else {
    SlotBook& book = Book();
    std::lock_guard<std::mutex> lock(book.mutex);
    if (!book.free.empty()) {
      index = book.free.back();
      book.free.pop_back();
    } else {
      // A slot's chunk exists before the slot counts; the slots taken hold no item until used.
      index = itemSlots.count.load(std::memory_order_relaxed);
      for (std::size_t c = index >> kItemSlotChunkBits;
           c <= (index + kSlotsPerTake - 1) >> kItemSlotChunkBits; ++c) {
        if (itemSlots.chunks[c] == nullptr) {
          // Kept for the process's life: a slot never moves.
          itemSlots.chunks[c] = new ItemSlot[kItemSlotChunkSize]();
        }
      }
      itemSlots.count.store(index + kSlotsPerTake, std::memory_order_release);
      takenSlots = {index + 1, index + kSlotsPerTake};
    }
  }
  ItemSlot& slot = itemSlots.chunks[index >> kItemSlotChunkBits][index & (kItemSlotChunkSize - 1)];
  const std::uint64_t uses = (slot.serial.load(std::memory_order_relaxed) >> 32) + 1;
  serial_ = (uses << 32) | index;
  slot.serial.store(serial_, std::memory_order_relaxed);
  slot.item.store(this, std::memory_order_release);
}

Item::~Item() {
  using namespace detail;
  SlotBook& book = Book();
  std::lock_guard<std::mutex> lock(book.mutex);
  const auto index = static_cast<std::uint32_t>(serial_ & 0xffffffffu);
  // The serial stays, so that the next use counts on.
  itemSlots.chunks[index >> kItemSlotChunkBits][index & (kItemSlotChunkSize - 1)].item.store(
      nullptr, std::memory_order_release);
  book.free.push_back(index);
}

void Item::Reissue() {
  using namespace detail;
  // No lock: the slot stays this item's while it lives, and only its own serial changes.
  const auto index = static_cast<std::uint32_t>(serial_ & 0xffffffffu);
  const std::uint64_t uses = (serial_ >> 32) + 1;
  serial_ = (uses << 32) | index;
  itemSlots.chunks[index >> kItemSlotChunkBits][index & (kItemSlotChunkSize - 1)].serial.store(
      serial_, std::memory_order_release);
}

std::string Item::FullName() const {
  if (parent_ == nullptr) {
    return name_;
  }
  return parent_->FullName() + "." + name_;
}

}  // namespace host
