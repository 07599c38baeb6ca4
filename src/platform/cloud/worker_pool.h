#pragma once
// A small pool of worker threads for blocking work (storage look-ups): jobs run in the order
// they were given, on whichever worker is free. Stop (and the destructor) lets running jobs
// finish, drops the ones not started and joins the threads; a job given after that is dropped.
// A dropped job is destroyed unrun, so a promise it holds cancels its result. What a job
// throws is logged as one error line and the worker goes on.
//
//   WorkerPool pool(4);
//   pool.Run([] { ... blocking call ... });
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vitrine::cloud {

class WorkerPool {
 public:
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void Run(std::function<void()> job);
  // Called from outside the pool's own jobs; a second call changes nothing.
  void Stop();
  int Threads() const { return int(threads_.size()); }

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace vitrine::cloud
