/*
 * Builds the start-up error box's text. The overload for a caught exception works out its class
 * name and message, takes the exception object's own address, and hands all three to the other
 * overload, which fills the template.
 */
#include "form/startup.h"

#include <cxxabi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "summation/failures.h"

namespace zoruka::form {

namespace {

// The class name a failure shows: ours carry theirs; any other is the
// demangled name of its type.
std::string ClassNameOf(const std::exception& failure) {
  if (const auto* ours = dynamic_cast<const Exception*>(&failure)) return ours->ClassName();
  // Through a reference to a polymorphic base, typeid gives the object's dynamic type.
  const char* mangled = typeid(failure).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled != nullptr ? demangled : mangled;
  // The demangler's buffer comes from malloc; `name` has copied it by now, and freeing null does
  // nothing.
  std::free(demangled);
  return name;
}

std::string MessageOf(const std::exception& failure) {
  if (const auto* ours = dynamic_cast<const Exception*>(&failure)) return ours->Message();
  return failure.what();
}

}  // namespace

std::string StartupFailureText(std::string_view class_name, std::string_view module_name, const void* address,
                               std::string_view message) {
  // Two hex digits a byte plus the terminator: 8-byte pointers take 17.
  char where[2 * sizeof(void*) + 1];
  std::snprintf(where, sizeof where, "%0*llX", static_cast<int>(2 * sizeof(void*)),
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
  // "Disk full" gains a stop; "Disk full." and an empty message don't.
  const bool needs_stop = !message.empty() && message.back() != '.';
  try {
    return FormatMessage(msg::kStartupFailure, {class_name, module_name, where, message, needs_stop ? "." : ""});
  } catch (const Exception& too_long) {
    // The formatting's own failure is shown instead, with the original address; a second one
    // escapes to the caller.
    return FormatMessage(msg::kStartupFailure, {too_long.ClassName(), module_name, where, too_long.Message(), "."});
  }
}

std::string StartupFailureText(const std::exception& failure, std::string_view module_name) {
  return StartupFailureText(ClassNameOf(failure), module_name, &failure, MessageOf(failure));
}

}  // namespace zoruka::form
