#pragma once
// The stand-in host application. It owns one scene, the log, the loaded plug-ins and what they
// registered (operator types and commands), runs commands, evaluates the scene graph, and keeps
// the observations tests read. While a Host is alive the SDK facade reaches it through
// CurrentHost(); a plug-in has no other way to it. Hosts share nothing: two hosts may each be
// used on a thread of their own at the same time (one host is used by one thread at a time).
#include <cstdint>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/log.h"
#include "host/plugins/callback_context.h"
#include "host/plugins/command.h"
#include "host/plugins/registrar.h"
#include "host/plugins/shared_library.h"
#include "host/scene/observation.h"
#include "host/scene/operator.h"
#include "host/scene/scene.h"
#include "sdk/scene/status.h"
#include "sdk/scene/value.h"

namespace host {

// The time argument that means "the current frame".
inline constexpr double kCurrentTime = std::numeric_limits<double>::max();

struct HostOptions {
  // Where the log is printed as it grows; null prints nothing.
  std::ostream* echoLog = nullptr;
  // Whether blob and transform writes are kept in the observations (the runner and benchmarks
  // switch it off; each state counts its writes either way).
  bool recordWrites = true;
};

// The outcome of LoadPlugin. On failure `error` says what went wrong, naming the library's path
// and, for a library that would not open, the loader's own text.
struct LoadResult {
  bool ok = false;
  int pluginId = 0;
  std::string error;
  // Expected callbacks the library does not export ("ZelvarSpline_Term"), in binding order.
  std::vector<std::string> missingCallbacks;
};

// The outcome of RunCommand: the Execute callback's status (a failure when the command is not
// registered or has no Execute callback) and the context's "ReturnValue" after the call.
struct CommandResult {
  XSI::CStatus status{XSI::CStatus::Fail};
  XSI::CValue returnValue;
  bool ran = false;  // whether the Execute callback was called
};

// The outcome of one Evaluate.
struct EvaluationReport {
  int evaluated = 0;  // Update callbacks called
  int failed = 0;     // of those, how many returned a failure status
  // Operators left out because they lie on or behind a cycle of ports, by name.
  std::vector<std::string> cyclic;
};

class Host {
 public:
  explicit Host(HostOptions options = {});
  // Terms every initialised operator and unloads every plug-in (newest first), then destroys
  // the scene.
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  Scene& GetScene() { return scene_; }
  const Scene& GetScene() const { return scene_; }
  Log& GetLog() { return log_; }
  const Log& GetLog() const { return log_; }
  const Observation& Observed() const { return observation_; }
  Observation& Observed() { return observation_; }

  // Fault injection by the SDK method's qualified name, e.g. Refuse("UserDataBlob::PutValue").
  void Refuse(const std::string& call) {
    faults_.Refuse(call);
    LeaveSteadyCall();
  }
  void Allow(const std::string& call) { faults_.Allow(call); }
  void AllowAll() { faults_.AllowAll(); }
  // Refuses SDK calls by number, counting from 0 every call from now on (FaultInjection).
  void RefuseCallNumbers(std::set<std::size_t> numbers) {
    faults_.RefuseCallNumbers(std::move(numbers));
    LeaveSteadyCall();
  }
  std::size_t CountedCalls() const { return faults_.CountedCalls(); }

  // Plug-ins. LoadPlugin opens the library, calls XSILoadPlugin with a registrar, binds each
  // registered item's callbacks by their exported names (logging a warning for each missing
  // one) and calls each command's Init. A failure leaves the host as it was.
  LoadResult LoadPlugin(const std::string& path);
  // Terms and removes the plug-in's operators, forgets its types and commands, calls
  // XSIUnloadPlugin and closes the library. False for an unknown id.
  bool UnloadPlugin(int pluginId);
  // The registrar of a loaded plug-in, or null.
  const Registrar* FindPlugin(int pluginId) const;
  // The ids of the loaded plug-ins, in load order.
  std::vector<int> LoadedPlugins() const;

  // What the first entry point to let an exception out threw, naming the entry point and the
  // library ("FixtureCopy_Update of /lib/x.so threw std::runtime_error: \"...\" for
  // FixtureCopy1"); empty while none has. An entry point must not let an exception out: the host
  // catches one there, logs it as an error and takes the call as failed, so that nothing of the
  // plug-in's throw reaches the host's caller. XSILoadPlugin throwing fails LoadPlugin instead.
  const std::string& PluginFault() const { return pluginFault_; }

  // What loaded plug-ins registered.
  bool HasOperatorType(const std::string& type) const;
  // The registered command of that name, or null.
  CommandDefinition* FindCommand(const std::string& name) const;

  // The factory: creates a connected-to-nothing operator of a registered type and calls its
  // Define callback with the operator as the context's source. Null for an unknown type.
  Operator* CreateOperator(const std::string& type);
  // Keeps a parameter definition for the plug-in to attach; also recorded in the observations.
  ParamDef& CreateParamDef(ParameterDefinition definition);
  // Calls Term (when Init ran) and destroys the operator; references to it become stale.
  void RemoveOperator(Operator& op);
  // The operator of that name ("<type><n>"), or null.
  Operator* FindOperator(const std::string& name) const;

  // Runs a registered command with `arguments` in "Arguments"; see CommandResult.
  CommandResult RunCommand(const std::string& name, const XSI::CValueArray& arguments);

  // Evaluates every connected operator once at the current frame, each after the operators that
  // write what it reads.
  EvaluationReport Evaluate();

  double CurrentFrame() const { return currentFrame_; }
  void SetCurrentFrame(double frame) { currentFrame_ = frame; }
  // The frame a time argument means: kCurrentTime means the current frame, any other value is
  // itself a frame.
  double FrameOf(double time) const { return time == kCurrentTime ? currentFrame_ : time; }

  // For the SDK facade: whether `call` is refused, recorded if so.
  bool Refused(std::string_view call) { return faults_.Any() && RecordRefusal(call); }
  void RecordBlobWrite(const Blob& blob) {
    if (observation_.recordWrites) {
      KeepBlobWrite(blob);
    }
  }
  void RecordTransformWrite(KinematicState& state, double time) {
    state.CountWrite();
    if (observation_.recordWrites) {
      KeepTransformWrite(state, FrameOf(time));
    }
  }
  // The parameter reads of the operator whose Update is running (ReadPlan), or null outside an
  // Update.
  ReadPlan* ActivePlan() const { return activePlan_; }
  void AppendLog(std::string message, int severity) { log_.Append(std::move(message), severity); }

 private:
  struct LoadedPlugin;
  struct OperatorType {
    int pluginId = 0;
    OperatorCallbacks callbacks;
    // The parameter reads of the type's Updates, shared by its operators (ReadPlan).
    std::shared_ptr<ReadPlan> reads = std::make_shared<ReadPlan>();
  };

  bool RecordRefusal(std::string_view call);
  // Takes the facade off its short paths for the rest of a callback now running on this thread
  // when that callback is this host's: a call may be refused from now on.
  void LeaveSteadyCall();
  void KeepBlobWrite(const Blob& blob);
  void KeepTransformWrite(const KinematicState& state, double frame);
  // "returned failure code <code>", for the log lines of failed entry points.
  static std::string FailureText(const XSI::CStatus& status);
  // Calls `callback`, the entry point `item`_`entry` of the plug-in `pluginId`, with `context`
  // (for the operator `op`, when it is an operator's). An exception it lets out is kept
  // (PluginFault) and the call fails.
  XSI::CStatus Call(XSI::ItemCallback callback, CallbackContext& context, int pluginId,
                    const std::string& item, const char* entry, const Operator* op = nullptr);
  // Logs and keeps what the entry point `entry` of the plug-in `pluginId` threw, for `op` when
  // it is an operator's.
  void KeepThrown(int pluginId, const std::string& entry, const std::exception_ptr& thrown,
                  const Operator* op);
  // The library path of a loaded plug-in, or "plug-in <id>" for one that is gone.
  std::string PathOf(int pluginId) const;
  // Calls one of `op`'s callbacks, `entry` naming it ("Update" for <type>_Update), and logs a
  // warning naming the operator when it fails.
  XSI::CStatus CallOperator(XSI::ItemCallback callback, CallbackContext& context,
                            const Operator& op, const char* entry);
  void Initialize(Operator& op);
  void Terminate(Operator& op);
  const std::vector<Operator*>& EvaluationOrder();

  HostOptions options_;
  // Declared before the scene and the plug-ins so that it outlives them.
  Log log_;
  Observation observation_;
  FaultInjection faults_;
  std::vector<std::unique_ptr<ParamDef>> parameterDefinitions_;
  Scene scene_;
  std::map<std::string, OperatorType> operatorTypes_;
  std::map<std::string, std::unique_ptr<CommandDefinition>> commands_;
  std::vector<std::unique_ptr<LoadedPlugin>> plugins_;
  int nextPluginId_ = 1;
  std::map<std::string, int> operatorCounters_;
  std::vector<Operator*> order_;
  // updateContexts_[i] is the context of order_[i]'s Update, kept with the order.
  std::vector<std::unique_ptr<CallbackContext>> updateContexts_;
  std::vector<std::string> cyclic_;
  ReadPlan* activePlan_ = nullptr;
  std::uint64_t orderVersion_ = ~std::uint64_t{0};
  double currentFrame_ = 1.0;
  std::string pluginFault_;
  std::size_t thrownCount_ = 0;  // entry points that threw, so that a caller tells a throw apart
};

namespace detail {
// The host whose plug-in code runs on this thread now: set by the host around every call into a
// plug-in, so that the facade reaches the right host whichever thread a host is used on. The
// initial-exec model makes a read one load instead of a call, on every SDK call; a pointer fits
// the static space that the loader keeps also for a library opened later (the Python module).
// Plain __thread storage, zero at the start of every thread, so that no read asks first whether
// the variable needs making.
extern __thread Host* hostAtWork [[gnu::tls_model("initial-exec")]];
// Otherwise, the newest host still alive that was constructed on this thread, or null.
Host* NewestHostOfThisThread();

// What the facade's short paths need of the callback running on this thread, set by the host
// around a callback while it refuses no SDK call, all zero otherwise: then no call is refused,
// and a reference whose serial is `contextSerial` is the callback's own context, of operator `op`
// (null outside an operator's callback) whose Update reads through `plan` (null outside an
// Update). One load tells a facade call that it may take its short path.
struct SteadyCall {
  Host* host;
  std::uint64_t contextSerial;
  Operator* op;
  ReadPlan* plan;
};
extern __thread SteadyCall steadyCall [[gnu::tls_model("initial-exec")]];
}  // namespace detail

// The host the SDK facade works on: the one calling into a plug-in on this thread, else the most
// recently constructed one still alive on this thread, or null.
inline Host* CurrentHost() {
  Host* working = detail::hostAtWork;
  return working != nullptr ? working : detail::NewestHostOfThisThread();
}

// Makes `host` this thread's current host while it lives (for a call into a plug-in).
class CurrentHostScope {
 public:
  explicit CurrentHostScope(Host* host) : previous_(detail::hostAtWork) {
    detail::hostAtWork = host;
  }
  ~CurrentHostScope() { detail::hostAtWork = previous_; }
  CurrentHostScope(const CurrentHostScope&) = delete;
  CurrentHostScope& operator=(const CurrentHostScope&) = delete;

 private:
  Host* previous_;
};

}  // namespace host
