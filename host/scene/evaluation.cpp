// Evaluation of the scene graph: every connected operator after the operators it reads from.
#include "host/host.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

namespace host {
namespace {

// For each operator (by its index), the operators that read what it writes, each once. One reads
// what another writes when an item it reads is the written item, contains it or lies within it
// ("obj" and "obj.kine.global"); an operator reading its own output does not wait for itself.
// Found through the written items and their ancestors, so the cost grows with the links and the
// depth of the names, not with the square of the operators.
std::vector<std::vector<std::size_t>> ReadersOf(const std::vector<Operator*>& operators) {
  const std::size_t count = operators.size();
  // (item, writer) pairs sorted by item: the item written, and every item above it. Sorted lists
  // cost less than hash tables for the few operators of most rigs, and as little for many.
  using ItemWriter = std::pair<const Item*, std::size_t>;
  std::vector<ItemWriter> writersAt;
  std::vector<ItemWriter> writersBelow;
  for (std::size_t w = 0; w < count; ++w) {
    if (const Item* written = operators[w]->OutputTarget(); written != nullptr) {
      writersAt.emplace_back(written, w);
      for (const Item* up = written->Parent(); up != nullptr; up = up->Parent()) {
        writersBelow.emplace_back(up, w);
      }
    }
  }
  const auto byItem = [](const ItemWriter& a, const ItemWriter& b) {
    return std::less<const Item*>()(a.first, b.first);
  };
  std::sort(writersAt.begin(), writersAt.end(), byItem);
  std::sort(writersBelow.begin(), writersBelow.end(), byItem);

  std::vector<std::vector<std::size_t>> readers(count);
  // lastReader[w] is the last reader linked to w, so that a reader of several overlapping items
  // is linked once.
  std::vector<std::size_t> lastReader(count, count);
  const auto linkWritersOf = [&](const std::vector<ItemWriter>& writers, const Item* item,
                                 std::size_t r) {
    const auto [first, last] =
        std::equal_range(writers.begin(), writers.end(), ItemWriter(item, 0), byItem);
    for (auto writer = first; writer != last; ++writer) {
      const std::size_t w = writer->second;
      if (w != r && lastReader[w] != r) {
        lastReader[w] = r;
        readers[w].push_back(r);
      }
    }
  };
  for (std::size_t r = 0; r < count; ++r) {
    for (const auto& input : operators[r]->InputPorts()) {
      const Item* read = input->Target();
      if (read == nullptr) {
        continue;
      }
      for (const Item* up = read; up != nullptr; up = up->Parent()) {
        linkWritersOf(writersAt, up, r);
      }
      linkWritersOf(writersBelow, read, r);
    }
  }
  return readers;
}

}  // namespace

// Kept until the graph changes. Among operators free to run, the earliest created goes first:
// Kahn's algorithm with the free operators kept in a queue by creation order.
const std::vector<Operator*>& Host::EvaluationOrder() {
  if (orderVersion_ == scene_.GraphVersion()) {
    return order_;
  }
  orderVersion_ = scene_.GraphVersion();
  order_.clear();
  updateContexts_.clear();
  cyclic_.clear();

  std::vector<Operator*> pending;
  for (const auto& op : scene_.Operators()) {
    if (op->IsConnected()) {
      pending.push_back(op.get());
    }
  }
  const std::size_t count = pending.size();
  const std::vector<std::vector<std::size_t>> readers = ReadersOf(pending);
  // waitsFor[i] counts the operators i reads from that have not run yet.
  std::vector<std::size_t> waitsFor(count, 0);
  for (const std::vector<std::size_t>& linked : readers) {
    for (const std::size_t r : linked) {
      ++waitsFor[r];
    }
  }
  std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> free;
  for (std::size_t i = 0; i < count; ++i) {
    if (waitsFor[i] == 0) {
      free.push(i);
    }
  }
  while (!free.empty()) {
    const std::size_t next = free.top();
    free.pop();
    order_.push_back(pending[next]);
    for (const std::size_t r : readers[next]) {
      if (--waitsFor[r] == 0) {
        free.push(r);
      }
    }
  }
  if (order_.size() != count) {
    // Those still waiting for an operator are the ones on a cycle, or after one.
    std::string names;
    for (std::size_t i = 0; i < count; ++i) {
      if (waitsFor[i] != 0) {
        cyclic_.push_back(pending[i]->Name());
        names += (names.empty() ? "" : ", ") + pending[i]->Name();
      }
    }
    AppendLog("Operators on a cycle of ports are not evaluated: " + names, kSeverityError);
  }
  for (Operator* op : order_) {
    updateContexts_.push_back(std::make_unique<CallbackContext>(op, op, &op->Reads()));
  }
  return order_;
}

// Every connected operator is updated on each evaluation; the host keeps no dirty state.
EvaluationReport Host::Evaluate() {
  EvaluationReport report;
  // Callbacks cannot remove operators, so the order stays valid while it is walked; an operator
  // created by a callback joins from the next evaluation. The Update contexts are kept with it.
  const std::vector<Operator*>& order = EvaluationOrder();
  if (!cyclic_.empty()) {
    report.cyclic = cyclic_;
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    Operator* op = order[i];
    // Init runs on an operator's first evaluation, not when it is connected.
    Initialize(*op);
    if (op->Callbacks().update == nullptr) {
      continue;
    }
    CallbackContext& context = *updateContexts_[i];
    const XSI::CStatus status = CallOperator(op->Callbacks().update, context, *op, "Update");
    context.EndCall();
    op->CountUpdate();
    ++report.evaluated;
    if (!status.Succeeded()) {
      ++report.failed;
    }
  }
  return report;
}

}  // namespace host
