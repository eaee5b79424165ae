#include "host/plugins/thrown_description.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace host {
namespace {

// A type's name as the source spells it ("std::runtime_error"), or as the compiler keeps it when
// it cannot be demangled.
std::string TypeName(const std::type_info* type) {
  if (type == nullptr) {
    return "unknown";
  }
  int status = 0;
  const std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), std::free);
  return status == 0 && demangled != nullptr ? demangled.get() : type->name();
}

}  // namespace

std::string DescribeThrown(const std::exception_ptr& thrown) {
  try {
    std::rethrow_exception(thrown);
  } catch (const std::exception& error) {
    return TypeName(&typeid(error)) + ": \"" + error.what() + "\"";
  } catch (...) {
    return "an exception of type " + TypeName(abi::__cxa_current_exception_type());
  }
}

}  // namespace host
