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
//   }, "the look-up of 'intro.mp4'");
//
// A result ends exactly once: completed with a value, faulted with a message, or cancelled;
// later attempts to end it change nothing. When the last copy of its promise goes without
// having ended it (a job dropped unrun, a worker that returned early), it is cancelled then, on
// the thread that dropped that copy. A continuation is called once, whatever the outcome, on
// the main thread at the start of a frame after the result has ended (never inside the call
// that attaches it, even when the result has ended already). It returns a pending result of
// its own, which completes once the callback has run, or faults with the message of an
// exception the callback threw; that exception is also logged as one error line naming what
// the continuation was for. When the engine is gone before that, the callback never runs and
// that result is cancelled.
//
// A callback must not hold a copy of the promise of the result it waits on: the result would
// then keep its own promise alive and could never be cancelled by its going.
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/log/log.h"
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
  // (any thread; keep it short and never touch the scene from it). What it throws is logged as
  // "exception in <what>: ..." and goes no further.
  void WhenDone(std::function<void(const PendingResult<T>&)> fn, std::string what = {}) const {
    std::unique_lock<std::mutex> lock(state_->mutex);
    if (state_->state == ResultState::Pending) {
      state_->waiters.push_back({std::move(fn), std::move(what)});
      return;
    }
    lock.unlock();
    CallWaiter(fn, *this, what);
  }

  // See the top of this file. `what` names the continuation in the log line of an exception
  // it throws ("the video page's look-up of 'intro.mp4'").
  PendingResult<Done> ContinueOnMainThread(std::shared_ptr<MainThreadQueue> queue,
                                           std::function<void(const PendingResult<T>&)> fn,
                                           std::string what = {}) const;

 private:
  friend class Promise<T>;
  struct Waiter {
    std::function<void(const PendingResult<T>&)> fn;
    std::string what;
  };
  struct State {
    std::mutex mutex;
    ResultState state = ResultState::Pending;
    std::optional<T> value;
    std::string error;
    std::vector<Waiter> waiters;
  };
  // Ends the result unless it has ended; runs the waiters on this thread, outside the lock.
  static bool End(const std::shared_ptr<State>& state, ResultState how, std::optional<T> value, std::string error) {
    std::vector<Waiter> waiters;
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      if (state->state != ResultState::Pending) return false;
      state->state = how;
      state->value = std::move(value);
      state->error = std::move(error);
      waiters.swap(state->waiters);
    }
    PendingResult<T> result(state);
    for (auto& w : waiters) CallWaiter(w.fn, result, w.what);
    return true;
  }
  static void CallWaiter(const std::function<void(const PendingResult<T>&)>& fn, const PendingResult<T>& result,
                         const std::string& what) {
    try {
      fn(result);
    } catch (const std::exception& e) {
      log::Error("exception in " + Named(what) + ": " + e.what());
    } catch (...) {
      log::Error("exception in " + Named(what) + ": unknown exception");
    }
  }
  static std::string Named(const std::string& what) {
    return what.empty() ? "a continuation of a pending result" : what;
  }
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

// The producing side: ends its result once (copies share it). The result is cancelled when
// the last copy goes without having ended it.
template <class T>
class Promise {
 public:
  Promise() : owner_(std::make_shared<Owner>()) {}
  PendingResult<T> Result() const { return PendingResult<T>(owner_->state); }
  bool Complete(T value) { return PendingResult<T>::End(owner_->state, ResultState::Completed, std::move(value), {}); }
  bool Fault(std::string message) {
    return PendingResult<T>::End(owner_->state, ResultState::Faulted, std::nullopt, std::move(message));
  }
  bool Cancel() { return PendingResult<T>::End(owner_->state, ResultState::Cancelled, std::nullopt, {}); }

 private:
  // Shared by the copies of one promise (the results share only the state).
  struct Owner {
    std::shared_ptr<typename PendingResult<T>::State> state = std::make_shared<typename PendingResult<T>::State>();
    Owner() = default;
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
    ~Owner() { PendingResult<T>::End(state, ResultState::Cancelled, std::nullopt, {}); }
  };

  std::shared_ptr<Owner> owner_;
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
                                                           std::function<void(const PendingResult<T>&)> fn,
                                                           std::string what) const {
  Promise<Done> after;
  PendingResult<Done> result = after.Result();
  // Without a queue the promise goes here and the result reads cancelled; a queue that closes
  // with the call still in it drops the last copy, which cancels it too.
  if (!queue) return result;
  if (what.empty()) what = "a main-thread continuation";
  auto callback = std::make_shared<std::function<void(const PendingResult<T>&)>>(std::move(fn));
  WhenDone(
      [queue, callback, after, what](const PendingResult<T>& done) mutable {
        queue->Post([callback, after, done, what]() mutable {
          try {
            (*callback)(done);
            after.Complete(Done{});
          } catch (const std::exception& e) {
            log::Error("exception in " + what + ": " + e.what());
            after.Fault(e.what());
          } catch (...) {
            log::Error("exception in " + what + ": unknown exception");
            after.Fault("an exception that is not a std::exception");
          }
        });
      },
      "posting " + what);
  return result;
}

}  // namespace vitrine::cloud
