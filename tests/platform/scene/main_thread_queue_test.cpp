// The main-thread queue's wake-up: who calls it, when, and that it is never called once taken
// out or for work the closed queue refused.
#include "platform/scene/main_thread_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/scene/engine.h"

namespace vitrine {
namespace {

TEST(MainThreadQueue, APostFromAnotherThreadWakesTheLoopAndWaitsForTheNextFrame) {
  Engine engine;
  std::atomic<int> wakes{0};
  std::atomic<bool> wokeWithWork{false};
  const std::shared_ptr<MainThreadQueue>& queue = engine.MainQueue();
  // The wake-up sees the work already queued: the loop it wakes finds something to run.
  queue->SetWakeUp([&] {
    ++wakes;
    wokeWithWork = queue->HasWork();
  });
  int ran = 0;
  std::thread worker([&] { EXPECT_TRUE(queue->Post([&] { ++ran; })); });
  worker.join();
  EXPECT_EQ(wakes, 1);
  EXPECT_TRUE(wokeWithWork);
  EXPECT_EQ(ran, 0);
  engine.Step();
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(queue->HasWork());
}

TEST(MainThreadQueue, NoWakeUpOnceTakenOutOrOnceTheQueueIsClosed) {
  std::shared_ptr<MainThreadQueue> queue;
  std::atomic<int> wakes{0};
  {
    Engine engine;
    queue = engine.MainQueue();
    queue->SetWakeUp([&] { ++wakes; });
    queue->SetWakeUp(nullptr);
    EXPECT_TRUE(queue->Post([] {}));
    EXPECT_EQ(wakes, 0) << "called after it was taken out";
    queue->SetWakeUp([&] { ++wakes; });
  }
  // The engine is gone: the work is refused, and nobody is woken for it.
  EXPECT_FALSE(queue->Post([] {}));
  EXPECT_EQ(wakes, 0);
  EXPECT_FALSE(queue->HasWork());
}

TEST(MainThreadQueue, OneWakeUpPerBatchAndEveryPostRunsInOrderPerThread) {
  Engine engine;
  std::atomic<int> wakes{0};
  engine.MainQueue()->SetWakeUp([&] { ++wakes; });
  constexpr int kThreads = 4, kPosts = 200;
  std::vector<std::vector<int>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPosts; ++i) engine.Post([&seen, t, i] { seen[std::size_t(t)].push_back(i); });
    });
  // Replacing the wake-up while posts arrive neither deadlocks nor loses work.
  engine.MainQueue()->SetWakeUp([&] { ++wakes; });
  for (auto& th : threads) th.join();
  EXPECT_EQ(wakes, 1) << "the first post wakes the loop; the rest find it already woken";
  engine.Step();
  for (const auto& s : seen) {
    ASSERT_EQ(s.size(), std::size_t(kPosts));
    EXPECT_TRUE(std::is_sorted(s.begin(), s.end()));
  }
  // The frame ran the batch: the next post wakes the loop again.
  engine.Post([] {});
  EXPECT_EQ(wakes, 2);
}

}  // namespace
}  // namespace vitrine
