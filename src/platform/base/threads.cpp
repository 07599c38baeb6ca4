#include "platform/base/threads.h"

#include <utility>

namespace vitrine::base {

namespace {
// Set once at start, before any thread that could read it exists.
Deferrer& Installed() {
  static Deferrer defer;
  return defer;
}
}  // namespace

void SetThreadFree(Deferrer defer) { Installed() = std::move(defer); }

bool ThreadsAvailable() { return !Installed(); }

void RunLater(std::function<void()> job) {
  if (Installed()) Installed()(std::move(job));
  else if (job) job();
}

}  // namespace vitrine::base
