#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace spine {

template <typename Signature>
class FunctionRef;

// A non-owning reference to a callable object (a lambda, a functor; not a plain function), cheap
// to pass by value. The callable must outlive the FunctionRef: bind it at a call site, as a
// parameter, and never store it.
template <typename Result, typename... Args>
class FunctionRef<Result(Args...)> {
 public:
  template <typename Callable,
            typename = std::enable_if_t<
                !std::is_same<std::decay_t<Callable>, FunctionRef>::value &&
                !std::is_function<std::remove_reference_t<Callable>>::value &&
                std::is_invocable_r<Result, std::remove_reference_t<Callable>&, Args...>::value>>
  FunctionRef(Callable&& callable) noexcept  // NOLINT: implicit, like a function parameter
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
        call_(&Invoke<std::remove_reference_t<Callable>>) {}

  Result operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

 private:
  template <typename Callable>
  static Result Invoke(void* object, Args... args) {
    return (*static_cast<Callable*>(object))(std::forward<Args>(args)...);
  }

  void* object_;
  Result (*call_)(void*, Args...);
};

}  // namespace spine
