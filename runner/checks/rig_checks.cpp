#include "runner/checks/rig_checks.h"

#include <map>
#include <optional>

#include "runner/checks/placement_checks.h"

namespace runner {
namespace {

// What an argument of an apply command must name, by the role of its port.
enum class Role {
  kCurveList,   // a curve object's primitive, "<curve>.crvlist"
  kCurveState,  // the global kinematic state of the curve object read on input 0
  kState,       // an object's global kinematic state, "<object>.kine.global"
  kBlob,        // a user-data blob
  kProperties,  // a property set, the SpineProperties
};

// The operator a command makes: its ports in argument order (argument 0 the output, argument i
// input i - 1) and the parameters its definition declares.
struct OperatorShape {
  const char* command;
  const char* type;
  std::vector<Role> arguments;
  std::vector<const char*> parameters;
};

const OperatorShape kShapes[] = {
    {"ApplyZelvarSpline",
     "ZelvarSpline",
     {Role::kBlob, Role::kCurveList, Role::kCurveState, Role::kState, Role::kState,
      Role::kProperties},
     {"InitLength"}},
    {"ApplyZelvarVertebra",
     "ZelvarVertebra",
     {Role::kState, Role::kCurveList, Role::kCurveState, Role::kBlob, Role::kProperties},
     {"Percentage", "ID"}},
};

constexpr const char* kSplineType = "ZelvarSpline";
constexpr const char* kVertebraType = "ZelvarVertebra";
constexpr std::size_t kVertebraBlobArgument = 3;

const OperatorShape* ShapeOf(const std::string& command) {
  for (const OperatorShape& shape : kShapes) {
    if (command == shape.command) {
      return &shape;
    }
  }
  return nullptr;
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

const char* RoleText(Role role) {
  switch (role) {
    case Role::kCurveList:
      return "a curve list (\"<curve>.crvlist\")";
    case Role::kCurveState:
      return "the global kinematic state of the curve object it reads on input 0 "
             "(\"<curve>.kine.global\")";
    case Role::kState:
      return "an object's global kinematic state (\"<object>.kine.global\")";
    case Role::kBlob:
      return "a user-data blob";
    default:
      return "a property set (the SpineProperties)";
  }
}

host::Object3D* AsObject(host::Item* item) {
  return item != nullptr && item->Kind() == host::ItemKind::kObject
             ? static_cast<host::Object3D*>(item)
             : nullptr;
}

// What an item is, in a rigger's words: "the curve object spine".
std::string KindText(const host::Item& item) {
  switch (item.Kind()) {
    case host::ItemKind::kObject:
      return (static_cast<const host::Object3D&>(item).CurvePrimitive() != nullptr
                  ? "the curve object "
                  : "the 3D object ") +
             item.Name();
    case host::ItemKind::kKinematicState:
      return "the kinematic state of " + item.Parent()->Name();
    case host::ItemKind::kPrimitive:
      return "the curve list of " + item.Parent()->Name();
    case host::ItemKind::kPropertySet:
      return "the property set " + item.FullName();
    case host::ItemKind::kBlob:
      return "the user-data blob " + item.FullName();
    case host::ItemKind::kParameter:
      return "the parameter " + item.FullName();
    default:
      return "an item that is not an object or a part of one";
  }
}

// The object an item belongs to (itself, for an object), or null.
host::Object3D* OwningObject(host::Item* item) {
  for (host::Item* at = item; at != nullptr; at = at->Parent()) {
    if (host::Object3D* object = AsObject(at)) {
      return object;
    }
  }
  return nullptr;
}

// A name of the same object that has the role, where there is one.
std::optional<std::string> Suggestion(Role role, host::Item& item) {
  host::Object3D* object = OwningObject(&item);
  if (object == nullptr) {
    return std::nullopt;
  }
  if (role == Role::kCurveList && object->CurvePrimitive() != nullptr) {
    return object->Name() + ".crvlist";
  }
  if (role == Role::kState || (role == Role::kCurveState && object->CurvePrimitive() != nullptr)) {
    return object->Name() + ".kine.global";
  }
  return std::nullopt;
}

bool HasRole(Role role, const host::Item& item, const host::Operator& op) {
  switch (role) {
    case Role::kCurveList:
      return item.Kind() == host::ItemKind::kPrimitive;
    case Role::kCurveState: {
      if (item.Kind() != host::ItemKind::kKinematicState) {
        return false;
      }
      const host::Object3D* object = AsObject(item.Parent());
      host::Item* curveList = op.InputTarget(0);
      // Against the curve read on input 0 when there is one; else any curve object's state.
      if (curveList != nullptr && curveList->Kind() == host::ItemKind::kPrimitive) {
        return object == curveList->Parent();
      }
      return object != nullptr && object->CurvePrimitive() != nullptr;
    }
    case Role::kState:
      return item.Kind() == host::ItemKind::kKinematicState;
    case Role::kBlob:
      return item.Kind() == host::ItemKind::kBlob;
    default:
      return item.Kind() == host::ItemKind::kPropertySet;
  }
}

std::string PortText(std::size_t argument) {
  return argument == 0 ? std::string("the output") : "input " + std::to_string(argument - 1);
}

// A finding of one command; findings with equal details are given once.
struct Finding {
  std::string what;  // the command: its place and name
  std::string detail;
};

struct Checker {
  const host::Host& host;
  const CommandRun& run;
  const OperatorShape& shape;
  std::vector<Finding>& findings;

  std::string What() const { return run.command->place + " " + run.command->name; }

  std::string ArgumentName(std::size_t argument) const {
    const host::CommandDefinition* definition = host.FindCommand(run.command->name);
    if (definition != nullptr && argument < definition->Arguments().size()) {
      return " (" + definition->Arguments()[argument]->Name() + ")";
    }
    return "";
  }

  // The argument string as the scene gave it.
  std::string Argument(std::size_t argument) const {
    return argument < run.command->arguments.size() ? run.command->arguments[argument] : "";
  }

  void CheckOperator(const host::Operator& op) {
    std::vector<std::string> missing;
    for (std::size_t argument = 0; argument < shape.arguments.size(); ++argument) {
      const host::Port* port = nullptr;
      if (argument == 0) {
        port = op.OutputPort();
      } else if (argument - 1 < op.InputPorts().size()) {
        port = op.InputPorts()[argument - 1].get();
      }
      const std::string label = "argument " + std::to_string(argument) + ArgumentName(argument);
      if (port == nullptr) {
        missing.push_back(PortText(argument) + " for " + label + " is missing");
        continue;
      }
      host::Item* target = port->Target();
      const host::Item* named = host.GetScene().Resolve(Argument(argument));
      if (target != named) {
        // An argument that names nothing is warned of as the command runs.
        if (target == nullptr) {
          missing.push_back(PortText(argument) + " for " + label + " " +
                            Quoted(Argument(argument)) + " is not connected");
        } else {
          missing.push_back(PortText(argument) + " for " + label + " " +
                            Quoted(Argument(argument)) + " is connected to " + target->FullName() +
                            " instead");
        }
        continue;
      }
      if (target == nullptr) {
        continue;
      }
      const Role role = shape.arguments[argument];
      if (!HasRole(role, *target, op)) {
        std::string detail = label + " " + Quoted(Argument(argument)) + " names " +
                             KindText(*target) + ", but " + PortText(argument) + " of " +
                             shape.type + " takes " + RoleText(role);
        if (const std::optional<std::string> better = Suggestion(role, *target)) {
          detail += "; did you mean " + Quoted(*better) + "?";
        }
        // The operator reads the wrong kind of item as nothing: say what that costs.
        if (const std::string cost = MissingArgumentCost(run.command->name, argument);
            !cost.empty()) {
          detail += " (" + cost + ")";
        }
        findings.push_back({What(), detail});
      }
    }
    for (const char* parameter : shape.parameters) {
      if (op.FindParameter(parameter) == nullptr) {
        missing.push_back("the parameter " + std::string(parameter) + " is missing");
      }
    }
    if (!op.IsConnected()) {
      missing.push_back("it was never connected to the scene graph, so it never evaluates");
    }
    if (!missing.empty()) {
      std::string list;
      for (const std::string& item : missing) {
        list += (list.empty() ? "" : "; ") + item;
      }
      findings.push_back(
          {What(), "the operator " + op.Name() + " for " + Quoted(Argument(0)) +
                       " is incomplete, as a host call failed while the command ran: " + list});
    }
  }

  void Check() {
    bool madeOne = false;
    for (const host::ItemHandle& handle : run.made) {
      host::Item* item = handle.Get();
      if (item == nullptr || item->Kind() != host::ItemKind::kOperator) {
        continue;
      }
      const auto& op = static_cast<const host::Operator&>(*item);
      if (op.Type() == shape.type) {
        madeOne = true;
        CheckOperator(op);
      }
    }
    if (!madeOne) {
      findings.push_back({What(), std::string("made no ") + shape.type + " operator for " +
                                      Quoted(Argument(0)) +
                                      ", as a host call failed while the command ran"});
    }
  }
};

// Outputs written by more than one operator, and blobs that vertebrae read but nothing fills.
void CheckGraph(const std::vector<CommandRun>& runs, std::vector<Finding>& findings) {
  struct Made {
    const CommandRun* run;
    const host::Operator* op;
  };
  std::vector<Made> all;
  for (const CommandRun& run : runs) {
    for (const host::ItemHandle& handle : run.made) {
      host::Item* item = handle.Get();
      if (item != nullptr && item->Kind() == host::ItemKind::kOperator &&
          ShapeOf(run.command->name) != nullptr) {
        all.push_back({&run, static_cast<const host::Operator*>(item)});
      }
    }
  }
  auto what = [](const Made& made) {
    return made.run->command->place + " " + made.run->command->name;
  };
  std::map<const host::Item*, const Made*> writers;
  for (const Made& made : all) {
    const host::Item* output = made.op->OutputTarget();
    if (output == nullptr) {
      continue;
    }
    const auto [first, inserted] = writers.emplace(output, &made);
    if (!inserted) {
      findings.push_back({what(made), "argument 0 " + Quoted(output->FullName()) +
                                          " is also the output of " + what(*first->second) + " (" +
                                          first->second->op->Name() +
                                          "): each evaluation keeps only the result of the "
                                          "operator evaluated last"});
    }
  }
  for (const Made& made : all) {
    if (made.op->Type() != kVertebraType) {
      continue;
    }
    const host::Item* blob = made.op->InputTarget(static_cast<int>(kVertebraBlobArgument - 1));
    if (blob == nullptr || blob->Kind() != host::ItemKind::kBlob ||
        !static_cast<const host::Blob*>(blob)->IsEmpty()) {
      continue;
    }
    const auto writer = writers.find(blob);
    if (writer == writers.end() || writer->second->op->Type() != kSplineType) {
      findings.push_back({what(made), "argument 3 " + Quoted(blob->FullName()) +
                                          " names a blob that holds no bytes and that no " +
                                          kSplineType +
                                          " operator writes: the vertebra is never placed "
                                          "(\"NOT LINKED!\" every frame)"});
    }
  }
}

std::string RangeText(const host::ParameterDefinition& definition) {
  return "outside its range " + definition.minValue.GetAsText().Str() + " to " +
         definition.maxValue.GetAsText().Str();
}

}  // namespace

std::vector<RigWarning> CheckRig(const host::Host& host, const std::vector<CommandRun>& runs) {
  std::vector<Finding> findings;
  for (const CommandRun& run : runs) {
    if (const OperatorShape* shape = ShapeOf(run.command->name)) {
      Checker{host, run, *shape, findings}.Check();
    }
  }
  CheckGraph(runs, findings);
  // A chain of vertebrae repeats one mistake in each of its commands: give it once.
  std::vector<RigWarning> warnings;
  std::map<std::string, std::pair<std::size_t, std::size_t>> alike;  // detail: warning, count
  for (const Finding& finding : findings) {
    const auto [entry, inserted] =
        alike.emplace(finding.detail, std::make_pair(warnings.size(), 1));
    if (inserted) {
      warnings.push_back({finding.what + ": " + finding.detail});
    } else {
      ++entry->second.second;
    }
  }
  for (const auto& [detail, entry] : alike) {
    if (entry.second > 1) {
      warnings[entry.first].message +=
          " (the same in " + std::to_string(entry.second - 1) + " more commands)";
    }
  }
  std::vector<const host::Operator*> operators;
  for (const CommandRun& run : runs) {
    for (const host::ItemHandle& handle : run.made) {
      const host::Item* item = handle.Get();
      if (item != nullptr && item->Kind() == host::ItemKind::kOperator) {
        operators.push_back(static_cast<const host::Operator*>(item));
      }
    }
  }
  for (RigWarning& warning : CheckPlacementSettings(operators)) {
    warnings.push_back(std::move(warning));
  }
  return warnings;
}

std::string RangeWarning(const std::string& what, const host::ParameterDefinition& definition,
                         const std::string& name, const XSI::CValue& given) {
  const XSI::CValue used = host::ClampToRange(definition, given);
  if (used == given) {
    return {};
  }
  return what + ": the parameter " + name + " is " + given.GetAsText().Str() + ", " +
         RangeText(definition) + "; the host uses " + used.GetAsText().Str();
}

std::vector<RigWarning> CheckParameterRange(const std::string& what, const host::Operator& op,
                                            const std::string& name, const AnimatedParameter& value,
                                            const FrameRange& frames) {
  const host::ParameterDefinition* definition = op.DefinitionOf(name);
  if (definition == nullptr) {
    return {};
  }
  if (!value.IsAnimated()) {
    std::string warning = RangeWarning(what, *definition, name, value.At(frames.first));
    if (warning.empty()) {
      return {};
    }
    return {{std::move(warning)}};
  }
  const std::string range = RangeText(*definition);
  // The first frame outside the range, as text (empty for none).
  std::string first;
  std::size_t outside = 0;
  const long long count = static_cast<long long>(frames.last) - frames.first + 1;
  for (long long i = 0; i < count; ++i) {
    const double frame = static_cast<double>(frames.first + i);
    const XSI::CValue given = value.At(frame);
    const XSI::CValue used = host::ClampToRange(*definition, given);
    if (used != given) {
      ++outside;
      if (first.empty()) {
        first = what + ": the keyed parameter " + name + " is " + given.GetAsText().Str() +
                " at frame " + std::to_string(frames.first + i) + ", " + range +
                "; the host uses " + used.GetAsText().Str();
      }
    }
  }
  if (first.empty()) {
    return {};
  }
  return {RigWarning{first + " (" + std::to_string(outside) + " of the " + std::to_string(count) +
                     " frames are outside the range)"}};
}

}  // namespace runner
