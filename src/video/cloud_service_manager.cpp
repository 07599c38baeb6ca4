#include "video/cloud_service_manager.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/base/redact.h"
#include "platform/base/threads.h"
#include "platform/cloud/address.h"
#include "platform/cloud/storage.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"

namespace vitrine {
namespace {
CloudServiceManager::Check& CurrentCheck() {
  static CloudServiceManager::Check check;
  return check;
}
}  // namespace

void CloudServiceManager::SetCheck(Check check) { CurrentCheck() = std::move(check); }

CloudServiceManager::CloudServiceManager() : OnCloudServiceInitialized(std::make_shared<const List>()) {}

CloudServiceManager::CloudServiceManager(const CloudServiceManager& o)
    : Component(o),
      isCloudServiceInitialized(o.isCloudServiceInitialized),
      dependencyStatus(o.dependencyStatus),
      OnCloudServiceInitialized(std::atomic_load(&o.OnCloudServiceInitialized)) {}
// (A copy starts its own check: the pending one and whether it was reported stay with the original.)

void CloudServiceManager::SubscribeInitialized(const CloudInitializeDelegate& handler) {
  if (!handler) return;
  std::shared_ptr<const List> current = std::atomic_load(&OnCloudServiceInitialized);
  for (;;) {
    auto next = std::make_shared<List>(*current);
    next->push_back(handler);
    if (std::atomic_compare_exchange_weak(&OnCloudServiceInitialized, &current,
                                         std::shared_ptr<const List>(std::move(next))))
      return;
  }
}

void CloudServiceManager::UnsubscribeInitialized(const CloudInitializeDelegate& handler) {
  std::shared_ptr<const List> current = std::atomic_load(&OnCloudServiceInitialized);
  for (;;) {
    auto found = std::find(current->rbegin(), current->rend(), handler);
    if (found == current->rend()) return;
    auto next = std::make_shared<List>(*current);
    next->erase(next->begin() + (std::distance(found, current->rend()) - 1));
    if (std::atomic_compare_exchange_weak(&OnCloudServiceInitialized, &current,
                                         std::shared_ptr<const List>(std::move(next))))
      return;
  }
}

std::size_t CloudServiceManager::SubscriberCount() const { return std::atomic_load(&OnCloudServiceInitialized)->size(); }

void CloudServiceManager::OnStart() {
  Engine* engine = GetEngine();
  if (!engine) return;
  _clientCheck = !CurrentCheck();
  cloud::PendingResult<std::int32_t> check = _clientCheck ? cloud::CheckAndFixDependenciesAsync() : CurrentCheck()();
  _check = check;
  Handle<CloudServiceManager> self = GetHandle<CloudServiceManager>();
  check.ContinueOnMainThread(engine->MainQueue(), [self](const cloud::PendingResult<std::int32_t>& done) {
    CloudServiceManager* m = self.Get();
    if (!m || !done.Succeeded()) return;  // no status: nothing changes
    m->dependencyStatus = done.Value();
    if (m->dependencyStatus == 0) {
      m->InitializeCloudService();
      return;
    }
    m->ReportUnavailable(m->dependencyStatus);
  });
}

void CloudServiceManager::OnDestroy() {
  // A run that ends within a frame or two of its start (a short headless one) ends before the
  // answer's continuation runs: the answer is still reported. The check makes no request (it
  // reads settings and local files), and the app's exit joins it anyway, so waiting for it
  // here costs an exit nothing; the bound only guards against a stuck file system. (A check
  // given in its place promises none of this, and is not waited for. Nor is one where there
  // are no threads: it runs on this thread, in a later turn, and waiting would only stall.)
  if (_reported || dependencyStatus == 0) return;
  if (_check.IsPending() && _clientCheck && base::ThreadsAvailable()) {
    struct Wait {
      std::mutex mutex;
      std::condition_variable ended;
      bool done = false;
    };
    auto wait = std::make_shared<Wait>();
    _check.WhenDone([wait](const cloud::PendingResult<std::int32_t>&) {
      std::lock_guard<std::mutex> lock(wait->mutex);
      wait->done = true;
      wait->ended.notify_all();
    });
    std::unique_lock<std::mutex> lock(wait->mutex);
    wait->ended.wait_for(lock, std::chrono::seconds(2), [&] { return wait->done; });
  }
  if (_check.Succeeded() && _check.Value() != 0) ReportUnavailable(_check.Value());
}

void CloudServiceManager::ReportUnavailable(std::int32_t status) {
  // The bucket setting cannot serve: said once, at start, rather than at the first video tab.
  if (_reported) return;
  _reported = true;
  const std::string root = cloud::StorageClient::DefaultInstance().BucketRoot();
  log::Warning("cloud: the storage bucket " + log::Quote(RedactAddress(root), 400) +
               " cannot serve videos: " + cloud::DependencyProblem(status, root));
}

void CloudServiceManager::InitializeCloudService() {
  isCloudServiceInitialized = true;
  std::shared_ptr<const List> handlers = std::atomic_load(&OnCloudServiceInitialized);
  for (const auto& h : *handlers)
    if (h && *h) (*h)();
}

}  // namespace vitrine
