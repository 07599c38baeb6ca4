// The cloud start-up: the check's status, the flag and the one-time event.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "video/cloud_service_manager.h"

namespace vitrine {
namespace {

class CloudServiceManagerTest : public ::testing::Test {
 protected:
  CloudServiceManagerTest() {
    CloudServiceManager::SetCheck([this] {
      ++checks;
      return promise.Result();
    });
    engine.LoadScene([this](Scene& s) { manager = &s.CreateObject("Cloud").AddComponent<CloudServiceManager>(); });
  }
  ~CloudServiceManagerTest() override { CloudServiceManager::SetCheck(nullptr); }

  Engine engine;
  cloud::Promise<std::int32_t> promise;
  CloudServiceManager* manager = nullptr;
  int checks = 0;
};

TEST_F(CloudServiceManagerTest, AvailableSetsTheFlagAndCallsEachSubscriberOnceInOrder) {
  EXPECT_EQ(manager->DependencyStatus(), 7);
  EXPECT_EQ(checks, 0);  // not at creation: before the first frame
  std::vector<int> calls;
  auto first = CloudServiceManager::MakeDelegate([&] { calls.push_back(1); });
  auto second = CloudServiceManager::MakeDelegate([&] { calls.push_back(2); });
  manager->SubscribeInitialized(first);
  manager->SubscribeInitialized(second);
  engine.Step();
  EXPECT_EQ(checks, 1);
  EXPECT_FALSE(manager->isCloudServiceInitialized);  // nothing waits for the check
  promise.Complete(0);
  engine.Step();
  EXPECT_TRUE(manager->isCloudServiceInitialized);
  EXPECT_EQ(manager->DependencyStatus(), 0);
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));

  // Too late to hear it: a later subscriber reads the flag.
  bool late = false;
  manager->SubscribeInitialized(CloudServiceManager::MakeDelegate([&] { late = true; }));
  for (int i = 0; i < 3; ++i) engine.Step();
  EXPECT_FALSE(late);
  EXPECT_EQ(checks, 1);  // never checked again
}

TEST_F(CloudServiceManagerTest, NonZeroStatusesAreStoredAndRaiseNothing) {
  for (std::int32_t status = 1; status <= 7; ++status) {
    cloud::Promise<std::int32_t> p;
    CloudServiceManager::SetCheck([p] { return p.Result(); });
    CloudServiceManager* m = nullptr;
    engine.LoadScene([&](Scene& s) { m = &s.CreateObject("Cloud").AddComponent<CloudServiceManager>(); });
    bool raised = false;
    m->SubscribeInitialized(CloudServiceManager::MakeDelegate([&] { raised = true; }));
    engine.Step();
    p.Complete(status);
    engine.Step();
    EXPECT_EQ(m->DependencyStatus(), status);
    EXPECT_FALSE(m->isCloudServiceInitialized) << status;
    EXPECT_FALSE(raised) << status;
  }
}

TEST_F(CloudServiceManagerTest, ACheckWithoutAStatusChangesNothingAndNoSubscriberStillSetsTheFlag) {
  engine.Step();
  promise.Fault("the check could not run");
  engine.Step();
  EXPECT_EQ(manager->DependencyStatus(), 7);
  EXPECT_FALSE(manager->isCloudServiceInitialized);

  cloud::Promise<std::int32_t> ok;
  CloudServiceManager::SetCheck([ok] { return ok.Result(); });
  CloudServiceManager* m = nullptr;
  engine.LoadScene([&](Scene& s) { m = &s.CreateObject("Cloud").AddComponent<CloudServiceManager>(); });
  engine.Step();
  ok.Complete(0);
  engine.Step();
  EXPECT_TRUE(m->isCloudServiceInitialized);
}

TEST_F(CloudServiceManagerTest, UnsubscribingRemovesOneSubscriptionAndANeverSubscribedOneNothing) {
  int calls = 0;
  auto h = CloudServiceManager::MakeDelegate([&] { ++calls; });
  manager->SubscribeInitialized(h);
  manager->SubscribeInitialized(h);
  manager->UnsubscribeInitialized(CloudServiceManager::MakeDelegate([&] { calls += 100; }));
  EXPECT_EQ(manager->SubscriberCount(), 2u);
  manager->UnsubscribeInitialized(h);
  EXPECT_EQ(manager->SubscriberCount(), 1u);
  engine.Step();
  promise.Complete(0);
  engine.Step();
  EXPECT_EQ(calls, 1);
}

TEST_F(CloudServiceManagerTest, SubscribingFromManyThreadsAtOnceLosesNoHandler) {
  constexpr int kThreads = 8, kEach = 500;
  std::atomic<int> calls{0};
  std::vector<std::thread> threads;
  std::vector<std::vector<CloudServiceManager::CloudInitializeDelegate>> mine(kThreads);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        auto d = CloudServiceManager::MakeDelegate([&] { ++calls; });
        manager->SubscribeInitialized(d);
        if (i % 2) manager->UnsubscribeInitialized(d);
        else mine[t].push_back(d);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(manager->SubscriberCount(), std::size_t(kThreads * kEach / 2));
  engine.Step();
  promise.Complete(0);
  engine.Step();
  EXPECT_EQ(calls.load(), kThreads * kEach / 2);
}

}  // namespace
}  // namespace vitrine
