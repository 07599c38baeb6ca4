#include "platform/scene/main_thread_queue.h"

namespace vitrine {

bool MainThreadQueue::Post(std::function<void()> fn) {
  bool first = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return false;
    first = queue_.empty();
    queue_.push_back(std::move(fn));
  }
  // The loop runs everything queued at once: one wake-up per batch is enough.
  if (!first) return true;
  std::lock_guard<std::mutex> lock(wakeMutex_);
  if (wake_) wake_();
  return true;
}

bool MainThreadQueue::Closed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

bool MainThreadQueue::HasWork() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !queue_.empty();
}

void MainThreadQueue::SetWakeUp(std::function<void()> wake) {
  std::function<void()> old;
  {
    std::lock_guard<std::mutex> lock(wakeMutex_);
    old.swap(wake_);
    wake_ = std::move(wake);
  }
  // `old` is destroyed here, outside the lock.
}

std::vector<std::function<void()>> MainThreadQueue::Take() {
  std::vector<std::function<void()>> run;
  std::lock_guard<std::mutex> lock(mutex_);
  run.swap(queue_);
  return run;
}

void MainThreadQueue::Close() {
  std::vector<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    dropped.swap(queue_);
  }
  // `dropped` is destroyed here, outside the lock: a closure's captures may post again.
}

}  // namespace vitrine
