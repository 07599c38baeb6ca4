#pragma once
// What every asset store of the process keeps loaded (3D objects, textures, sprites), under
// one memory limit (assets.h: SetAssetMemoryLimit). Used by store.cpp only; main thread only.
//
// Each store adds what it keeps with its size and two answers: whether anything but the store
// still holds it (a page showing it, a sprite's image), and how to let it go (the store forgets
// its entry, and the memory goes with the last holder). Use marks an entry as the newest.
// After an entry is added, the entries nobody else holds are let go, the least recently used
// first, until the sum is back under the limit; the one just added is kept, so a single
// object larger than the limit still loads.
//
//   Residents& all = Residents::Process();
//   std::uint64_t id = all.Add(bytes, [w] { return w.use_count() > 1; }, [this, key] { Forget(key); });
//   all.Use(id);       // asked for again
//   all.Trim(id);      // under the limit again, keeping `id`
//   all.Remove(id);    // the store forgot it by itself (its own end)
#include <cstdint>
#include <functional>
#include <map>

namespace vitrine::assets_detail {

class Residents {
 public:
  static Residents& Process();

  std::uint64_t Add(std::uint64_t bytes, std::function<bool()> held, std::function<void()> release);
  void Use(std::uint64_t id);
  void Remove(std::uint64_t id);
  // Lets go of entries nobody else holds, least recently used first, until the sum is within
  // the limit; `keep` stays whatever it costs.
  void Trim(std::uint64_t keep = 0);

  std::uint64_t Used() const { return used_; }
  std::uint64_t Limit() const { return limit_; }
  void SetLimit(std::uint64_t bytes) { limit_ = bytes; }
  std::size_t Count() const { return entries_.size(); }

 private:
  struct Entry {
    std::uint64_t bytes = 0;
    std::uint64_t lastUse = 0;
    std::function<bool()> held;
    std::function<void()> release;
  };
  std::map<std::uint64_t, Entry> entries_;
  std::uint64_t nextId_ = 1, clock_ = 0, used_ = 0;
  std::uint64_t limit_;
  bool trimming_ = false;

 public:
  Residents();
};

}  // namespace vitrine::assets_detail
