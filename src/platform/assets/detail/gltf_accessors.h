#pragma once
// Buffers, buffer views and accessors of a glTF file once tinygltf has read it: the range
// checks that run before anything is read (CheckRanges refuses the file), and the reading of
// accessors of any component type, with strides and sparse substitution, into floats or
// indices. Used by the glTF loader's files only.
//
//   CheckRanges(model, fix);                          // throws GltfRefused
//   std::vector<Vector3> p = ReadVector3s(model, fix, budget, accessor, "POSITION");  // throws Skipped
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/assets/detail/gltf_budget.h"
#include "platform/assets/detail/gltf_prepare.h"
#include "platform/math/math.h"

namespace tinygltf {
class Model;
}

namespace vitrine::assets_detail::gltf {

// A primitive that cannot be used; it is skipped with a warning.
struct Skipped : std::runtime_error {
  explicit Skipped(std::string reason) : std::runtime_error(reason), why(std::move(reason)) {}
  std::string why;
};

// Why buffer view `index` cannot be read, or nothing when it lies inside its buffer. The one
// check of a buffer view's range, for the image reader and CheckRanges alike.
std::optional<std::string> BufferViewFault(const tinygltf::Model& m, const Corrections& fix, int index);

// Every buffer view and accessor lies inside its data. An accessor without a buffer view
// (zeros) is not limited here: what reading it allocates is charged to the budget. Throws
// GltfRefused.
void CheckRanges(const tinygltf::Model& m, const Corrections& fix);

// After CheckRanges. The accessor's elements as vectors of 3 or 2 floats (a vector accessor of
// that width), read straight into them; `what` names the use ("POSITION") in a warning.
// Throws Skipped.
std::vector<Vector3> ReadVector3s(const tinygltf::Model& m, const Corrections& fix, MemoryBudget& budget, int index,
                                  const char* what);
std::vector<Vector2> ReadVector2s(const tinygltf::Model& m, const Corrections& fix, MemoryBudget& budget, int index,
                                  const char* what);
// An index accessor, each index checked to be below `vertexCount`. Throws Skipped.
std::vector<std::uint32_t> ReadIndices(const tinygltf::Model& m, const Corrections& fix, MemoryBudget& budget,
                                       int index, std::size_t vertexCount);

}  // namespace vitrine::assets_detail::gltf
