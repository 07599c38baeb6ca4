// Pending results and their continuations on the engine's main thread.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <thread>

#include "platform/base/threads.h"
#include "platform/cloud/pending.h"
#include "platform/cloud/worker_pool.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"

namespace vitrine::cloud {
namespace {

TEST(PendingResultTest, EndsOnceWhicheverWayComesFirst) {
  Promise<int> p;
  EXPECT_TRUE(p.Complete(4));
  EXPECT_FALSE(p.Fault("late"));
  EXPECT_FALSE(p.Cancel());
  EXPECT_TRUE(p.Result().Succeeded());
  EXPECT_EQ(p.Result().Value(), 4);
  EXPECT_EQ(p.Result().Error(), "");

  Promise<int> f;
  f.Fault("no such object");
  EXPECT_TRUE(f.Result().IsFaulted());
  EXPECT_EQ(f.Result().Error(), "no such object");
  EXPECT_THROW(f.Result().Value(), std::logic_error);
}

TEST(PendingResultTest, ContinuationRunsOnTheMainThreadInAFrameNeverInline) {
  Engine engine;
  Promise<std::string> p;
  std::thread::id ran;
  int calls = 0;
  auto after = p.Result().ContinueOnMainThread(engine.MainQueue(), [&](const PendingResult<std::string>& r) {
    ++calls;
    ran = std::this_thread::get_id();
    EXPECT_EQ(r.Value(), "addr");
  });
  std::thread worker([&] { p.Complete("addr"); });
  worker.join();
  EXPECT_EQ(calls, 0);  // not on the worker, not before a frame
  EXPECT_TRUE(after.IsPending());
  engine.Step();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ran, std::this_thread::get_id());
  EXPECT_TRUE(after.Succeeded());
  engine.Step();
  EXPECT_EQ(calls, 1);

  // Attached after the end: still in the next frame, not inside the attaching call.
  int late = 0;
  p.Result().ContinueOnMainThread(engine.MainQueue(), [&](const PendingResult<std::string>&) { ++late; });
  EXPECT_EQ(late, 0);
  engine.Step();
  EXPECT_EQ(late, 1);
}

TEST(PendingResultTest, ContinuationSeesFaultsAndCancellationsAndReportsItsOwnError) {
  Engine engine;
  Promise<int> faulted, cancelled;
  std::string seen;
  auto a = faulted.Result().ContinueOnMainThread(engine.MainQueue(), [&](const PendingResult<int>& r) {
    seen += r.IsFaulted() ? "faulted:" + r.Error() + ";" : "?";
    throw std::runtime_error("the callback broke");
  });
  auto b = cancelled.Result().ContinueOnMainThread(engine.MainQueue(), [&](const PendingResult<int>& r) {
    seen += r.IsCancelled() ? "cancelled;" : "?";
  });
  faulted.Fault("refused");
  cancelled.Cancel();
  engine.Step();
  EXPECT_EQ(seen, "faulted:refused;cancelled;");
  EXPECT_TRUE(a.IsFaulted());
  EXPECT_EQ(a.Error(), "the callback broke");
  EXPECT_TRUE(b.Succeeded());
}

TEST(PendingResultTest, ResultEndingAfterTheEngineIsGoneCancelsTheContinuation) {
  Promise<int> p;
  PendingResult<Done> after;
  bool called = false;
  {
    Engine engine;
    after = p.Result().ContinueOnMainThread(engine.MainQueue(), [&](const PendingResult<int>&) { called = true; });
  }
  p.Complete(1);  // the queue is closed: nothing is posted to a dead engine
  EXPECT_FALSE(called);
  EXPECT_TRUE(after.IsCancelled());
}


TEST(PendingResultTest, LastPromiseGoingWithoutAnEndCancelsTheResult) {
  Engine engine;
  std::optional<Promise<int>> promise{std::in_place};
  PendingResult<int> result = promise->Result();
  std::string seen;
  auto after = result.ContinueOnMainThread(engine.MainQueue(), [&](const PendingResult<int>& r) {
    seen = r.IsCancelled() ? "cancelled" : "other";
  });
  {
    Promise<int> copy = *promise;  // a copy going leaves the result pending
  }
  EXPECT_TRUE(result.IsPending());
  promise.reset();
  EXPECT_TRUE(result.IsCancelled());
  EXPECT_EQ(seen, "");  // still only in a frame
  engine.Step();
  EXPECT_EQ(seen, "cancelled");
  EXPECT_TRUE(after.Succeeded());

  // One that has ended stays as it ended.
  PendingResult<int> completed;
  {
    Promise<int> p;
    completed = p.Result();
    p.Complete(3);
  }
  EXPECT_EQ(completed.Value(), 3);
}

TEST(PendingResultTest, JobsTheWorkerPoolDropsCancelTheirResults) {
  Engine engine;
  WorkerPool pool(1);
  std::promise<void> started, release;
  std::shared_future<void> released = release.get_future().share();
  pool.Run([&started, released] {
    started.set_value();
    released.wait();
  });
  started.get_future().wait();

  Promise<std::string> queued;  // waits behind the running job when the pool stops
  PendingResult<std::string> queuedResult = queued.Result();
  pool.Run([queued]() mutable { queued.Complete("ran"); });
  queued = Promise<std::string>();  // the job holds the only copy now
  std::string seen;
  queuedResult.ContinueOnMainThread(engine.MainQueue(), [&](const PendingResult<std::string>& r) {
    seen = r.IsCancelled() ? "cancelled" : "other";
  });

  std::promise<void> dropped;
  queuedResult.WhenDone([&dropped](const PendingResult<std::string>&) { dropped.set_value(); });
  std::thread stopper([&pool] { pool.Stop(); });
  // Ended while the running job still runs (the bound only keeps a broken build from hanging).
  const std::future_status ended = dropped.get_future().wait_for(std::chrono::seconds(60));
  release.set_value();
  stopper.join();
  EXPECT_EQ(ended, std::future_status::ready);
  EXPECT_TRUE(queuedResult.IsCancelled());
  engine.Step();
  EXPECT_EQ(seen, "cancelled");

  // A job given after the stop is dropped at once.
  Promise<int> late;
  PendingResult<int> lateResult = late.Result();
  pool.Run([late]() mutable { late.Complete(1); });
  late = Promise<int>();
  EXPECT_TRUE(lateResult.IsCancelled());
}

TEST(PendingResultTest, ContinuationPostedToAnEngineThatGoesIsCancelled) {
  Promise<int> p;
  PendingResult<Done> after;
  bool called = false;
  {
    Engine engine;
    after = p.Result().ContinueOnMainThread(engine.MainQueue(), [&](const PendingResult<int>&) { called = true; });
    p.Complete(1);  // posted, never run: the engine goes before its next frame
  }
  EXPECT_FALSE(called);
  EXPECT_TRUE(after.IsCancelled());
}

TEST(PendingResultTest, ThrowingContinuationIsLoggedWhereverItRuns) {
  log::Capture logs;
  Engine engine;
  Promise<int> p;
  auto named = p.Result().ContinueOnMainThread(
      engine.MainQueue(), [](const PendingResult<int>&) { throw std::runtime_error("no panel"); },
      "the look-up of 'intro.mp4'");
  auto unnamed = p.Result().ContinueOnMainThread(engine.MainQueue(), [](const PendingResult<int>&) { throw 7; });
  // On the worker that ends the result: logged there, the other waiters still run.
  bool laterWaiterRan = false;
  p.Result().WhenDone([](const PendingResult<int>&) { throw std::runtime_error("waiter broke"); }, "the size check");
  p.Result().WhenDone([&](const PendingResult<int>&) { laterWaiterRan = true; });
  std::thread worker([&] { EXPECT_TRUE(p.Complete(1)); });
  worker.join();
  EXPECT_TRUE(laterWaiterRan);
  EXPECT_TRUE(logs.Contains(log::Level::Error, "exception in the size check: waiter broke"));

  engine.Step();
  EXPECT_TRUE(named.IsFaulted());
  EXPECT_EQ(named.Error(), "no panel");
  EXPECT_TRUE(unnamed.IsFaulted());
  EXPECT_EQ(unnamed.Error(), "an exception that is not a std::exception");
  EXPECT_EQ(logs.Texts(log::Level::Error),
            (std::vector<std::string>{"exception in the size check: waiter broke",
                                      "exception in the look-up of 'intro.mp4': no panel",
                                      "exception in a main-thread continuation: unknown exception"}));

  // Attached after the end: the call runs inside WhenDone, and is guarded there too.
  logs.Clear();
  p.Result().WhenDone([](const PendingResult<int>&) { throw std::runtime_error("late"); });
  EXPECT_EQ(logs.Texts(log::Level::Error),
            (std::vector<std::string>{"exception in a continuation of a pending result: late"}));
}

TEST(WorkerPoolTest, AThrowingJobIsLoggedAndTheWorkerGoesOn) {
  log::Capture logs;
  Promise<int> after;
  PendingResult<int> result = after.Result();
  {
    WorkerPool pool(1);
    pool.Run([] { throw std::runtime_error("disk gone"); });
    pool.Run([after]() mutable { after.Complete(2); });
    after = Promise<int>();
    std::promise<void> done;
    result.WhenDone([&done](const PendingResult<int>&) { done.set_value(); });
    done.get_future().wait();
  }
  EXPECT_EQ(result.Value(), 2);
  EXPECT_EQ(logs.Texts(log::Level::Error), (std::vector<std::string>{"exception in a worker job: disk gone"}));
}

// Where no thread may be started: the pool has none, and each job runs on this thread in a
// later turn of the event loop (here a list the test runs by hand), in the order given.
TEST(WorkerPoolTest, ThreadFreeJobsRunLaterOnThisThreadInOrderAndStopDropsTheRest) {
  std::vector<std::function<void()>> turns;
  base::SetThreadFree([&turns](std::function<void()> job) { turns.push_back(std::move(job)); });
  struct Restore {
    ~Restore() { base::SetThreadFree(nullptr); }
  } restore;
  log::Capture logs;
  std::vector<std::string> ran;
  const std::thread::id self = std::this_thread::get_id();
  Promise<int> dropped;
  PendingResult<int> droppedResult = dropped.Result();
  {
    WorkerPool pool(4);
    EXPECT_EQ(pool.Threads(), 0);
    pool.Run([&] { ran.push_back(std::this_thread::get_id() == self ? "a here" : "a elsewhere"); });
    pool.Run([] { throw std::runtime_error("disk gone"); });
    pool.Run([&] { ran.push_back("c"); });
    pool.Run([dropped]() mutable { dropped.Complete(1); });
    dropped = Promise<int>();
    EXPECT_TRUE(ran.empty()) << "nothing runs inside Run";
    ASSERT_EQ(turns.size(), 4u);
    for (int i = 0; i < 3; ++i) turns[std::size_t(i)]();
    EXPECT_EQ(ran, (std::vector<std::string>{"a here", "c"}));
    EXPECT_EQ(logs.Texts(log::Level::Error), (std::vector<std::string>{"exception in a worker job: disk gone"}));
    pool.Stop();
    EXPECT_TRUE(droppedResult.IsCancelled()) << "a job not yet run is dropped by Stop";
    pool.Run([&] { ran.push_back("after stop"); });
  }
  for (auto& turn : turns) turn();  // turns that come after the pool is gone do nothing
  EXPECT_EQ(ran.size(), 2u);
}

}  // namespace
}  // namespace vitrine::cloud
