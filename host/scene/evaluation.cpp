// Evaluation of the scene graph: every connected operator after the operators it reads from.
#include "host/host.h"

namespace host {
namespace {

// Whether one item is the other or contains it ("obj" and "obj.kine.global").
bool Overlaps(const Item* a, const Item* b) {
  for (const Item* up = a; up != nullptr; up = up->Parent()) {
    if (up == b) {
      return true;
    }
  }
  for (const Item* up = b; up != nullptr; up = up->Parent()) {
    if (up == a) {
      return true;
    }
  }
  return false;
}

// Whether `reader` reads what `writer` writes. An operator reading its own output does not wait
// for itself.
bool ReadsFrom(const Operator& reader, const Operator& writer) {
  if (&reader == &writer) {
    return false;
  }
  const Item* written = writer.OutputTarget();
  if (written == nullptr) {
    return false;
  }
  for (const auto& input : reader.InputPorts()) {
    const Item* read = input->Target();
    if (read != nullptr && Overlaps(read, written)) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Kept until the graph changes. Among operators free to run, the earliest created goes first.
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
  // waitsFor[i] counts the operators i reads from that have not run yet.
  std::vector<std::vector<std::size_t>> readers(count);
  std::vector<int> waitsFor(count, 0);
  for (std::size_t w = 0; w < count; ++w) {
    for (std::size_t r = 0; r < count; ++r) {
      if (ReadsFrom(*pending[r], *pending[w])) {
        readers[w].push_back(r);
        ++waitsFor[r];
      }
    }
  }
  std::vector<bool> done(count, false);
  for (bool progressed = true; progressed;) {
    progressed = false;
    for (std::size_t i = 0; i < count; ++i) {
      if (!done[i] && waitsFor[i] == 0) {
        done[i] = true;
        order_.push_back(pending[i]);
        for (std::size_t r : readers[i]) {
          --waitsFor[r];
        }
        progressed = true;
        break;  // restart, so that the earliest created free operator is always next
      }
    }
  }
  if (order_.size() != count) {
    std::string names;
    for (std::size_t i = 0; i < count; ++i) {
      if (!done[i]) {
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
