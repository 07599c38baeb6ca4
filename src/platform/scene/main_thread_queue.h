#pragma once
// The main thread's queue of work posted from other threads (a finished download, a video
// decoder's news), with a wake-up for a loop that sleeps while nothing happens.
//
//   auto queue = std::make_shared<MainThreadQueue>();   // the engine owns one: MainQueue()
//   queue->SetWakeUp([] { /* make the idle wait return, e.g. push a window event */ });
//   std::thread([queue] { queue->Post([] { /* runs on the main thread */ }); }).detach();
//   engine.Step();                                       // runs it at the frame's start
//
// Threads that may outlive the engine keep the shared queue rather than the engine; once the
// engine is gone the queue is closed and Post drops the work and returns false. The wake-up
// is called on the posting thread by the post that finds the queue empty (the loop, once
// woken, runs all that came after it too), and never after SetWakeUp(nullptr) has returned: a
// loop that installs one takes it out before it stops listening.
#include <functional>
#include <mutex>
#include <vector>

namespace vitrine {

class MainThreadQueue {
 public:
  // Queues `fn` for the main thread, waking the loop when nothing else was waiting; false (and
  // `fn` dropped) once closed.
  bool Post(std::function<void()> fn);
  bool Closed() const;
  // Whether work is waiting (a loop asks this before it goes to sleep).
  bool HasWork() const;

  // What a post calls to wake the main thread; nullptr for nothing. Any thread.
  void SetWakeUp(std::function<void()> wake);

 private:
  friend class Engine;
  // Everything queued so far, in the order posted; the queue is empty after.
  std::vector<std::function<void()>> Take();
  // Closes the queue and drops what is waiting (destroyed outside the lock).
  void Close();

  mutable std::mutex mutex_;
  std::vector<std::function<void()>> queue_;
  bool closed_ = false;
  // Its own lock: the wake-up runs outside mutex_ (Take never waits for it) and under
  // wakeMutex_ (it is never called once taken out; so it must not post itself).
  std::mutex wakeMutex_;
  std::function<void()> wake_;
};

}  // namespace vitrine
