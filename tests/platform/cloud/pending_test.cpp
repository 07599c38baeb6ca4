// Pending results and their continuations on the engine's main thread.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "platform/cloud/pending.h"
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

}  // namespace
}  // namespace vitrine::cloud
