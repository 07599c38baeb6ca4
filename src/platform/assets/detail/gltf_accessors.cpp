// Buffer views and accessors of a glTF file (detail/gltf_accessors.h).
//   1. Range checks      (every buffer view and accessor, before anything is read)
//   2. Accessor reading  (any component type, strides, sparse; every offset known in range)
#include "platform/assets/detail/gltf_accessors.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>

namespace vitrine::assets_detail::gltf {
namespace {

using Refused = GltfRefused;

// The sum offset + length is never formed, because it could wrap. With offset 8, length 2^64 - 4
// and 16 available, the sum would wrap to 4 and pass; here the length is compared with 16 - 8 = 8
// and fails. The first test must come first, or available - offset could itself wrap.
bool Fits(std::uint64_t offset, std::uint64_t length, std::uint64_t available) {
  return offset <= available && length <= available - offset;
}

// The bytes buffer `b` holds once read; a zero-filled buffer is only a placeholder while
// tinygltf reads.
std::uint64_t BufferSize(const tinygltf::Model& m, const Corrections& fix, int b) {
  // The size recorded in the corrections wins over data.size(), so a view into such a buffer is
  // measured against its full length and not against the placeholder. The caller must already have
  // checked that `b` is a valid index.
  if (auto z = fix.zeroBuffers.find(b); z != fix.zeroBuffers.end()) return z->second;
  return m.buffers[std::size_t(b)].data.size();
}

}  // namespace

// The tests run in order, each making the next one possible: the view must exist before its buffer
// index is read, and the buffer must exist before its size is asked for. The fault is returned,
// not thrown, so each caller decides what it means; CheckRanges turns it into a refusal of the
// file.
std::optional<std::string> BufferViewFault(const tinygltf::Model& m, const Corrections& fix, int index) {
  std::string name = "buffer view " + std::to_string(index);
  if (index < 0 || std::size_t(index) >= m.bufferViews.size()) return name + " does not exist";
  const auto& v = m.bufferViews[std::size_t(index)];
  if (v.buffer < 0 || std::size_t(v.buffer) >= m.buffers.size()) return name + " names a missing buffer";
  // An empty view that starts exactly at the end of its buffer passes: offset == size and length 0
  // fit.
  if (!Fits(v.byteOffset, v.byteLength, BufferSize(m, fix, v.buffer)))
    return name + " reaches past the end of buffer " + std::to_string(v.buffer);
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------
// 1. Range checks

namespace {

std::size_t ComponentSize(int componentType) {
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
    case TINYGLTF_COMPONENT_TYPE_INT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
    // Zero marks a type that is not handled here. CheckRanges refuses an accessor with it, and
    // IsInteger relies on it too.
    default: return 0;
  }
}

// Columns and rows of an element (a vector is one column).
std::pair<int, int> Shape(int type) {
  switch (type) {
    case TINYGLTF_TYPE_SCALAR: return {1, 1};
    case TINYGLTF_TYPE_VEC2: return {1, 2};
    case TINYGLTF_TYPE_VEC3: return {1, 3};
    case TINYGLTF_TYPE_VEC4: return {1, 4};
    case TINYGLTF_TYPE_MAT2: return {2, 2};
    case TINYGLTF_TYPE_MAT3: return {3, 3};
    case TINYGLTF_TYPE_MAT4: return {4, 4};
    // Zero columns mark an unknown type, which CheckRanges tests for before it uses any element
    // size.
    default: return {0, 0};
  }
}

// Bytes of one element; matrix columns of 1- and 2-byte components are padded to 4 bytes.
std::size_t ElementSize(const tinygltf::Accessor& a) {
  auto [columns, rows] = Shape(a.type);
  std::size_t column = ComponentSize(a.componentType) * std::size_t(rows);
  // Rounds up to a multiple of 4. A MAT3 of bytes has columns of 3 bytes, padded to 4, so an
  // element takes 12; of shorts, 6 becomes 8 and an element takes 24. Columns of floats are
  // multiples of 4 already.
  if (columns > 1) column = (column + 3) / 4 * 4;
  return column * std::size_t(columns);
}

// Bytes the last element needs: the padding after a matrix's last column may be left out.
std::size_t LastElementSize(const tinygltf::Accessor& a) {
  auto [columns, rows] = Shape(a.type);
  std::size_t column = ComponentSize(a.componentType) * std::size_t(rows);
  if (columns == 1) return column;
  // All columns but the last count with their padding. A MAT3 of bytes needs 4 * 2 + 3 = 11 bytes
  // here, against 12 from ElementSize.
  return (column + 3) / 4 * 4 * std::size_t(columns - 1) + column;
}

}  // namespace

void CheckRanges(const tinygltf::Model& m, const Corrections& fix) {
  // The views come first: once each lies inside its buffer, an accessor need only be compared with
  // its view's byteLength, and the readers can add up the offsets without looking at the buffer's
  // size again.
  for (std::size_t i = 0; i < m.bufferViews.size(); ++i)
    if (auto fault = BufferViewFault(m, fix, int(i))) throw Refused{*fault};
  for (std::size_t i = 0; i < m.accessors.size(); ++i) {
    const auto& a = m.accessors[i];
    // These are passed over without any range check, so they must not be read later.
    // VectorAccessor and ReadIndices look in the same set and throw Skipped, which costs the
    // primitive and not the file.
    if (fix.brokenAccessors.count(int(i))) continue;
    std::string name = "accessor " + std::to_string(i);
    if (ComponentSize(a.componentType) == 0) throw Refused{name + " has an unknown component type"};
    if (Shape(a.type).first == 0) throw Refused{name + " has an unknown type"};
    std::size_t element = ElementSize(a);
    if (a.bufferView >= 0) {
      if (std::size_t(a.bufferView) >= m.bufferViews.size()) throw Refused{name + " names a missing buffer view"};
      const auto& v = m.bufferViews[std::size_t(a.bufferView)];
      // A byteStride of 0 means the elements are packed one after the other. ReadFloatsTo and
      // ReadIndices choose the stride by the same rule; if they differed, the offsets proven here
      // would not be the ones read.
      std::size_t stride = v.byteStride ? v.byteStride : element;
      if (stride < element) throw Refused{name + " has a stride smaller than its elements"};
      // An accessor without elements reads nothing, so its offset is not tested. Otherwise the
      // last element needs no full stride: three VEC3s of floats at stride 16 take 16 * 2 + 12 =
      // 44 bytes, not 48. A single element may have a stride longer than the view, since it is
      // multiplied by 0.
      if (a.count > 0) {
        // count - 1 strides plus one element, all inside the view
        if (a.count > v.byteLength || (a.count > 1 && stride > v.byteLength) ||
            !Fits(a.byteOffset, stride * (a.count - 1) + LastElementSize(a), v.byteLength))
          throw Refused{name + " reaches past the end of buffer view " + std::to_string(a.bufferView)};
      }
    }
    // Sparse data is checked whether or not there is a buffer view, since it may replace elements
    // of an accessor that is otherwise all zeros.
    if (a.sparse.isSparse) {
      const auto& s = a.sparse;
      // At most one replacement per element. This also refuses a sparse accessor of count 0.
      if (s.count < 1 || std::size_t(s.count) > a.count) throw Refused{name + ": sparse count out of range"};
      // Only the index needs checking here; the range of the view itself was settled by the first
      // loop.
      auto view = [&](int index, const char* what) -> const tinygltf::BufferView& {
        if (index < 0 || std::size_t(index) >= m.bufferViews.size())
          throw Refused{name + ": sparse " + what + " name a missing buffer view"};
        return m.bufferViews[std::size_t(index)];
      };
      const auto& iv = view(s.indices.bufferView, "indices");
      const auto& vv = view(s.values.bufferView, "values");
      std::size_t indexSize = ComponentSize(s.indices.componentType);
      // With signed types ruled out, an index read later cannot be negative. Its value is not
      // looked at here: the readers compare each one with the accessor's count.
      if (s.indices.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
          s.indices.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
          s.indices.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
        throw Refused{name + ": sparse indices are not of an unsigned integer type"};
      // The offsets are signed, so negative ones are refused before the casts to std::size_t.
      // Indices and values are taken as packed, whatever stride their views declare: 10 replaced
      // VEC3s of floats with 2-byte indices need 20 bytes of indices and 120 of values.
      if (s.indices.byteOffset < 0 || s.values.byteOffset < 0 ||
          !Fits(std::size_t(s.indices.byteOffset), indexSize * std::size_t(s.count), iv.byteLength) ||
          !Fits(std::size_t(s.values.byteOffset), element * std::size_t(s.count), vv.byteLength))
        throw Refused{name + ": sparse data reaches past the end of its buffer view"};
    }
  }
}

// ---------------------------------------------------------------------------------------
// 2. Accessor reading (after CheckRanges: every offset below is known to be in range)

namespace {

// Components are copied out with memcpy because nothing guarantees that `p` is aligned for its
// type; a direct load through a cast pointer would be undefined behaviour.
float ReadComponent(const unsigned char* p, int componentType, bool normalized) {
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
      float f;
      std::memcpy(&f, p, 4);
      return f;
    }
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
      auto v = std::int8_t(*p);
      // The signed range has one value more below zero than above: -128 / 127 is about -1.008, so
      // it is clamped to -1 and both -128 and -127 give -1.
      return normalized ? std::max(float(v) / 127.0f, -1.0f) : float(v);
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? float(*p) / 255.0f : float(*p);
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
      std::int16_t v;
      std::memcpy(&v, p, 2);
      // Clamped for the same reason as bytes: -32768 / 32767 lies just below -1.
      return normalized ? std::max(float(v) / 32767.0f, -1.0f) : float(v);
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
      std::uint16_t v;
      std::memcpy(&v, p, 2);
      return normalized ? float(v) / 65535.0f : float(v);
    }
    // `normalized` has no effect on 32-bit integers. They convert to the nearest float, exact up
    // to 2^24 in magnitude.
    case TINYGLTF_COMPONENT_TYPE_INT: {
      std::int32_t v;
      std::memcpy(&v, p, 4);
      return float(v);
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      return float(v);
    }
    default: return 0;
  }
}

// Where a sparse accessor's indices and values start (their views are checked before).
std::pair<const unsigned char*, const unsigned char*> SparseStart(const tinygltf::Model& m,
                                                                  const decltype(tinygltf::Accessor::sparse)& s) {
  // Each start is the buffer's data plus the view's offset plus the sparse part's own offset. The
  // pointers stay valid only while the model's buffers are not resized.
  const auto& iv = m.bufferViews[std::size_t(s.indices.bufferView)];
  const auto& vv = m.bufferViews[std::size_t(s.values.bufferView)];
  return {m.buffers[std::size_t(iv.buffer)].data.data() + iv.byteOffset + std::size_t(s.indices.byteOffset),
          m.buffers[std::size_t(vv.buffer)].data.data() + vv.byteOffset + std::size_t(s.values.byteOffset)};
}

// T decides how the value widens: the bytes FF FF FF FF give -1 as std::int32_t and 4294967295 as
// std::uint32_t. A 64-bit result holds both without loss.
template <class T>
std::int64_t Unaligned(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// An integer component as a 64-bit value (negative values stay negative).
std::int64_t ReadInteger(const unsigned char* p, int componentType) {
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE: return Unaligned<std::int8_t>(p);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return Unaligned<std::uint8_t>(p);
    case TINYGLTF_COMPONENT_TYPE_SHORT: return Unaligned<std::int16_t>(p);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return Unaligned<std::uint16_t>(p);
    case TINYGLTF_COMPONENT_TYPE_INT: return Unaligned<std::int32_t>(p);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: return Unaligned<std::uint32_t>(p);
    // A negative result fails the callers' range tests, so an unhandled type cannot pass as a
    // valid index.
    default: return -1;
  }
}

bool IsInteger(int componentType) {
  // The size test keeps out types ComponentSize does not know, which are not FLOAT either.
  return componentType != TINYGLTF_COMPONENT_TYPE_FLOAT && ComponentSize(componentType) != 0;
}

}  // namespace

namespace {

// Accessor `index` when it is a vector of `width`. Throws Skipped.
const tinygltf::Accessor& VectorAccessor(const tinygltf::Model& m, const Corrections& fix, int index, int width,
                                         const char* what) {
  if (index < 0 || std::size_t(index) >= m.accessors.size())
    throw Skipped{std::string(what) + " names a missing accessor"};
  // CheckRanges passed over these accessors, so their offsets are unproven and must not be
  // followed.
  if (fix.brokenAccessors.count(index))
    throw Skipped{std::string(what) + " accessor " + std::to_string(index) + " has an unknown type"};
  const auto& a = m.accessors[std::size_t(index)];
  auto [columns, rows] = Shape(a.type);
  // Testing the rows alone would let a MAT3 through as a vector of 3, since its columns have 3
  // rows as well.
  if (columns != 1 || rows != width)
    throw Skipped{std::string(what) + " accessor " + std::to_string(index) + " is not a vector of " +
                  std::to_string(width)};
  return a;
}

// Accessor `index`'s floats into `out` (a.count * width of them, zeros already).
void ReadFloatsTo(const tinygltf::Model& m, MemoryBudget& budget, const tinygltf::Accessor& a, int index, int width,
                  const char* what, float* out) {
  std::size_t csize = ComponentSize(a.componentType);
  // Zeros when there is no buffer view: many accessors of one view, or one accessor named by
  // many primitives, are each read anew.
  budget.Charge(Times(a.count, std::uint64_t(width) * 4), std::string(what) + " accessor " + std::to_string(index));
  // Without a view `out` keeps its zeros, which are then the base that sparse values replace.
  if (a.bufferView >= 0) {
    const auto& v = m.bufferViews[std::size_t(a.bufferView)];
    const unsigned char* base = m.buffers[std::size_t(v.buffer)].data.data() + v.byteOffset + a.byteOffset;
    // Must match the stride CheckRanges used, as that is the one shown to stay inside the view.
    std::size_t stride = v.byteStride ? v.byteStride : ElementSize(a);
    if (a.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {  // the common case, without conversion
      std::size_t bytes = std::size_t(width) * 4;
      // An empty vector's data() may be null, and memcpy must not be given a null pointer even for
      // 0 bytes.
      if (a.count == 0) {
      } else if (stride == bytes) {
        std::memcpy(out, base, a.count * bytes);
      } else {
        // Interleaved data: at stride 32 a VEC3 copies 12 bytes and steps over the other 20.
        for (std::size_t i = 0; i < a.count; ++i) std::memcpy(&out[i * std::size_t(width)], base + i * stride, bytes);
      }
    } else {
      // The components of a vector lie side by side without padding, so component c is c * csize
      // bytes into its element; the column padding of matrices does not arise here.
      for (std::size_t i = 0; i < a.count; ++i)
        for (int c = 0; c < width; ++c)
          out[i * std::size_t(width) + std::size_t(c)] =
              ReadComponent(base + i * stride + std::size_t(c) * csize, a.componentType, a.normalized);
    }
  }
  if (a.sparse.isSparse) {
    const auto& s = a.sparse;
    const auto [ip, vp] = SparseStart(m, s);
    // Values are esize apart, the packed layout that CheckRanges measured.
    std::size_t isize = ComponentSize(s.indices.componentType), esize = ElementSize(a);
    for (std::size_t k = 0; k < std::size_t(s.count); ++k) {
      std::int64_t target = ReadInteger(ip + k * isize, s.indices.componentType);
      // This is the first look at the index's value, and it guards the write below: a target of
      // a.count or more would land past the end of `out`. When a target is repeated, the later
      // value stays.
      if (target < 0 || std::uint64_t(target) >= a.count)
        throw Skipped{std::string(what) + " accessor " + std::to_string(index) + ": sparse index out of range"};
      for (int c = 0; c < width; ++c)
        out[std::size_t(target) * std::size_t(width) + std::size_t(c)] =
            ReadComponent(vp + k * esize + std::size_t(c) * csize, a.componentType, a.normalized);
    }
  }
  // Runs after the sparse step, so replacement values are tested too, and a non-finite base value
  // that was replaced does no harm. Only float components can fail, as converted integers are
  // finite.
  for (std::size_t i = 0, n = a.count * std::size_t(width); i < n; ++i)
    if (!std::isfinite(out[i]))
      throw Skipped{std::string(what) + " accessor " + std::to_string(index) + " holds a non-finite value"};
}

// Vectors of floats read in place: their floats lie one after the other.
template <class V, int kWidth>
std::vector<V> ReadVectors(const tinygltf::Model& m, const Corrections& fix, MemoryBudget& budget, int index,
                           const char* what) {
  // The result is filled as one flat array of floats. Padding or an extra member in V would shift
  // each element after the first, so such a change stops the build.
  static_assert(sizeof(V) == kWidth * sizeof(float) && std::is_standard_layout_v<V>);
  const auto& a = VectorAccessor(m, fix, index, kWidth, what);
  std::vector<V> out(a.count);
  ReadFloatsTo(m, budget, a, index, kWidth, what, reinterpret_cast<float*>(out.data()));
  return out;
}

}  // namespace

// The width must match exactly: a VEC4 accessor throws Skipped and does not lose its last
// component.
std::vector<Vector3> ReadVector3s(const tinygltf::Model& m, const Corrections& fix, MemoryBudget& budget, int index,
                                  const char* what) {
  return ReadVectors<Vector3, 3>(m, fix, budget, index, what);
}

// Integer components are converted on the way: a normalized unsigned short of 65535 arrives as
// 1.0.
std::vector<Vector2> ReadVector2s(const tinygltf::Model& m, const Corrections& fix, MemoryBudget& budget, int index,
                                  const char* what) {
  return ReadVectors<Vector2, 2>(m, fix, budget, index, what);
}

namespace {

// Indices of type T, `stride` bytes apart, into `out` (one per element); the largest.
template <class T>
std::uint32_t CopyIndices(const unsigned char* base, std::size_t stride, std::vector<std::uint32_t>& out) {
  std::uint32_t largest = 0;
  // Packed 32-bit indices already have the layout of `out`, so they are copied in one block and
  // scanned afterwards. Narrower types must be widened one by one, and strided ones picked out.
  if (stride == sizeof(T) && sizeof(T) == 4) {
    if (!out.empty()) std::memcpy(out.data(), base, out.size() * 4);
    for (std::uint32_t i : out) largest = std::max(largest, i);
  } else {
    for (std::size_t i = 0; i < out.size(); ++i) {
      T value;
      // memcpy again, since base + i * stride need not be aligned for T.
      std::memcpy(&value, base + i * stride, sizeof(T));
      out[i] = value;
      largest = std::max(largest, std::uint32_t(value));
    }
  }
  return largest;
}

}  // namespace

std::vector<std::uint32_t> ReadIndices(const tinygltf::Model& m, const Corrections& fix, MemoryBudget& budget,
                                       int index, std::size_t vertexCount) {
  if (index < 0 || std::size_t(index) >= m.accessors.size()) throw Skipped{"indices name a missing accessor"};
  if (fix.brokenAccessors.count(index))
    throw Skipped{"index accessor " + std::to_string(index) + " has an unknown type"};
  const auto& a = m.accessors[std::size_t(index)];
  // Signed integer types are let through here; their values are checked one by one below.
  if (a.type != TINYGLTF_TYPE_SCALAR || !IsInteger(a.componentType))
    throw Skipped{"index accessor " + std::to_string(index) + " is not a scalar of an integer type"};
  // Indices are read as integers throughout (floats would lose values above 2^24).
  budget.Charge(Times(a.count, 4), "index accessor " + std::to_string(index));
  // The charge comes before this allocation, so a huge declared count is refused without the
  // memory being taken; Times saturates, so the product cannot wrap to a small charge. The zeros
  // are the result for an accessor without a buffer view.
  std::vector<std::uint32_t> out(a.count, 0);
  std::size_t csize = ComponentSize(a.componentType);
  // Takes 64 bits so that negative values and unsigned ones above 2^31 both arrive unchanged, for
  // the comparison and for the message. The cast back loses nothing, as the components read are at
  // most 32 bits wide.
  auto check = [&](std::int64_t v) -> std::uint32_t {
    if (v < 0 || std::uint64_t(v) >= vertexCount)
      throw Skipped{"index " + std::to_string(v) + " in accessor " + std::to_string(index) + " is past the " +
                    std::to_string(vertexCount) + " vertices"};
    return std::uint32_t(v);
  };
  if (a.bufferView >= 0) {
    const auto& v = m.bufferViews[std::size_t(a.bufferView)];
    const unsigned char* base = m.buffers[std::size_t(v.buffer)].data.data() + v.byteOffset + a.byteOffset;
    // For a scalar csize equals ElementSize, so this is the stride CheckRanges tested.
    std::size_t stride = v.byteStride ? v.byteStride : csize;
    // The unsigned types (all a valid file uses) in a loop of their own, checked at the end.
    std::optional<std::uint32_t> largest;
    switch (a.componentType) {
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: largest = CopyIndices<std::uint32_t>(base, stride, out); break;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: largest = CopyIndices<std::uint16_t>(base, stride, out); break;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: largest = CopyIndices<std::uint8_t>(base, stride, out); break;
      default:
        // Signed values are checked before they are stored, because a negative one would turn into
        // a large unsigned number.
        for (std::size_t i = 0; i < a.count; ++i) out[i] = check(ReadInteger(base + i * stride, a.componentType));
    }
    if (largest && *largest >= vertexCount)
      check(*std::find_if(out.begin(), out.end(), [&](std::uint32_t i) { return i >= vertexCount; }));
  } else if (vertexCount == 0 && a.count > 0) {
    // Sparse values could not rescue this case: with no vertices, each replacement would fail the
    // same check.
    check(0);  // zeros index a vertex that does not exist
  }
  // The base indices have been checked by now, so a bad one skips the primitive even if a sparse
  // value would have replaced it.
  if (a.sparse.isSparse) {
    const auto& s = a.sparse;
    const auto [ip, vp] = SparseStart(m, s);
    std::size_t isize = ComponentSize(s.indices.componentType);
    for (std::size_t k = 0; k < std::size_t(s.count); ++k) {
      std::int64_t target = ReadInteger(ip + k * isize, s.indices.componentType);
      if (target < 0 || std::uint64_t(target) >= a.count)
        throw Skipped{"index accessor " + std::to_string(index) + ": sparse index out of range"};
      // Replacement values need their own check, since the test above covered only the base
      // indices. They are csize apart, packed like the other sparse data.
      out[std::size_t(target)] = check(ReadInteger(vp + k * csize, a.componentType));
    }
  }
  return out;
}

}  // namespace vitrine::assets_detail::gltf
