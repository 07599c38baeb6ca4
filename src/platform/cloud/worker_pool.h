#pragma once
// A small pool of worker threads for blocking work (storage look-ups): jobs run in the order
// they were given, on whichever worker is free. Stop (and the destructor) lets running jobs
// finish, drops the ones not started and joins the threads; a job given after that is dropped.
// A dropped job is destroyed unrun, so a promise it holds cancels its result. What a job
// throws is logged as one error line and the worker goes on.
//
// Where the process may start no threads (base/threads.h) the pool has none: each job runs on
// the main thread in a later turn of its event loop, in the order given, one job a turn.
//
//   WorkerPool pool(4);
//   pool.Run([] { ... blocking call ... });
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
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
  // Thread-free: runs the oldest job waiting (on the main thread).
  void RunNext();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
  bool threadFree_ = false;
  // Thread-free: what the turns handed to the event loop check, so that one running after
  // the pool is gone does nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vitrine::cloud
