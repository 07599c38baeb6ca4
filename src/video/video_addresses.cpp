#include "video/video_addresses.h"

namespace vitrine {

VideoLookUp VideoAddresses::Begin(const cloud::StorageReference& reference) {
  return {reference.Path(), ++request_,
          storage_ ? storage_->RefreshTime(reference, storage_->Now()) : std::nullopt};
}

const std::string* VideoAddresses::Fresh(const std::string& key) const {
  auto entry = cache_.find(key);
  if (entry == cache_.end()) return nullptr;
  auto refresh = refresh_.find(key);
  const bool fresh = refresh == refresh_.end() || !storage_ || storage_->Now() < refresh->second;
  return fresh ? &entry->second : nullptr;
}

void VideoAddresses::Remember(const VideoLookUp& lookUp, const std::string& url) {
  if (Fresh(lookUp.key)) return;
  cache_[lookUp.key] = url;
  if (lookUp.refreshAt) refresh_[lookUp.key] = *lookUp.refreshAt;
  else refresh_.erase(lookUp.key);
}

cloud::PendingResult<cloud::Done> VideoAddresses::Resolve(
    Engine& engine, const cloud::StorageReference& reference, const VideoLookUp& lookUp,
    std::function<void(const VideoLookUp&, const cloud::PendingResult<std::string>&)> then, std::string what) const {
  return reference.GetDownloadUrlAsync().ContinueOnMainThread(
      engine.MainQueue(), [lookUp, then = std::move(then)](const cloud::PendingResult<std::string>& r) { then(lookUp, r); },
      std::move(what));
}

}  // namespace vitrine
