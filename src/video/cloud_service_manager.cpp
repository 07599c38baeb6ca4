#include "video/cloud_service_manager.h"

#include <algorithm>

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
      OnCloudServiceInitialized(o.OnCloudServiceInitialized.load()) {}

void CloudServiceManager::SubscribeInitialized(const CloudInitializeDelegate& handler) {
  if (!handler) return;
  std::shared_ptr<const List> current = OnCloudServiceInitialized.load();
  for (;;) {
    auto next = std::make_shared<List>(*current);
    next->push_back(handler);
    if (OnCloudServiceInitialized.compare_exchange_weak(current, std::shared_ptr<const List>(std::move(next)))) return;
  }
}

void CloudServiceManager::UnsubscribeInitialized(const CloudInitializeDelegate& handler) {
  std::shared_ptr<const List> current = OnCloudServiceInitialized.load();
  for (;;) {
    auto found = std::find(current->rbegin(), current->rend(), handler);
    if (found == current->rend()) return;
    auto next = std::make_shared<List>(*current);
    next->erase(next->begin() + (std::distance(found, current->rend()) - 1));
    if (OnCloudServiceInitialized.compare_exchange_weak(current, std::shared_ptr<const List>(std::move(next)))) return;
  }
}

std::size_t CloudServiceManager::SubscriberCount() const { return OnCloudServiceInitialized.load()->size(); }

void CloudServiceManager::OnStart() {
  Engine* engine = GetEngine();
  if (!engine) return;
  cloud::PendingResult<std::int32_t> check =
      CurrentCheck() ? CurrentCheck()() : cloud::CheckAndFixDependenciesAsync();
  Handle<CloudServiceManager> self = GetHandle<CloudServiceManager>();
  check.ContinueOnMainThread(engine->MainQueue(), [self](const cloud::PendingResult<std::int32_t>& done) {
    CloudServiceManager* m = self.Get();
    if (!m || !done.Succeeded()) return;  // no status: nothing changes
    m->dependencyStatus = done.Value();
    if (m->dependencyStatus == 0) {
      m->InitializeCloudService();
      return;
    }
    // The bucket setting cannot serve: say so now, once, rather than at the first video tab.
    const std::string root = cloud::StorageClient::DefaultInstance().BucketRoot();
    log::Warning("cloud: the storage bucket " + log::Quote(cloud::RedactAddress(root), 400) +
                 " cannot serve videos: " + cloud::DependencyProblem(m->dependencyStatus, root));
  });
}

void CloudServiceManager::InitializeCloudService() {
  isCloudServiceInitialized = true;
  std::shared_ptr<const List> handlers = OnCloudServiceInitialized.load();
  for (const auto& h : *handlers)
    if (h && *h) (*h)();
}

}  // namespace vitrine
