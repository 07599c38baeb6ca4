#include "platform/assets/detail/resident.h"

#include <algorithm>
#include <vector>

#include "platform/assets/assets.h"

namespace vitrine::assets_detail {

Residents::Residents() : limit_(kDefaultAssetMemoryLimit) {}

Residents& Residents::Process() {
  static Residents* all = new Residents();  // never destroyed: stores may end after main
  return *all;
}

std::uint64_t Residents::Add(std::uint64_t bytes, std::function<bool()> held, std::function<void()> release) {
  const std::uint64_t id = nextId_++;
  entries_[id] = {bytes, ++clock_, std::move(held), std::move(release)};
  used_ += bytes;
  return id;
}

void Residents::Use(std::uint64_t id) {
  if (auto it = entries_.find(id); it != entries_.end()) it->second.lastUse = ++clock_;
}

void Residents::Remove(std::uint64_t id) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  used_ -= it->second.bytes;
  entries_.erase(it);
}

void Residents::Trim(std::uint64_t keep) {
  if (trimming_ || used_ <= limit_) return;
  trimming_ = true;
  // Letting one entry go can free another (a sprite's texture): go round until nothing moves.
  for (bool progress = true; progress && used_ > limit_;) {
    progress = false;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> byAge;  // (last use, id)
    for (auto& [id, e] : entries_)
      if (id != keep) byAge.emplace_back(e.lastUse, id);
    std::sort(byAge.begin(), byAge.end());
    for (auto [age, id] : byAge) {
      if (used_ <= limit_) break;
      auto it = entries_.find(id);
      if (it == entries_.end() || it->second.held()) continue;
      std::function<void()> release = std::move(it->second.release);
      Remove(id);
      release();  // may drop other entries' holders; never touches this map
      progress = true;
    }
  }
  trimming_ = false;
}

}  // namespace vitrine::assets_detail
