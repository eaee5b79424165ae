#pragma once
// What an exception is, in words for a message: a plug-in's entry point must not let one out, and
// the host that catches one says what it was.
#include <exception>
#include <string>

namespace host {

// The exception `thrown` as "std::runtime_error: \"what it said\"" for a standard exception (its
// dynamic type, demangled, and its what()), or "an exception of type int" for anything else.
std::string DescribeThrown(const std::exception_ptr& thrown);

}  // namespace host
