#pragma once
// Calls into code the engine does not control (component callbacks, event handlers, frame
// tasks, queued continuations) go through RunGuarded: what such a call throws is logged as one
// error line and goes no further, so one faulty component cannot end the frame for the rest.
//
//   RunGuarded([&] { component.OnUpdate(); },
//              [&] { return "Spinner.OnUpdate on '" + object.Path() + "'"; });
//   // logs: error: exception in Spinner.OnUpdate on 'Canvas/Spinner': <what it threw>
//
// `describe` is called only when something was thrown, so the happy path builds no strings.
#include <exception>
#include <string>
#include <string_view>

#include "platform/log/log.h"

namespace vitrine {

class Component;

// "Type.Callback on 'path'": how an error names a call into a component.
std::string DescribeCall(const Component& c, std::string_view callback);

template <class F, class D>
bool RunGuarded(F&& call, D&& describe) {
  try {
    call();
    return true;
  } catch (const std::exception& e) {
    log::Error("exception in " + std::string(describe()) + ": " + e.what());
  } catch (...) {
    log::Error("exception in " + std::string(describe()) + ": unknown exception");
  }
  return false;
}

}  // namespace vitrine
