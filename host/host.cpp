#include "host/host.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>

#include "host/plugins/plugin_record.h"
#include "host/plugins/thrown_description.h"

namespace host {
namespace {

// Every living host with the thread it was constructed on, oldest first. A host may end on
// another thread than the one it began on, and hosts may end in any order.
struct LivingHosts {
  std::mutex mutex;
  std::vector<std::pair<Host*, std::thread::id>> hosts;
};

// Never destroyed, so that a host ending during the program's exit still finds it.
LivingHosts& Living() {
  static LivingHosts* living = new LivingHosts();
  return *living;
}

}  // namespace

namespace detail {
__thread Host* hostAtWork [[gnu::tls_model("initial-exec")]] = nullptr;
__thread SteadyCall steadyCall [[gnu::tls_model("initial-exec")]] = {};

Host* NewestHostOfThisThread() {
  LivingHosts& living = Living();
  const std::thread::id self = std::this_thread::get_id();
  std::lock_guard<std::mutex> lock(living.mutex);
  for (auto it = living.hosts.rbegin(); it != living.hosts.rend(); ++it) {
    if (it->second == self) {
      return it->first;
    }
  }
  return nullptr;
}
}  // namespace detail

Host::Host(HostOptions options) : options_(options) {
  log_.SetEcho(options_.echoLog);
  observation_.recordWrites = options_.recordWrites;
  LivingHosts& living = Living();
  std::lock_guard<std::mutex> lock(living.mutex);
  living.hosts.emplace_back(this, std::this_thread::get_id());
}

Host::~Host() {
  {
    CurrentHostScope working(this);
    // The scene goes away: every operator that was started is ended, while its library is loaded.
    for (const auto& op : scene_.Operators()) {
      Terminate(*op);
    }
    while (!plugins_.empty()) {
      UnloadPlugin(plugins_.back()->id);
    }
  }
  LivingHosts& living = Living();
  std::lock_guard<std::mutex> lock(living.mutex);
  living.hosts.erase(std::find_if(living.hosts.begin(), living.hosts.end(),
                                  [this](const auto& entry) { return entry.first == this; }));
}

std::string Host::FailureText(const XSI::CStatus& status) {
  return "returned failure code " + std::to_string(status.GetCode());
}

// The context's read plan is the active one for the length of the call (none for a callback
// other than an Update), and the one before is active again after it: a callback that runs
// another (a Define from an Update) leaves the outer plan where it was.
// The facade's short paths are open for the call while nothing is refused; the outer callback's
// are open again after it, unless a refusal came meanwhile.
XSI::CStatus Host::Call(XSI::ItemCallback callback, CallbackContext& context, int pluginId,
                        const std::string& item, const char* entry, const Operator* op) {
  CurrentHostScope working(this);
  ReadPlan* const outer = activePlan_;
  activePlan_ = context.Plan();
  if (activePlan_ != nullptr) {
    activePlan_->Restart();
  }
  const detail::SteadyCall outerSteady = detail::steadyCall;
  detail::steadyCall = faults_.Any() ? detail::SteadyCall{}
                                     : detail::SteadyCall{this, context.Serial(),
                                                          context.GetOperator(), activePlan_};
  XSI::CStatus status{XSI::CStatus::Fail};
  try {
    status = callback(context.Reference());
  } catch (...) {
    KeepThrown(pluginId, item + "_" + entry, std::current_exception(), op);
  }
  activePlan_ = outer;
  detail::steadyCall =
      faults_.Any() && outerSteady.host == this ? detail::SteadyCall{} : outerSteady;
  return status;
}

void Host::LeaveSteadyCall() {
  if (detail::steadyCall.host == this) {
    detail::steadyCall = detail::SteadyCall{};
  }
}

void Host::KeepThrown(int pluginId, const std::string& entry, const std::exception_ptr& thrown,
                      const Operator* op) {
  ++thrownCount_;
  // Described at once: the exception's type may live in the library, which can be closed later.
  std::string message = entry + " of " + PathOf(pluginId) + " threw " + DescribeThrown(thrown);
  if (op != nullptr) {
    message += " for " + op->Name();
  }
  AppendLog(message, kSeverityError);
  if (pluginFault_.empty()) {
    pluginFault_ = std::move(message);
  }
}

std::string Host::PathOf(int pluginId) const {
  for (const auto& plugin : plugins_) {
    if (plugin->id == pluginId) {
      return plugin->path;
    }
  }
  return "plug-in " + std::to_string(pluginId);
}

XSI::CStatus Host::CallOperator(XSI::ItemCallback callback, CallbackContext& context,
                                const Operator& op, const char* entry) {
  const std::size_t thrownBefore = thrownCount_;
  const XSI::CStatus status = Call(callback, context, op.PluginId(), op.Type(), entry, &op);
  if (!status.Succeeded() && thrownCount_ == thrownBefore) {
    AppendLog(op.Type() + "_" + entry + " " + FailureText(status) + " for " + op.Name(),
              kSeverityWarning);
  }
  return status;
}

const Registrar* Host::FindPlugin(int pluginId) const {
  for (const auto& plugin : plugins_) {
    if (plugin->id == pluginId) {
      return plugin->registrar.get();
    }
  }
  return nullptr;
}

std::vector<int> Host::LoadedPlugins() const {
  std::vector<int> ids;
  for (const auto& plugin : plugins_) {
    ids.push_back(plugin->id);
  }
  return ids;
}

bool Host::HasOperatorType(const std::string& type) const {
  return operatorTypes_.find(type) != operatorTypes_.end();
}

CommandDefinition* Host::FindCommand(const std::string& name) const {
  const auto found = commands_.find(name);
  return found == commands_.end() ? nullptr : found->second.get();
}

Operator* Host::CreateOperator(const std::string& type) {
  const auto found = operatorTypes_.find(type);
  if (found == operatorTypes_.end()) {
    AppendLog("Cannot create an operator of unregistered type " + type, kSeverityError);
    return nullptr;
  }
  const OperatorType& registered = found->second;
  const std::string name = type + std::to_string(++operatorCounters_[type]);
  Operator& op = scene_.AdoptOperator(std::make_unique<Operator>(
      name, type, registered.pluginId, registered.callbacks, registered.reads));
  if (registered.callbacks.define != nullptr) {
    CallbackContext context(&op, nullptr);
    CallOperator(registered.callbacks.define, context, op, "Define");
  }
  return &op;
}

ParamDef& Host::CreateParamDef(ParameterDefinition definition) {
  observation_.parameterDefinitions.push_back(definition);
  parameterDefinitions_.push_back(std::make_unique<ParamDef>(std::move(definition)));
  return *parameterDefinitions_.back();
}

void Host::Initialize(Operator& op) {
  if (op.IsInitialized()) {
    return;
  }
  op.MarkInitialized(true);
  if (op.Callbacks().init != nullptr) {
    CallbackContext context(&op, &op);
    CallOperator(op.Callbacks().init, context, op, "Init");
  }
}

// Term is owed only to an operator whose Init ran, so that each start has exactly one end.
void Host::Terminate(Operator& op) {
  if (!op.IsInitialized()) {
    return;
  }
  op.MarkInitialized(false);
  if (op.Callbacks().term != nullptr) {
    CallbackContext context(&op, &op);
    CallOperator(op.Callbacks().term, context, op, "Term");
  }
}

void Host::RemoveOperator(Operator& op) {
  Terminate(op);
  scene_.DestroyOperator(op);
}

Operator* Host::FindOperator(const std::string& name) const {
  for (const auto& op : scene_.Operators()) {
    if (op->Name() == name) {
      return op.get();
    }
  }
  return nullptr;
}

CommandResult Host::RunCommand(const std::string& name, const XSI::CValueArray& arguments) {
  CommandResult result;
  CommandDefinition* command = FindCommand(name);
  if (command == nullptr) {
    AppendLog("Unknown command: " + name, kSeverityError);
    return result;
  }
  if (command->Callbacks().execute == nullptr) {
    AppendLog("Command " + name + " cannot run: its library has no " + name + "_Execute",
              kSeverityError);
    return result;
  }
  // Missing trailing arguments take their declared defaults, as a script call that leaves them
  // out would; arguments beyond the declared ones are passed on as given.
  XSI::CValueArray filled = arguments;
  const auto& declared = command->Arguments();
  for (std::size_t i = static_cast<std::size_t>(arguments.GetCount()); i < declared.size(); ++i) {
    filled.Add(declared[i]->DefaultValue());
  }
  CallbackContext context(command, nullptr);
  context.PutAttribute("Arguments", XSI::CValue(filled));
  context.PutAttribute("ReturnValue", XSI::CValue());
  const std::size_t thrownBefore = thrownCount_;
  result.status = Call(command->Callbacks().execute, context, command->PluginId(), name, "Execute");
  result.ran = true;
  if (const XSI::CValue* returned = context.Attribute("ReturnValue")) {
    result.returnValue = *returned;
  }
  if (!result.status.Succeeded() && thrownCount_ == thrownBefore) {
    AppendLog("Command " + name + " " + FailureText(result.status), kSeverityWarning);
  }
  return result;
}

bool Host::RecordRefusal(std::string_view call) {
  if (!faults_.Consult(call)) {
    return false;
  }
  observation_.refusedCalls.emplace_back(call);
  return true;
}

void Host::KeepBlobWrite(const Blob& blob) {
  observation_.blobWrites.push_back({blob.FullName(), blob.Bytes()});
}

void Host::KeepTransformWrite(const KinematicState& state, double frame) {
  observation_.transformWrites.push_back({state.FullName(), state.Transform(), frame});
}

}  // namespace host
