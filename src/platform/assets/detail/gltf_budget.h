#pragma once
// The memory one glTF file may make the loader allocate. Used by the glTF loader's files only.
//
// A file of a few hundred bytes can ask for gigabytes: a buffer without data is zero-filled to
// its declared length, an accessor without a buffer view is read as zeros, one huge accessor
// can be named by thousands of primitives, an image can declare huge dimensions. Each such
// allocation is charged here before it is made, and the file is refused once the sum passes
// the budget. Charges are never given back, so the sum bounds the peak from above; estimates
// (the JSON trees, tinygltf's model) err on the large side.
//
//   MemoryBudget budget(256 << 20);
//   budget.Charge(Times(count, 12), "accessor 3");   // throws GltfRefused past the budget
//   std::vector<float> data(count * 3);
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "platform/log/result.h"

namespace vitrine::assets_detail {

// A reason to refuse the whole file.
struct GltfRefused : std::runtime_error {
  explicit GltfRefused(std::string reason) : std::runtime_error(reason), why(std::move(reason)) {}
  std::string why;
};

// a * b, or UINT64_MAX when that does not fit.
inline std::uint64_t Times(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product;
  return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

// "12 MB" from 1 MB up (rounded up, so that a refusal never reads "1024 MB of 1024 MB"),
// else "N bytes".
inline std::string SizeText(std::uint64_t bytes) {
  constexpr std::uint64_t kMB = 1024 * 1024;
  if (bytes < kMB) return std::to_string(bytes) + " bytes";
  return std::to_string(bytes / kMB + (bytes % kMB != 0)) + " MB";
}

class MemoryBudget {
 public:
  explicit MemoryBudget(std::uint64_t limit) : limit_(limit) {}

  // Counts `bytes` more for `what` (a short phrase: "zero-filled buffer 2"), or counts nothing
  // and fails saying why when that would pass the budget. For code that must not throw (the
  // callbacks tinygltf calls). A charge that fits allocates nothing.
  Result<void> TryCharge(std::uint64_t bytes, std::string_view what) {
    if (bytes <= limit_ - used_) {
      used_ += bytes;
      return {};
    }
    return Fail("needs more memory than the " + SizeText(limit_) + " one 3D object may use: " + SizeText(bytes) +
                " more for " + std::string(what) + ", with " + SizeText(used_) + " already counted");
  }
  // The same; throws GltfRefused past the budget.
  void Charge(std::uint64_t bytes, std::string_view what) {
    if (Result<void> charged = TryCharge(bytes, what); !charged) throw GltfRefused{charged.Error()};
  }

  std::uint64_t Used() const { return used_; }
  std::uint64_t Limit() const { return limit_; }

 private:
  std::uint64_t limit_;
  std::uint64_t used_ = 0;  // never above limit_
};

}  // namespace vitrine::assets_detail
