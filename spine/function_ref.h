#pragma once

#include <memory>
#include <type_traits>
#include <utility>

// On i386 a function returns a double in the x87 register stack and takes it on the stack, so a
// profile's value would go from an SSE register through memory into the x87 stack and back on
// every call. The calls through a FunctionRef are the spine's own: they take and return doubles
// in SSE registers there, which moves the same bits.
#if defined(__i386__) && defined(__SSE2__)
#define SPINE_SSE_CALL __attribute__((sseregparm))
#else
#define SPINE_SSE_CALL
#endif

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
  using Call = Result(SPINE_SSE_CALL*)(void*, Args...);

  template <typename Callable>
  SPINE_SSE_CALL static Result Invoke(void* object, Args... args) {
    return (*static_cast<Callable*>(object))(std::forward<Args>(args)...);
  }

  void* object_;
  Call call_;
};

}  // namespace spine
