#pragma once
// The resolved addresses of the videos one screen plays, shared by the video page and the
// overlay video manager: a cache keyed by the whole object path below the bucket root, each
// entry resolved again shortly before a presigned address expires, and a request token that
// tells a late answer from the current one.
//
//   VideoAddresses addresses;                      // a member of the screen's component
//   addresses.SetStorage(&storage);
//   VideoLookUp lookUp = addresses.Begin(reference);  // earlier look-ups are late from now on
//   if (const std::string* url = addresses.Fresh(lookUp.key)) { /* play it */ }
//   else addresses.Resolve(engine, reference, lookUp, [self](const VideoLookUp& l, const auto& r) {
//     auto* owner = self.Get();  if (!owner) return;   // the owner checks it still lives
//     if (r.Succeeded()) owner->addresses.Remember(l, r.Value());
//     if (!owner->addresses.IsCurrent(l)) return;     // late: the screen moved on
//     ...
//   });
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/cloud/storage.h"
#include "platform/scene/engine.h"

namespace vitrine {

// One look-up, as begun.
struct VideoLookUp {
  std::string key;                        // the object path below the bucket root
  std::uint64_t request = 0;              // the token current when it began
  std::optional<std::int64_t> refreshAt;  // when to resolve again (the client's time); nullopt: never
};

class VideoAddresses {
 public:
  // The client whose clock and refresh rule the cache follows; none: entries never expire.
  void SetStorage(cloud::StorageClient* storage) { storage_ = storage; }

  // A new look-up of `reference`: every earlier one is late from now on.
  VideoLookUp Begin(const cloud::StorageReference& reference);
  // Makes whatever is still being resolved late (the screen was hidden).
  void Supersede() { ++request_; }
  bool IsCurrent(const VideoLookUp& lookUp) const { return lookUp.request == request_; }

  // The cached address for `key` when it needs no new look-up yet, else null.
  const std::string* Fresh(const std::string& key) const;
  // Caches `url` for the look-up's key unless a fresh entry is there (it stays unchanged).
  void Remember(const VideoLookUp& lookUp, const std::string& url);

  // Asks storage for the address of `reference`; `then` runs on the engine's main queue with
  // the outcome. The result ends when `then` has run (faulted when `then` threw, which is
  // logged naming `what`).
  cloud::PendingResult<cloud::Done> Resolve(
      Engine& engine, const cloud::StorageReference& reference, const VideoLookUp& lookUp,
      std::function<void(const VideoLookUp&, const cloud::PendingResult<std::string>&)> then,
      std::string what = {}) const;

  // The cache itself, by key. Entries set from outside are taken as valid for ever.
  std::map<std::string, std::string>& Cache() { return cache_; }
  void Replace(std::map<std::string, std::string> cache) {
    cache_ = std::move(cache);
    refresh_.clear();
  }
  void Clear() { Replace({}); }

 private:
  cloud::StorageClient* storage_ = nullptr;
  std::map<std::string, std::string> cache_;
  std::map<std::string, std::int64_t> refresh_;  // when an entry must be resolved again; absent: never
  std::uint64_t request_ = 0;
};

}  // namespace vitrine
