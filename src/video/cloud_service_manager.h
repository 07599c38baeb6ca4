#pragma once
// Brings up the cloud services: before its first frame it starts the client's dependency
// check, and when that reports the services available (status 0) it sets
// isCloudServiceInitialized and raises OnCloudServiceInitialized once.
//
//   auto& cloud = object.AddComponent<CloudServiceManager>();
//   auto ready = CloudServiceManager::MakeDelegate([] { ... });
//   cloud.SubscribeInitialized(ready);           // safe from any thread
//   cloud.UnsubscribeInitialized(ready);
//
// The handler list is immutable: subscribing builds a new list from the current one and
// installs it with a compare-and-swap, retrying when another writer got there first, so no
// lock of ours is taken. A subscriber added after the event was raised is never called: it reads the
// flag instead. A non-zero status logs one warning naming the bucket (its address redacted)
// and why it cannot serve (from OnDestroy when the scene goes before the answer's continuation
// has run, as in a one-frame headless run). A check that ends without a status (faulted, cancelled) changes
// nothing.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/cloud/pending.h"
#include "platform/scene/component.h"

namespace vitrine {

class CloudServiceManager : public Component {
  VITRINE_COMPONENT(CloudServiceManager)
 public:
  // A handler, compared by identity (the same delegate unsubscribes what it subscribed).
  using CloudInitializeDelegate = std::shared_ptr<const std::function<void()>>;
  static CloudInitializeDelegate MakeDelegate(std::function<void()> fn) {
    return std::make_shared<const std::function<void()>>(std::move(fn));
  }
  // The check to run (the client's by default); tests give their own.
  using Check = std::function<cloud::PendingResult<std::int32_t>()>;
  static void SetCheck(Check check);

  CloudServiceManager();
  CloudServiceManager(const CloudServiceManager& o);

  bool isCloudServiceInitialized = false;

  void SubscribeInitialized(const CloudInitializeDelegate& handler);
  // Removes the last subscription of `handler`; one never subscribed changes nothing.
  void UnsubscribeInitialized(const CloudInitializeDelegate& handler);
  std::size_t SubscriberCount() const;

  std::int32_t DependencyStatus() const { return dependencyStatus; }

 protected:
  void OnStart() override;
  void OnDestroy() override;

 private:
  using List = std::vector<CloudInitializeDelegate>;
  void InitializeCloudService();
  void ReportUnavailable(std::int32_t status);

  std::int32_t dependencyStatus = 7;
  // Read and replaced only through std::atomic_load and std::atomic_compare_exchange_weak (the
  // shared_ptr overloads: std::atomic<std::shared_ptr> is not in every standard library).
  std::shared_ptr<const List> OnCloudServiceInitialized;
  cloud::PendingResult<std::int32_t> _check;
  bool _reported = false;
  bool _clientCheck = false;  // the check is the storage client's own
};

}  // namespace vitrine
