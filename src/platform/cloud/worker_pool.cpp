#include "platform/cloud/worker_pool.h"

#include <exception>

#include "platform/base/threads.h"
#include "platform/log/log.h"

namespace vitrine::cloud {

namespace {
void RunLogged(const std::function<void()>& job) {
  try {
    job();
  } catch (const std::exception& e) {
    log::Error(std::string("exception in a worker job: ") + e.what());
  } catch (...) {
    log::Error("exception in a worker job: unknown exception");
  }
}
}  // namespace

WorkerPool::WorkerPool(int threads) {
  if (!base::ThreadsAvailable()) {
    threadFree_ = true;
    return;
  }
  if (threads < 1) threads = 1;
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() { Stop(); }

void WorkerPool::Stop() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    dropped.swap(jobs_);
  }
  *alive_ = false;
  wake_.notify_all();
  // Destroyed outside the lock (what they hold may run code: a promise cancels its result) and
  // before the join, so their results end while the running jobs finish.
  dropped.clear();
  for (auto& t : threads_)
    if (t.joinable()) t.join();
}

void WorkerPool::Run(std::function<void()> job) {
  bool taken = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stopping_) {
      jobs_.push_back(std::move(job));
      taken = true;
    }
  }
  if (taken && threadFree_) {
    base::RunLater([this, alive = alive_] {
      if (*alive) RunNext();
    });
  } else if (taken) {
    wake_.notify_one();
  }
  // A job refused is destroyed here, outside the lock.
}

void WorkerPool::RunNext() {
  std::function<void()> job;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_ || jobs_.empty()) return;
    job = std::move(jobs_.front());
    jobs_.pop_front();
  }
  RunLogged(job);
}

void WorkerPool::Work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    RunLogged(job);
    job = nullptr;  // what the job holds (a promise) goes here, on this worker, before the next wait
  }
}

}  // namespace vitrine::cloud
