#pragma once
// Whether this process may start threads, and where blocking work goes when it may not.
//
//   base::SetThreadFree([](std::function<void()> job) { /* run it in a later turn of the
//                                                           main loop */ });   // at start
//   if (base::ThreadsAvailable()) pool.Start(); else base::RunLater(std::move(job));
//
// The default is threads. A platform that has none (a page without shared memory) calls
// SetThreadFree once, first thing, before anything that would start one. Work that would run
// on a worker then runs on the main thread, one job per turn of the platform's event loop, so
// a frame never waits for more than the job that ran before it.
#include <functional>

namespace vitrine::base {

using Deferrer = std::function<void(std::function<void()> job)>;

// `defer` runs each job it is given later, on the main thread, once. Null goes back to threads
// (tests).
void SetThreadFree(Deferrer defer);
bool ThreadsAvailable();
// Hands `job` to the deferrer installed; with threads (no deferrer) runs it at once.
void RunLater(std::function<void()> job);

}  // namespace vitrine::base
