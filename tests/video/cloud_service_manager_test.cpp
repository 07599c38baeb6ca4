// The cloud start-up: the check's status, the flag and the one-time event.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/cloud/address.h"
#include "platform/cloud/cloud_support.h"
#include "platform/cloud/storage.h"
#include "platform/log/log.h"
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
    log::Capture capture;
    p.Complete(status);
    engine.Step();
    engine.Step();
    EXPECT_EQ(capture.Count(log::Level::Warning), 1u) << status;  // said once, at start
    EXPECT_EQ(m->DependencyStatus(), status);
    EXPECT_FALSE(m->isCloudServiceInitialized) << status;
    EXPECT_FALSE(raised) << status;
  }
}

// The client's own check on a bad bucket setting: one warning at start that names the bucket
// (redacted) and why; nothing for a good one.
TEST(CloudServiceStartTest, ABucketThatCannotServeIsReportedAtStartInOneLine) {
  CloudServiceManager::SetCheck(nullptr);
  ::unsetenv("AWS_ACCESS_KEY_ID");
  ::unsetenv("AWS_SECRET_ACCESS_KEY");
  ::unsetenv("AWS_ENDPOINT_URL");
  ::unsetenv("AWS_SESSION_TOKEN");
  struct Case {
    std::string bucket;
    std::int32_t status;
    const char* line;  // "" for none
  } cases[] = {
      {"file://" + cloud::EncodePath(VITRINE_SOURCE_DIR "/bucket"), 0, ""},
      {"file:///nonexistent/dir", cloud::kDependencyFolderMissing,
       "cloud: the storage bucket \"file:///nonexistent/dir\" cannot serve videos: the folder does not exist"},
      {"ftp://x/y", cloud::kDependencyUnsupportedScheme,
       "cloud: the storage bucket \"ftp://x/y\" cannot serve videos: it names a scheme that is not supported"},
      {"s3://videos", cloud::kDependencyOther,
       "cloud: the storage bucket \"s3://videos\" cannot serve videos: no credentials (AWS_ACCESS_KEY_ID and "
       "AWS_SECRET_ACCESS_KEY"},
      {"s3://AKID:hunter2@videos/x", cloud::kDependencyBadAddress,
       "cloud: the storage bucket \"s3://videos/x\" cannot serve videos: it must not hold credentials"},
  };
  for (const Case& c : cases) {
    cloud::StorageClient::DefaultInstance().SetBucketRoot(c.bucket);
    Engine engine;
    log::Capture capture;
    CloudServiceManager* m = nullptr;
    engine.LoadScene([&](Scene& s) { m = &s.CreateObject("Cloud").AddComponent<CloudServiceManager>(); });
    // The check has ended when the status moved or the warning came (7 is the initial value).
    ASSERT_TRUE(vitrine::testing::StepUntil(
        engine, [&] { return m->DependencyStatus() != 7 || capture.Count(log::Level::Warning) > 0; }))
        << c.bucket;
    for (int i = 0; i < 3; ++i) engine.Step();
    EXPECT_EQ(m->DependencyStatus(), c.status) << c.bucket;
    auto warnings = capture.Texts(log::Level::Warning);
    if (*c.line == 0) {
      EXPECT_TRUE(warnings.empty()) << c.bucket << ": " << warnings[0];
      continue;
    }
    ASSERT_EQ(warnings.size(), 1u) << c.bucket;
    EXPECT_EQ(warnings[0].rfind(c.line, 0), 0u) << warnings[0];
    EXPECT_EQ(warnings[0].find("hunter2"), std::string::npos) << warnings[0];
  }

  // A run that ends in its first frame, before the answer's continuation could run, still
  // says it once.
  cloud::StorageClient::DefaultInstance().SetBucketRoot("ftp://x/y");
  {
    log::Capture capture;
    {
      Engine engine;
      engine.LoadScene([&](Scene& s) { s.CreateObject("Cloud").AddComponent<CloudServiceManager>(); });
      engine.Step();
    }
    auto warnings = capture.Texts(log::Level::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("\"ftp://x/y\" cannot serve videos: it names a scheme"), std::string::npos);
  }

  // Credentials that would inject into a request: said at start, never their value.
  ::setenv("AWS_ACCESS_KEY_ID", "AKID", 1);
  ::setenv("AWS_SECRET_ACCESS_KEY", "secret", 1);
  ::setenv("AWS_ENDPOINT_URL", "http://127.0.0.1:9", 1);
  ::setenv("AWS_SESSION_TOKEN", "hunter2\r\nX-Injected: 1", 1);
  cloud::StorageClient::DefaultInstance().SetBucketRoot("s3://videos");
  {
    Engine engine;
    log::Capture capture;
    CloudServiceManager* m = nullptr;
    engine.LoadScene([&](Scene& s) { m = &s.CreateObject("Cloud").AddComponent<CloudServiceManager>(); });
    ASSERT_TRUE(vitrine::testing::StepUntil(engine, [&] { return capture.Count(log::Level::Warning) > 0; }));
    auto warnings = capture.Texts(log::Level::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "cloud: the storage bucket \"s3://videos\" cannot serve videos: AWS_SESSION_TOKEN holds a control character");
  }
  for (const char* v : {"AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY", "AWS_ENDPOINT_URL", "AWS_SESSION_TOKEN"}) ::unsetenv(v);
  cloud::StorageClient::DefaultInstance().SetBucketRoot("");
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
