#pragma once
// Stepping an engine until something that finishes on another thread has arrived.
#include <chrono>
#include <functional>
#include <thread>

#include "platform/scene/engine.h"

namespace vitrine::testing {

// Steps frames (1 ms of real time apart) until `done` holds; false after `seconds`.
inline bool StepUntil(Engine& engine, const std::function<bool()>& done, double seconds = 10) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    engine.Step();
  }
  return true;
}

}  // namespace vitrine::testing
