#pragma once
// Pending results: a value that a worker thread produces later, and continuations that run
// on the engine's main thread once it is there.
//
//   Promise<std::string> promise;
//   PendingResult<std::string> pending = promise.Result();
//   pool.Run([promise]() mutable { promise.Complete("file:///..."); });   // any thread
//   pending.ContinueOnMainThread(engine.MainQueue(), [](const PendingResult<std::string>& r) {
//     if (r.IsFaulted()) ... r.Error() ...;                                  // main thread
//     else if (!r.IsCancelled()) ... r.Value() ...;
//   });
//
// A result ends exactly once: completed with a value, faulted with a message, or cancelled;
// later attempts to end it change nothing. A continuation is called once, whatever the
// outcome, on the main thread at the start of a frame after the result has ended (never
// inside the call that attaches it, even when the result has ended already). It returns a
// pending result of its own, which completes once the callback has run, or faults with the
// message of an exception the callback threw. When the engine is gone before that, the
// callback never runs and that result is cancelled.
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/scene/engine.h"

namespace vitrine::cloud {

// The value of a result that carries none.
struct Done {};

enum class ResultState { Pending, Completed, Faulted, Cancelled };

template <class T>
class Promise;

template <class T>
class PendingResult {
 public:
  // A result that never ends (a default-made one belongs to no promise).
  PendingResult() : state_(std::make_shared<State>()) {}

  ResultState Status() const { return Read().state; }
  bool IsPending() const { return Read().state == ResultState::Pending; }
  bool IsCompleted() const { return Read().state != ResultState::Pending; }
  bool IsFaulted() const { return Read().state == ResultState::Faulted; }
  bool IsCancelled() const { return Read().state == ResultState::Cancelled; }
  bool Succeeded() const { return Read().state == ResultState::Completed; }
  // The value of a completed result; throws std::logic_error for any other.
  T Value() const {
    Snapshot s = Read();
    if (s.state != ResultState::Completed) throw std::logic_error("PendingResult::Value: the result has no value");
    return *s.value;
  }
  // The message of a faulted result; empty for any other.
  std::string Error() const { return Read().error; }

  // Calls `fn(result)` on the thread that ends the result, or at once when it has ended
  // (any thread; keep it short and never touch the scene from it).
  void WhenDone(std::function<void(const PendingResult<T>&)> fn) const {
    std::unique_lock<std::mutex> lock(state_->mutex);
    if (state_->state == ResultState::Pending) {
      state_->waiters.push_back(std::move(fn));
      return;
    }
    lock.unlock();
    fn(*this);
  }

  // See the top of this file.
  PendingResult<Done> ContinueOnMainThread(std::shared_ptr<MainThreadQueue> queue,
                                           std::function<void(const PendingResult<T>&)> fn) const;

 private:
  friend class Promise<T>;
  struct State {
    std::mutex mutex;
    ResultState state = ResultState::Pending;
    std::optional<T> value;
    std::string error;
    std::vector<std::function<void(const PendingResult<T>&)>> waiters;
  };
  struct Snapshot {
    ResultState state;
    std::optional<T> value;
    std::string error;
  };
  explicit PendingResult(std::shared_ptr<State> s) : state_(std::move(s)) {}
  Snapshot Read() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return {state_->state, state_->value, state_->error};
  }

  std::shared_ptr<State> state_;
};

// The producing side: ends its result once (copies share it).
template <class T>
class Promise {
 public:
  Promise() : state_(std::make_shared<typename PendingResult<T>::State>()) {}
  PendingResult<T> Result() const { return PendingResult<T>(state_); }
  bool Complete(T value) { return End(ResultState::Completed, std::move(value), {}); }
  bool Fault(std::string message) { return End(ResultState::Faulted, std::nullopt, std::move(message)); }
  bool Cancel() { return End(ResultState::Cancelled, std::nullopt, {}); }

 private:
  bool End(ResultState how, std::optional<T> value, std::string error) {
    std::vector<std::function<void(const PendingResult<T>&)>> waiters;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      if (state_->state != ResultState::Pending) return false;
      state_->state = how;
      state_->value = std::move(value);
      state_->error = std::move(error);
      waiters.swap(state_->waiters);
    }
    PendingResult<T> result(state_);
    for (auto& w : waiters) w(result);
    return true;
  }

  std::shared_ptr<typename PendingResult<T>::State> state_;
};

// Results that have ended already.
template <class T>
PendingResult<T> FromValue(T value) {
  Promise<T> p;
  p.Complete(std::move(value));
  return p.Result();
}
template <class T>
PendingResult<T> FromError(std::string message) {
  Promise<T> p;
  p.Fault(std::move(message));
  return p.Result();
}

template <class T>
PendingResult<Done> PendingResult<T>::ContinueOnMainThread(std::shared_ptr<MainThreadQueue> queue,
                                                           std::function<void(const PendingResult<T>&)> fn) const {
  Promise<Done> after;
  if (!queue) {
    after.Cancel();
    return after.Result();
  }
  auto callback = std::make_shared<std::function<void(const PendingResult<T>&)>>(std::move(fn));
  WhenDone([queue, callback, after](const PendingResult<T>& done) mutable {
    bool posted = queue->Post([callback, after, done]() mutable {
      try {
        (*callback)(done);
        after.Complete(Done{});
      } catch (const std::exception& e) {
        after.Fault(e.what());
      } catch (...) {
        after.Fault("an exception that is not a std::exception");
      }
    });
    if (!posted) after.Cancel();
  });
  return after.Result();
}

}  // namespace vitrine::cloud
