#pragma once
// What tests can read of what a plug-in did through the SDK, and the fault injection that makes
// chosen SDK calls fail.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/log.h"
#include "host/scene/operator.h"
#include "sdk/math/transformation.h"
#include "sdk/scene/value.h"

namespace host {

class CommandDefinition;

enum class RegisteredKind { kOperator, kCommand };

// One RegisterOperator or RegisterCommand call.
struct RegisteredItem {
  RegisteredKind kind = RegisteredKind::kOperator;
  std::string name;
  std::string scriptName;  // commands only
};

// What a plug-in told its registrar, kept after the plug-in is unloaded.
struct PluginRegistration {
  int pluginId = 0;
  std::string path;
  std::string name;
  std::string author;
  std::string email;
  std::string url;
  std::string help;
  std::optional<int> versionMajor;
  std::optional<int> versionMinor;
  // Operators and commands, each list in registration order, and both together in call order.
  std::vector<std::string> operators;
  std::vector<RegisteredItem> commands;
  std::vector<RegisteredItem> items;
  // The registrar's methods in the order they were called ("PutAuthor", "PutName", ...).
  std::vector<std::string> calls;
};

// One port as the plug-in added it.
struct PortObservation {
  PortDirection direction = PortDirection::kInput;
  std::string target;  // the connected item's full name, or the unresolved name it was given
  bool resolved = false;
  std::string name;
  int group = 0;
  int instance = 0;
  int flags = 0;
};

struct OperatorParameterObservation {
  std::string name;
  XSI::CValue value;
  std::optional<ParameterDefinition> definition;
};

// An operator as its Define callback and the command that wired it left it.
struct OperatorObservation {
  std::string name;
  std::string type;
  std::optional<bool> alwaysEvaluate;
  std::optional<int> debug;
  std::optional<int> connectMode;
  std::vector<OperatorParameterObservation> parameters;
  std::optional<PortObservation> output;
  std::vector<PortObservation> inputs;
};

struct CommandArgumentObservation {
  std::string name;
  XSI::CValue defaultValue;
};

// A command as its Init callback declared it.
struct CommandObservation {
  std::string name;
  std::string scriptName;
  std::string description;
  int flags = 0;
  std::vector<std::pair<int, bool>> flagCalls;
  std::vector<CommandArgumentObservation> arguments;
};

// One UserDataBlob::PutValue that went through: the blob's full name and the bytes written.
struct BlobWrite {
  std::string blob;
  std::vector<unsigned char> bytes;
};

// One KinematicState::PutTransform that went through.
struct TransformWrite {
  std::string target;  // the kinematic state's full name ("vertebra3.kine.global")
  XSI::MATH::CTransformation transform;
  double frame = 0.0;  // the frame the time argument meant
};

// A plug-in's read of a parameter that a property set does not hold, kept once per set and name.
struct MissingParameterRead {
  std::string set;        // the property set's full name ("rig.SpineProperties")
  std::string parameter;  // the name asked for
  std::size_t reads = 0;  // how many times it was asked for
};

// The record of a host's life, in order. Writes can be switched off (benchmarks) with
// recordWrites; the rest is always kept.
struct Observation {
  std::vector<PluginRegistration> registrations;
  std::vector<ParameterDefinition> parameterDefinitions;
  std::vector<BlobWrite> blobWrites;
  std::vector<TransformWrite> transformWrites;
  // The qualified names of SDK calls that were refused, one entry per refused call.
  std::vector<std::string> refusedCalls;
  // Reads of parameters that a property set lacks, in the order first asked for.
  std::vector<MissingParameterRead> missingParameterReads;
  bool recordWrites = true;

  // The registration of the plug-in of that name, or null.
  const PluginRegistration* FindRegistration(const std::string& name) const;
  // Forgets the blob and transform writes recorded so far; the rest is kept.
  void ClearWrites();
  // Counts a read of `parameter`, which the property set `set` does not hold.
  void RecordMissingParameterRead(const std::string& set, std::string_view parameter);
};

// A copy of what an operator or a command holds now, for tests to compare.
OperatorObservation Observe(const Operator& op);
CommandObservation Observe(const CommandDefinition& command);

// SDK calls that the host refuses, by qualified name ("UserDataBlob::PutValue"). A refused call
// returns a failure status (a getter its zero value) and changes nothing.
// Calls can also be refused by number: from RefuseCallNumbers on, every call that asks is counted
// from 0, and the calls of the given numbers are refused, whatever their names.
class FaultInjection {
 public:
  void Refuse(const std::string& call) { refused_.insert(call); }
  void Allow(const std::string& call) { refused_.erase(call); }
  void AllowAll() {
    refused_.clear();
    numbered_.clear();
    counting_ = false;
  }
  void RefuseCallNumbers(std::set<std::size_t> numbers) {
    numbered_ = std::move(numbers);
    counted_ = 0;
    counting_ = true;
  }
  // The calls counted since RefuseCallNumbers.
  std::size_t CountedCalls() const { return counted_; }
  bool Any() const { return counting_ || !refused_.empty(); }
  bool IsRefused(std::string_view call) const {
    return !refused_.empty() && refused_.find(call) != refused_.end();
  }
  // Whether `call` is refused, counting it when calls are counted.
  bool Consult(std::string_view call) {
    if (counting_ && numbered_.count(counted_++) != 0) {
      return true;
    }
    return IsRefused(call);
  }

 private:
  std::set<std::string, std::less<>> refused_;
  std::set<std::size_t> numbered_;
  std::size_t counted_ = 0;
  bool counting_ = false;
};

}  // namespace host
