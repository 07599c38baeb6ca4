// glTF to template. The GLB container check and the JSON pre-pass come first
// (detail/gltf_prepare.h); then, in this file:
//   1. Reading through tinygltf  (file system and image callbacks that stay inside the root)
//   2. Range checks              (every buffer view and accessor, before anything is read)
//   3. Accessor reading          (any component type, strides, sparse)
//   4. Meshes and materials      (mirroring x, winding, flat normals)
//   5. Node hierarchy            (TRS or matrix, mirrored)
#include "platform/assets/gltf_loader.h"

#include <sys/stat.h>
#include <tiny_gltf.h>

#include <cerrno>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>
#include <utility>

#include "platform/assets/detail/gltf_budget.h"
#include "platform/assets/detail/gltf_prepare.h"
#include "platform/assets/detail/image_decode.h"
#include "platform/assets/detail/paths.h"
#include "platform/log/log.h"
#include "platform/scene/render_components.h"
#include "platform/scene/scene.h"

namespace vitrine {
namespace {

namespace fs = std::filesystem;
using assets_detail::RootPaths;

using assets_detail::Corrections;
using assets_detail::MemoryBudget;
using assets_detail::Times;
using Refused = assets_detail::GltfRefused;

// Node hierarchies deeper than this are refused: the template's tree is copied and destroyed
// recursively, and real objects (skeletons included) stay far below it.
constexpr int kMaxNodeDepth = 128;
// What one object of the template costs (the object, its transform, a renderer and a
// collider), counted twice: the tree is built in a scratch scene and then copied.
constexpr std::uint64_t kObjectBytes = 2 * 1024;
// Draws one copy of the object may cost a frame: one per sub-mesh of every mesh node, after
// the primitives of one material are merged. A frame pays for each draw with its uniforms and
// textures (a few microseconds on a software GL for a small one) and for every pixel it
// covers (tens of milliseconds for one over the whole view), so a file of many parts over one
// another could hold a frame for minutes; real objects make tens to a few hundred draws.
constexpr std::size_t kMaxDraws = 4096;
// Extensions a file may require: quantized attributes are read as any other component type.
const std::set<std::string> kExtensionsRead = {"KHR_mesh_quantization"};
// Warnings kept per file; the rest are counted in one last line.
constexpr std::size_t kMaxWarnings = 100;

// ---------------------------------------------------------------------------------------
// 1. Reading through tinygltf

struct ReadContext {
  const RootPaths* root = nullptr;
  tinygltf::Model* model = nullptr;  // being filled; buffers and views are parsed before images
  const Corrections* fix = nullptr;
  MemoryBudget* budget = nullptr;
  std::string overBudget;            // why the budget refused (callbacks must not throw)
  std::vector<std::string> refused;  // external files refused for lying outside the root
  std::vector<std::string> imageWarnings;
  std::filesystem::path folder;       // the object's own folder, which its URIs start from
  std::vector<std::string> missing;   // external files that are absent or not files, in our words
};

// An external file as a message names it: relative to the object's folder, quoted.
std::string Named(const ReadContext& ctx, const fs::path& p) {
  fs::path relative = p.lexically_normal().lexically_relative(ctx.folder.lexically_normal());
  return log::Quote((relative.empty() ? p : relative).string(), 200);
}

void NoteMissing(ReadContext& ctx, std::string problem) {
  if (std::find(ctx.missing.begin(), ctx.missing.end(), problem) == ctx.missing.end())
    ctx.missing.push_back(std::move(problem));
}

// Why `p` (inside the root) cannot be read as a file, or nothing when it is a regular file.
std::optional<std::string> NotAFile(const fs::path& p) {
  struct stat st;
  if (::stat(p.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? std::string("no such file")
                                               : std::string("cannot be looked at (") + std::strerror(errno) + ")";
  if (S_ISREG(st.st_mode)) return std::nullopt;
  if (S_ISDIR(st.st_mode)) return std::string("a folder, not a regular file");
  if (S_ISFIFO(st.st_mode)) return std::string("a FIFO, not a regular file");
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return std::string("a device, not a regular file");
  if (S_ISSOCK(st.st_mode)) return std::string("a socket, not a regular file");
  return std::string("not a regular file");
}

bool FileExistsInRoot(const std::string& path, void* user) {
  auto* ctx = static_cast<ReadContext*>(user);
  fs::path p(path);
  // tinygltf also tries the name relative to the working folder; only the file's own folder
  // (always absolute here) counts.
  if (!p.is_absolute()) return false;
  if (!ctx->root->Contains(p)) {
    std::error_code ec;
    if (fs::exists(p, ec)) ctx->refused.push_back(path);
    else NoteMissing(*ctx, Named(*ctx, p) + ": no such file");
    return false;
  }
  if (auto why = NotAFile(p)) {
    NoteMissing(*ctx, Named(*ctx, p) + ": " + *why);
    return false;
  }
  return true;
}

// tinygltf's lines about external files it could not find or read, which the loader has
// said in its own words (ReadContext::missing).
bool SaidOurselves(const std::string& line) {
  return line.rfind("File not found : ", 0) == 0 || line.rfind("Failed to load external 'uri' for image[", 0) == 0;
}

std::string WithoutOurLines(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!SaidOurselves(line)) out += line + "\n";
  return out;
}

std::string ExpandNothing(const std::string& path, void*) { return path; }  // no "~" or $VAR

bool ReadFileInRoot(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
  auto* ctx = static_cast<ReadContext*>(user);
  fs::path p(path);
  if (!p.is_absolute() || !ctx->root->Contains(p)) {
    if (err) *err = "outside the resource folder";
    return false;
  }
  // Read once and copied once into tinygltf's vector; a file named by many buffers or images
  // is read for each of them.
  std::error_code ec;
  std::uint64_t size = fs::file_size(p, ec);
  if (ec) size = 0;  // not a regular file: the read below says why
  if (!ctx->budget->TryCharge(Times(size, 2), "the external file " + log::Quote(p.filename().string()),
                              &ctx->overBudget)) {
    if (err) *err = ctx->overBudget;
    return false;
  }
  std::string why;
  auto data = assets_detail::ReadWholeFile(p, &why, false, size);
  if (!data) {
    if (err) *err = why;
    return false;
  }
  out->assign(data->begin(), data->end());
  return true;
}

bool WriteNothing(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err = "writing is not supported";
  return false;
}

bool Fits(std::uint64_t offset, std::uint64_t length, std::uint64_t available) {
  return offset <= available && length <= available - offset;
}

// The bytes buffer `b` holds once read; a zero-filled buffer is only a placeholder while
// tinygltf reads.
std::uint64_t BufferSize(const tinygltf::Model& m, const Corrections& fix, int b) {
  if (auto z = fix.zeroBuffers.find(b); z != fix.zeroBuffers.end()) return z->second;
  return m.buffers[std::size_t(b)].data.size();
}

// Why buffer view `index` cannot be read, or nothing when it lies inside its buffer. The one
// check of a buffer view's range, for the image reader and CheckRanges alike.
std::optional<std::string> BufferViewFault(const tinygltf::Model& m, const Corrections& fix, int index) {
  std::string name = "buffer view " + std::to_string(index);
  if (index < 0 || std::size_t(index) >= m.bufferViews.size()) return name + " does not exist";
  const auto& v = m.bufferViews[std::size_t(index)];
  if (v.buffer < 0 || std::size_t(v.buffer) >= m.buffers.size()) return name + " names a missing buffer";
  if (!Fits(v.byteOffset, v.byteLength, BufferSize(m, fix, v.buffer)))
    return name + " reaches past the end of buffer " + std::to_string(v.buffer);
  return std::nullopt;
}

// What decoding an image of w x h pixels holds at once: the decoder's working copy and its
// RGBA result, and our copy of that result.
constexpr std::uint64_t kDecodeBytesPerPixel = 12;

// Decodes one image. tinygltf hands over a pointer into a buffer for images stored in a
// buffer view without checking that the view fits in its buffer: that is checked here before
// a byte is read. An image that does not decode leaves the image empty (its textures are then
// absent) and the rest of the file loads; one past the file's memory budget refuses the file.
bool LoadImageInRoot(tinygltf::Image* image, const int index, std::string* err, std::string*, int, int,
                     const unsigned char* bytes, int size, void* user) {
  auto* ctx = static_cast<ReadContext*>(user);
  std::size_t available = size > 0 ? std::size_t(size) : 0;
  std::string why;
  if (image->bufferView >= 0) {
    if (auto fault = BufferViewFault(*ctx->model, *ctx->fix, image->bufferView)) {
      if (err) *err += "image " + std::to_string(index) + ": " + *fault + "\n";
      return false;
    }
    const auto& view = ctx->model->bufferViews[std::size_t(image->bufferView)];
    available = view.byteLength;
    if (ctx->fix->zeroBuffers.count(view.buffer)) {
      available = 0;  // zeros are no picture
      why = "its data is all zeros";
    } else if (view.byteLength > std::size_t(std::numeric_limits<int>::max())) {
      available = 0;
      why = "image data larger than 2 GB";
    }
  }
  bool overBudget = false;
  auto admit = [&](int width, int height, std::string* reason) {
    std::uint64_t bytes = Times(Times(std::uint64_t(width), std::uint64_t(height)), kDecodeBytesPerPixel);
    overBudget = !ctx->budget->TryCharge(bytes, "decoding image " + std::to_string(index), reason);
    return !overBudget;
  };
  auto decoded = available ? assets_detail::DecodeImage(bytes, available, &why, admit) : std::nullopt;
  if (overBudget) {
    ctx->overBudget = why;
    if (err) *err += why + "\n";
    return false;
  }
  if (!decoded) {
    if (why.empty()) why = "no image data";
    ctx->imageWarnings.push_back("image " + std::to_string(index) + " skipped: " + why);
    image->width = image->height = 0;
    image->image.clear();
    return true;
  }
  image->width = decoded->width;
  image->height = decoded->height;
  image->component = 4;
  image->bits = 8;
  image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
  image->image = std::move(decoded->rgba);
  return true;
}

std::string JoinLines(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty()) continue;
    if (!out.empty()) out += "; ";
    out += line;
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// 2. Range checks

std::size_t ComponentSize(int componentType) {
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
    case TINYGLTF_COMPONENT_TYPE_INT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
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
    default: return {0, 0};
  }
}

// Bytes of one element; matrix columns of 1- and 2-byte components are padded to 4 bytes.
std::size_t ElementSize(const tinygltf::Accessor& a) {
  auto [columns, rows] = Shape(a.type);
  std::size_t column = ComponentSize(a.componentType) * std::size_t(rows);
  if (columns > 1) column = (column + 3) / 4 * 4;
  return column * std::size_t(columns);
}

// Bytes the last element needs: the padding after a matrix's last column may be left out.
std::size_t LastElementSize(const tinygltf::Accessor& a) {
  auto [columns, rows] = Shape(a.type);
  std::size_t column = ComponentSize(a.componentType) * std::size_t(rows);
  if (columns == 1) return column;
  return (column + 3) / 4 * 4 * std::size_t(columns - 1) + column;
}

// Every buffer view and accessor lies inside its data. An accessor without a buffer view
// (zeros) is not limited here: what reading it allocates is charged to the budget.
void CheckRanges(const tinygltf::Model& m, const Corrections& fix) {
  for (std::size_t i = 0; i < m.bufferViews.size(); ++i)
    if (auto fault = BufferViewFault(m, fix, int(i))) throw Refused{*fault};
  for (std::size_t i = 0; i < m.accessors.size(); ++i) {
    const auto& a = m.accessors[i];
    if (fix.brokenAccessors.count(int(i))) continue;
    std::string name = "accessor " + std::to_string(i);
    if (ComponentSize(a.componentType) == 0) throw Refused{name + " has an unknown component type"};
    if (Shape(a.type).first == 0) throw Refused{name + " has an unknown type"};
    std::size_t element = ElementSize(a);
    if (a.bufferView >= 0) {
      if (std::size_t(a.bufferView) >= m.bufferViews.size()) throw Refused{name + " names a missing buffer view"};
      const auto& v = m.bufferViews[std::size_t(a.bufferView)];
      std::size_t stride = v.byteStride ? v.byteStride : element;
      if (stride < element) throw Refused{name + " has a stride smaller than its elements"};
      if (a.count > 0) {
        // count - 1 strides plus one element, all inside the view
        if (a.count > v.byteLength || (a.count > 1 && stride > v.byteLength) ||
            !Fits(a.byteOffset, stride * (a.count - 1) + LastElementSize(a), v.byteLength))
          throw Refused{name + " reaches past the end of buffer view " + std::to_string(a.bufferView)};
      }
    }
    if (a.sparse.isSparse) {
      const auto& s = a.sparse;
      if (s.count < 1 || std::size_t(s.count) > a.count) throw Refused{name + ": sparse count out of range"};
      auto view = [&](int index, const char* what) -> const tinygltf::BufferView& {
        if (index < 0 || std::size_t(index) >= m.bufferViews.size())
          throw Refused{name + ": sparse " + what + " name a missing buffer view"};
        return m.bufferViews[std::size_t(index)];
      };
      const auto& iv = view(s.indices.bufferView, "indices");
      const auto& vv = view(s.values.bufferView, "values");
      std::size_t indexSize = ComponentSize(s.indices.componentType);
      if (s.indices.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
          s.indices.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
          s.indices.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
        throw Refused{name + ": sparse indices are not of an unsigned integer type"};
      if (s.indices.byteOffset < 0 || s.values.byteOffset < 0 ||
          !Fits(std::size_t(s.indices.byteOffset), indexSize * std::size_t(s.count), iv.byteLength) ||
          !Fits(std::size_t(s.values.byteOffset), element * std::size_t(s.count), vv.byteLength))
        throw Refused{name + ": sparse data reaches past the end of its buffer view"};
    }
  }
}

// ---------------------------------------------------------------------------------------
// 3. Accessor reading (after CheckRanges: every offset below is known to be in range)

float ReadComponent(const unsigned char* p, int componentType, bool normalized) {
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
      float f;
      std::memcpy(&f, p, 4);
      return f;
    }
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
      auto v = std::int8_t(*p);
      return normalized ? std::max(float(v) / 127.0f, -1.0f) : float(v);
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? float(*p) / 255.0f : float(*p);
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
      std::int16_t v;
      std::memcpy(&v, p, 2);
      return normalized ? std::max(float(v) / 32767.0f, -1.0f) : float(v);
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
      std::uint16_t v;
      std::memcpy(&v, p, 2);
      return normalized ? float(v) / 65535.0f : float(v);
    }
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
  const auto& iv = m.bufferViews[std::size_t(s.indices.bufferView)];
  const auto& vv = m.bufferViews[std::size_t(s.values.bufferView)];
  return {m.buffers[std::size_t(iv.buffer)].data.data() + iv.byteOffset + std::size_t(s.indices.byteOffset),
          m.buffers[std::size_t(vv.buffer)].data.data() + vv.byteOffset + std::size_t(s.values.byteOffset)};
}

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
    default: return -1;
  }
}

bool IsInteger(int componentType) {
  return componentType != TINYGLTF_COMPONENT_TYPE_FLOAT && ComponentSize(componentType) != 0;
}

// A primitive that cannot be used; it is skipped with a warning.
struct Skipped {
  std::string why;
};

// The accessor's elements as `width` floats each (a vector accessor of that width).
std::vector<float> ReadFloats(const tinygltf::Model& m, const Corrections& fix, MemoryBudget& budget, int index,
                              int width, const char* what) {
  if (index < 0 || std::size_t(index) >= m.accessors.size())
    throw Skipped{std::string(what) + " names a missing accessor"};
  if (fix.brokenAccessors.count(index))
    throw Skipped{std::string(what) + " accessor " + std::to_string(index) + " has an unknown type"};
  const auto& a = m.accessors[std::size_t(index)];
  auto [columns, rows] = Shape(a.type);
  if (columns != 1 || rows != width)
    throw Skipped{std::string(what) + " accessor " + std::to_string(index) + " is not a vector of " +
                  std::to_string(width)};
  std::size_t csize = ComponentSize(a.componentType);
  // Zeros when there is no buffer view: many accessors of one view, or one accessor named by
  // many primitives, are each read anew.
  budget.Charge(Times(a.count, std::uint64_t(width) * 4), std::string(what) + " accessor " + std::to_string(index));
  std::vector<float> out(a.count * std::size_t(width), 0.0f);
  if (a.bufferView >= 0) {
    const auto& v = m.bufferViews[std::size_t(a.bufferView)];
    const unsigned char* base = m.buffers[std::size_t(v.buffer)].data.data() + v.byteOffset + a.byteOffset;
    std::size_t stride = v.byteStride ? v.byteStride : ElementSize(a);
    if (a.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {  // the common case, without conversion
      std::size_t bytes = std::size_t(width) * 4;
      if (a.count == 0) {
      } else if (stride == bytes) {
        std::memcpy(out.data(), base, a.count * bytes);
      } else {
        for (std::size_t i = 0; i < a.count; ++i) std::memcpy(&out[i * std::size_t(width)], base + i * stride, bytes);
      }
    } else {
      for (std::size_t i = 0; i < a.count; ++i)
        for (int c = 0; c < width; ++c)
          out[i * std::size_t(width) + std::size_t(c)] =
              ReadComponent(base + i * stride + std::size_t(c) * csize, a.componentType, a.normalized);
    }
  }
  if (a.sparse.isSparse) {
    const auto& s = a.sparse;
    const auto [ip, vp] = SparseStart(m, s);
    std::size_t isize = ComponentSize(s.indices.componentType), esize = ElementSize(a);
    for (std::size_t k = 0; k < std::size_t(s.count); ++k) {
      std::int64_t target = ReadInteger(ip + k * isize, s.indices.componentType);
      if (target < 0 || std::uint64_t(target) >= a.count)
        throw Skipped{std::string(what) + " accessor " + std::to_string(index) + ": sparse index out of range"};
      for (int c = 0; c < width; ++c)
        out[std::size_t(target) * std::size_t(width) + std::size_t(c)] =
            ReadComponent(vp + k * esize + std::size_t(c) * csize, a.componentType, a.normalized);
    }
  }
  for (float f : out)
    if (!std::isfinite(f))
      throw Skipped{std::string(what) + " accessor " + std::to_string(index) + " holds a non-finite value"};
  return out;
}

std::vector<std::uint32_t> ReadIndices(const tinygltf::Model& m, const Corrections& fix, MemoryBudget& budget,
                                       int index, std::size_t vertexCount) {
  if (index < 0 || std::size_t(index) >= m.accessors.size()) throw Skipped{"indices name a missing accessor"};
  if (fix.brokenAccessors.count(index))
    throw Skipped{"index accessor " + std::to_string(index) + " has an unknown type"};
  const auto& a = m.accessors[std::size_t(index)];
  if (a.type != TINYGLTF_TYPE_SCALAR || !IsInteger(a.componentType))
    throw Skipped{"index accessor " + std::to_string(index) + " is not a scalar of an integer type"};
  // Indices are read as integers throughout (floats would lose values above 2^24).
  budget.Charge(Times(a.count, 4), "index accessor " + std::to_string(index));
  std::vector<std::uint32_t> out(a.count, 0);
  std::size_t csize = ComponentSize(a.componentType);
  auto check = [&](std::int64_t v) -> std::uint32_t {
    if (v < 0 || std::uint64_t(v) >= vertexCount)
      throw Skipped{"index " + std::to_string(v) + " in accessor " + std::to_string(index) + " is past the " +
                    std::to_string(vertexCount) + " vertices"};
    return std::uint32_t(v);
  };
  if (a.bufferView >= 0) {
    const auto& v = m.bufferViews[std::size_t(a.bufferView)];
    const unsigned char* base = m.buffers[std::size_t(v.buffer)].data.data() + v.byteOffset + a.byteOffset;
    std::size_t stride = v.byteStride ? v.byteStride : csize;
    for (std::size_t i = 0; i < a.count; ++i) out[i] = check(ReadInteger(base + i * stride, a.componentType));
  } else if (vertexCount == 0 && a.count > 0) {
    check(0);  // zeros index a vertex that does not exist
  }
  if (a.sparse.isSparse) {
    const auto& s = a.sparse;
    const auto [ip, vp] = SparseStart(m, s);
    std::size_t isize = ComponentSize(s.indices.componentType);
    for (std::size_t k = 0; k < std::size_t(s.count); ++k) {
      std::int64_t target = ReadInteger(ip + k * isize, s.indices.componentType);
      if (target < 0 || std::uint64_t(target) >= a.count)
        throw Skipped{"index accessor " + std::to_string(index) + ": sparse index out of range"};
      out[std::size_t(target)] = check(ReadInteger(vp + k * csize, a.componentType));
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// 4. Meshes and materials

struct Primitive {
  std::vector<Vector3> positions, normals;
  std::vector<Vector2> uvs;
  std::vector<std::uint32_t> indices;
};

Vector3 Mirror(Vector3 v) { return {-v.x, v.y, v.z}; }

// The unit normal of a triangle (b - a) x (c - a), computed in double so that millimetre-sized
// triangles keep theirs; +y for a triangle with no area.
Vector3 FaceNormal(Vector3 a, Vector3 b, Vector3 c) {
  double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
  double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (!(length > 0) || !std::isfinite(length)) return Vector3::Up();
  return {float(nx / length), float(ny / length), float(nz / length)};
}

// One triangle-list primitive, converted to our space. Throws Skipped.
// Bytes of one vertex as we keep it: position, normal and texture coordinate.
constexpr std::uint64_t kVertexBytes = 12 + 12 + 8;

Primitive ReadPrimitive(const tinygltf::Model& m, const Corrections& fix, MemoryBudget& budget, int meshIndex,
                        int primIndex, const tinygltf::Primitive& p) {
  if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1)
    throw Skipped{"mode " + std::to_string(p.mode) + " is not a triangle list"};
  auto attribute = [&](const char* name) {
    auto it = p.attributes.find(name);
    return it == p.attributes.end() ? -1 : it->second;
  };
  int positionIndex = attribute("POSITION");
  if (positionIndex < 0) throw Skipped{"no POSITION attribute"};
  Primitive out;
  std::vector<float> raw = ReadFloats(m, fix, budget, positionIndex, 3, "POSITION");
  std::size_t n = raw.size() / 3;
  if (n > std::numeric_limits<std::uint32_t>::max()) throw Skipped{"too many vertices"};
  std::string name = "mesh " + std::to_string(meshIndex) + " primitive " + std::to_string(primIndex);
  budget.Charge(Times(n, kVertexBytes), "the vertices of " + name);
  out.positions.resize(n);
  for (std::size_t i = 0; i < n; ++i) out.positions[i] = Mirror({raw[3 * i], raw[3 * i + 1], raw[3 * i + 2]});
  if (int ni = attribute("NORMAL"); ni >= 0) {
    raw = ReadFloats(m, fix, budget, ni, 3, "NORMAL");
    if (raw.size() / 3 != n) throw Skipped{"NORMAL and POSITION counts differ"};
    out.normals.resize(n);
    for (std::size_t i = 0; i < n; ++i) out.normals[i] = Mirror({raw[3 * i], raw[3 * i + 1], raw[3 * i + 2]});
  }
  if (int ti = attribute("TEXCOORD_0"); ti >= 0) {
    raw = ReadFloats(m, fix, budget, ti, 2, "TEXCOORD_0");
    if (raw.size() / 2 != n) throw Skipped{"TEXCOORD_0 and POSITION counts differ"};
    out.uvs.resize(n);
    for (std::size_t i = 0; i < n; ++i) out.uvs[i] = {raw[2 * i], raw[2 * i + 1]};
  }
  int indexAccessor = p.indices;
  if (auto d = fix.detachedIndices.find({meshIndex, primIndex}); d != fix.detachedIndices.end()) indexAccessor = d->second;
  if (indexAccessor >= 0) {
    out.indices = ReadIndices(m, fix, budget, indexAccessor, n);
  } else {
    budget.Charge(Times(n, 4), "the indices of " + name);
    out.indices.resize(n);
    for (std::size_t i = 0; i < n; ++i) out.indices[i] = std::uint32_t(i);
  }
  out.indices.resize(out.indices.size() / 3 * 3);  // a trailing partial triangle is dropped
  // Mirroring turned every triangle inside out; swapping two corners turns it back.
  for (std::size_t t = 0; t < out.indices.size(); t += 3) std::swap(out.indices[t + 1], out.indices[t + 2]);

  if (out.normals.empty()) {
    // glTF asks for flat shading when normals are absent: one vertex per triangle corner.
    budget.Charge(Times(out.indices.size(), kVertexBytes + 4), "the flat-shaded vertices of " + name);
    Primitive flat;
    flat.positions.reserve(out.indices.size());
    flat.normals.reserve(out.indices.size());
    if (!out.uvs.empty()) flat.uvs.reserve(out.indices.size());
    for (std::size_t t = 0; t < out.indices.size(); t += 3) {
      Vector3 a = out.positions[out.indices[t]], b = out.positions[out.indices[t + 1]],
              c = out.positions[out.indices[t + 2]];
      // The file's face normal is (b - a) x (c - a) on its own corners; mirrored, and with
      // the corners as stored after the swap above, that is again (b - a) x (c - a).
      Vector3 normal = FaceNormal(a, b, c);
      for (int k = 0; k < 3; ++k) {
        std::uint32_t src = out.indices[t + std::size_t(k)];
        flat.positions.push_back(out.positions[src]);
        flat.normals.push_back(normal);
        if (!out.uvs.empty()) flat.uvs.push_back(out.uvs[src]);
        flat.indices.push_back(std::uint32_t(flat.indices.size()));
      }
    }
    out = std::move(flat);
  }
  return out;
}

class Builder {
 public:
  Builder(tinygltf::Model& model, const Corrections& fix, MemoryBudget& budget, std::string fileName,
          std::vector<std::string>& warnings)
      : m_(model), fix_(fix), budget_(budget), file_(std::move(fileName)), warnings_(warnings) {
    meshes_.resize(m_.meshes.size());
    meshDone_.resize(m_.meshes.size());
    materials_.resize(m_.materials.size());
    images_.resize(m_.images.size());
    imageDone_.resize(m_.images.size());
  }

  // Keeps the first kMaxWarnings; Finish says how many more there were.
  void Warn(std::string text) {
    if (warnings_.size() < kMaxWarnings) warnings_.push_back(std::move(text));
    else ++moreWarnings_;
  }
  void Finish() {
    if (moreWarnings_) warnings_.push_back(std::to_string(moreWarnings_) + " more warnings not shown");
  }
  MemoryBudget& Budget() { return budget_; }

  struct MeshEntry {
    std::shared_ptr<const Mesh> mesh;
    std::vector<std::shared_ptr<const Material>> materials;
  };

  // The shared mesh for a glTF mesh index; null when none of its primitives is usable.
  const MeshEntry& GetMesh(int index) {
    auto i = std::size_t(index);
    if (meshDone_[i]) return meshes_[i];
    meshDone_[i] = true;
    const auto& gm = m_.meshes[i];
    auto mesh = std::make_shared<Mesh>();
    mesh->name = gm.name.empty() ? "mesh " + std::to_string(index) : gm.name;
    MeshEntry entry;
    bool anyUvs = false;
    std::vector<Primitive> prims;
    std::vector<int> materialIndices;
    // A primitive that names the very accessors, mode and material of an earlier one draws the
    // same triangles again over themselves: the picture is the same with it drawn once, and a
    // file that repeats one primitive many times costs one. (Not for blended ones: each layer
    // shows through the next.)
    using PrimitiveKey = std::tuple<std::map<std::string, int>, int, int, int>;
    std::set<PrimitiveKey> seen;
    std::size_t repeats = 0;
    for (std::size_t k = 0; k < gm.primitives.size(); ++k) {
      const tinygltf::Primitive& gp = gm.primitives[k];
      const bool blended = gp.material >= 0 && std::size_t(gp.material) < m_.materials.size() &&
                           m_.materials[std::size_t(gp.material)].alphaMode == "BLEND";
      if (!blended) {
        int indexAccessor = gp.indices;
        if (auto d = fix_.detachedIndices.find({index, int(k)}); d != fix_.detachedIndices.end())
          indexAccessor = d->second;
        budget_.Charge(64 + Times(gp.attributes.size(), 64), "mesh " + std::to_string(index) + " primitive " +
                                                                 std::to_string(k));
        if (!seen.emplace(gp.attributes, indexAccessor, gp.mode, gp.material).second) {
          ++repeats;
          continue;
        }
      }
      try {
        Primitive p = ReadPrimitive(m_, fix_, budget_, index, int(k), gp);
        if (p.indices.empty()) continue;
        anyUvs = anyUvs || !p.uvs.empty();
        materialIndices.push_back(gm.primitives[k].material);
        prims.push_back(std::move(p));
      } catch (const Skipped& s) {
        Warn("mesh " + std::to_string(index) + " primitive " + std::to_string(k) + " skipped: " + s.why);
      }
    }
    if (repeats)
      Warn("mesh " + std::to_string(index) + ": " + std::to_string(repeats) +
           (repeats == 1 ? " primitive repeats" : " primitives repeat") + " an earlier one exactly; drawn once");
    std::size_t vertices = 0, indices = 0;
    for (auto& p : prims) vertices += p.positions.size(), indices += p.indices.size();
    if (vertices > std::numeric_limits<std::uint32_t>::max() || indices > std::numeric_limits<std::uint32_t>::max()) {
      Warn("mesh " + std::to_string(index) + " skipped: more than 2^32 vertices or indices");
      prims.clear();
    }
    budget_.Charge(Times(vertices, kVertexBytes) + Times(indices, 4) + Times(prims.size(), 64),
                   "mesh " + std::to_string(index));
    mesh->positions.reserve(vertices);
    mesh->normals.reserve(vertices);
    if (anyUvs) mesh->uvs.reserve(vertices);
    mesh->indices.reserve(indices);
    Vector3 lo{}, hi{};
    for (const std::vector<std::size_t>& group : GroupByMaterial(materialIndices)) {
      SubMesh sub{std::uint32_t(mesh->indices.size()), 0};
      for (std::size_t k : group) {
        auto& p = prims[k];
        auto base = std::uint32_t(mesh->positions.size());
        for (auto idx : p.indices) mesh->indices.push_back(base + idx);
        sub.indexCount += std::uint32_t(p.indices.size());
        for (const Vector3& v : p.positions) {
          if (mesh->positions.empty()) lo = hi = v;
          lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
          hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
          mesh->positions.push_back(v);
        }
        mesh->normals.insert(mesh->normals.end(), p.normals.begin(), p.normals.end());
        if (anyUvs) {
          if (p.uvs.empty()) p.uvs.resize(p.positions.size());
          mesh->uvs.insert(mesh->uvs.end(), p.uvs.begin(), p.uvs.end());
        }
        p = Primitive{};  // copied: its memory can go
      }
      mesh->subMeshes.push_back(sub);
      entry.materials.push_back(GetMaterial(materialIndices[group.front()]));
    }
    mesh->bounds = Bounds::FromMinMax(lo, hi);
    if (!mesh->subMeshes.empty()) entry.mesh = std::move(mesh);
    meshes_[i] = std::move(entry);
    return meshes_[i];
  }

 private:
  // The primitives (by position) that become one sub-mesh each: those of one material are
  // drawn together, in the order the material first appears. Blended ones are drawn in the
  // order they come, one over the other, so only neighbours of one blended material join.
  // Every index that names no material means the one default material.
  std::vector<std::vector<std::size_t>> GroupByMaterial(const std::vector<int>& materials) const {
    std::vector<std::vector<std::size_t>> groups;
    std::vector<int> groupMaterial;
    std::map<int, std::size_t> open;  // material -> its group, for the ones not blended
    for (std::size_t k = 0; k < materials.size(); ++k) {
      const int index = materials[k];
      const int material = index >= 0 && std::size_t(index) < m_.materials.size() ? index : -1;
      const bool blended = material >= 0 && m_.materials[std::size_t(material)].alphaMode == "BLEND";
      if (blended) {
        if (!groups.empty() && groupMaterial.back() == material) {
          groups.back().push_back(k);
        } else {
          groups.push_back({k});
          groupMaterial.push_back(material);
        }
        continue;
      }
      auto [it, added] = open.emplace(material, groups.size());
      if (added) {
        groups.push_back({});
        groupMaterial.push_back(material);
      }
      groups[it->second].push_back(k);
    }
    return groups;
  }

  std::shared_ptr<const Material> GetMaterial(int index) {
    if (index < 0 || std::size_t(index) >= materials_.size()) {
      if (index >= 0) Warn("material " + std::to_string(index) + " does not exist; the default is used");
      if (!defaultMaterial_) {
        auto d = std::make_shared<Material>();
        d->name = "default";
        d->baseColor = Color::White();
        defaultMaterial_ = d;
      }
      return defaultMaterial_;
    }
    auto& slot = materials_[std::size_t(index)];
    if (slot) return slot;
    const auto& gm = m_.materials[std::size_t(index)];
    budget_.Charge(sizeof(Material) + gm.name.size(), "material " + std::to_string(index));
    auto mat = std::make_shared<Material>();
    mat->name = gm.name.empty() ? "material " + std::to_string(index) : gm.name;
    const auto& pbr = gm.pbrMetallicRoughness;
    if (pbr.baseColorFactor.size() == 4)
      mat->baseColor = {float(pbr.baseColorFactor[0]), float(pbr.baseColorFactor[1]), float(pbr.baseColorFactor[2]),
                        float(pbr.baseColorFactor[3])};
    mat->metallic = float(pbr.metallicFactor);
    mat->roughness = float(pbr.roughnessFactor);
    mat->baseColorTexture = GetTexture(pbr.baseColorTexture.index);
    mat->metallicRoughnessTexture = GetTexture(pbr.metallicRoughnessTexture.index);
    mat->normalTexture = GetTexture(gm.normalTexture.index);
    mat->normalScale = float(gm.normalTexture.scale);
    mat->occlusionTexture = GetTexture(gm.occlusionTexture.index);
    mat->occlusionStrength = float(gm.occlusionTexture.strength);
    mat->emissiveTexture = GetTexture(gm.emissiveTexture.index);
    if (gm.emissiveFactor.size() == 3)
      mat->emissive = {float(gm.emissiveFactor[0]), float(gm.emissiveFactor[1]), float(gm.emissiveFactor[2])};
    mat->alphaMode = gm.alphaMode == "MASK" ? AlphaMode::Mask : gm.alphaMode == "BLEND" ? AlphaMode::Blend : AlphaMode::Opaque;
    mat->alphaCutoff = float(gm.alphaCutoff);
    mat->doubleSided = gm.doubleSided;
    slot = mat;
    return slot;
  }

  // The decoded image behind a glTF texture index; null when absent or undecodable.
  std::shared_ptr<const Texture> GetTexture(int textureIndex) {
    if (textureIndex < 0) return nullptr;
    if (std::size_t(textureIndex) >= m_.textures.size()) {
      Warn("texture " + std::to_string(textureIndex) + " does not exist");
      return nullptr;
    }
    int source = m_.textures[std::size_t(textureIndex)].source;
    if (source < 0 || std::size_t(source) >= m_.images.size()) return nullptr;
    auto i = std::size_t(source);
    if (!imageDone_[i]) {
      imageDone_[i] = true;
      auto& img = m_.images[i];
      if (img.width > 0 && img.height > 0 &&
          img.image.size() == std::size_t(img.width) * std::size_t(img.height) * 4) {
        auto t = std::make_shared<Texture>();
        t->name = file_ + "#" + (img.name.empty() ? "image " + std::to_string(source) : img.name);
        t->width = img.width;
        t->height = img.height;
        t->rgba = std::move(img.image);  // the model is ours and read once
        images_[i] = std::move(t);
      }
    }
    return images_[i];
  }

  tinygltf::Model& m_;
  const Corrections& fix_;
  MemoryBudget& budget_;
  std::size_t moreWarnings_ = 0;
  std::string file_;
  std::vector<std::string>& warnings_;
  std::vector<MeshEntry> meshes_;
  std::vector<bool> meshDone_;
  std::vector<std::shared_ptr<const Material>> materials_;
  std::shared_ptr<const Material> defaultMaterial_;
  std::vector<std::shared_ptr<const Texture>> images_;
  std::vector<bool> imageDone_;
};

// ---------------------------------------------------------------------------------------
// 5. Node hierarchy

struct Pose {
  Vector3 position;
  Quaternion rotation;
  Vector3 scale{1, 1, 1};
};

bool AllFinite(const std::vector<double>& v) {
  return std::all_of(v.begin(), v.end(), [](double d) { return std::isfinite(d); });
}

// The node's local pose in our space.
Pose NodePose(const tinygltf::Node& n, int index, Builder& b) {
  Pose pose;
  std::string name = "node " + std::to_string(index);
  if (!n.matrix.empty()) {
    if (n.matrix.size() != 16 || !AllFinite(n.matrix)) {
      b.Warn(name + ": matrix ignored (not 16 finite numbers)");
      return pose;
    }
    // Column-major M; mirrored M' = F M F negates the entries where exactly one of row and
    // column is x (row 0 or column 0, but not both).
    double m[4][4];
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) m[r][c] = n.matrix[std::size_t(c * 4 + r)] * (((r == 0) != (c == 0)) ? -1 : 1);
    pose.position = {float(m[0][3]), float(m[1][3]), float(m[2][3])};
    double col[3][3], len[3];
    for (int c = 0; c < 3; ++c) {
      for (int r = 0; r < 3; ++r) col[c][r] = m[r][c];
      len[c] = std::sqrt(col[c][0] * col[c][0] + col[c][1] * col[c][1] + col[c][2] * col[c][2]);
    }
    double det = col[0][0] * (col[1][1] * col[2][2] - col[1][2] * col[2][1]) -
                 col[1][0] * (col[0][1] * col[2][2] - col[0][2] * col[2][1]) +
                 col[2][0] * (col[0][1] * col[1][2] - col[0][2] * col[1][1]);
    if (det < 0) len[0] = -len[0];  // a reflection is carried by a negative x scale
    pose.scale = {float(len[0]), float(len[1]), float(len[2])};
    if (std::fabs(len[0]) > 1e-12 && std::fabs(len[1]) > 1e-12 && std::fabs(len[2]) > 1e-12) {
      double rot[3][3];
      for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) rot[r][c] = col[c][r] / len[c];
      pose.rotation = Quaternion::FromRotationMatrix(rot);
    }
    return pose;
  }
  if (n.translation.size() == 3 && AllFinite(n.translation))
    pose.position = Mirror({float(n.translation[0]), float(n.translation[1]), float(n.translation[2])});
  else if (!n.translation.empty())
    b.Warn(name + ": translation ignored (not 3 finite numbers)");
  if (n.rotation.size() == 4 && AllFinite(n.rotation)) {
    Quaternion q(float(n.rotation[0]), -float(n.rotation[1]), -float(n.rotation[2]), float(n.rotation[3]));
    float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length > 1e-6f && std::isfinite(length)) pose.rotation = q.Normalized();
    else b.Warn(name + ": zero rotation ignored");
  } else if (!n.rotation.empty()) {
    b.Warn(name + ": rotation ignored (not 4 finite numbers)");
  }
  if (n.scale.size() == 3 && AllFinite(n.scale))
    pose.scale = {float(n.scale[0]), float(n.scale[1]), float(n.scale[2])};
  else if (!n.scale.empty())
    b.Warn(name + ": scale ignored (not 3 finite numbers)");
  return pose;
}

bool Finite(const Bounds& b) {
  // The size too: a box whose corners are finite can still be wider than a float holds.
  return b.center.IsFinite() && b.extents.IsFinite() && b.Min().IsFinite() && b.Max().IsFinite() &&
         b.Size().IsFinite();
}

std::string NodeName(int index, const tinygltf::Node& n) {
  std::string out = "node " + std::to_string(index);
  if (!n.name.empty()) out += " (" + log::Quote(n.name, 80) + ")";
  return out;
}

// Every node's pose composed with its parents', every mesh's box where it ends up, and the box
// around all of them must be finite numbers: positions, scales and matrices that are each
// finite can still overflow together, and a part that is nowhere cannot be drawn or framed.
void CheckFinitePlacement(const tinygltf::Model& m, const std::vector<std::pair<const SceneObject*, int>>& nodes) {
  std::optional<Bounds> all;
  for (auto [object, index] : nodes) {
    const tinygltf::Node& n = m.nodes[std::size_t(index)];
    if (!object->GetTransform().LocalToWorldMatrix().IsFinite())
      throw Refused{NodeName(index, n) + ": its transform combined with its parents' is not finite "
                    "(translations, scales or matrices too large for a float)"};
    auto* renderer = object->GetComponent<MeshRenderer>();
    if (!renderer || !renderer->mesh) continue;
    if (!Finite(renderer->mesh->bounds))
      throw Refused{NodeName(index, n) + ": the positions of " + log::Quote(renderer->mesh->name, 80) +
                    " span more than a float can hold"};
    Bounds world = renderer->WorldBounds();
    if (!Finite(world))
      throw Refused{NodeName(index, n) + ": its mesh placed in the object has bounds that are not finite "
                    "(positions and transforms together too large for a float)"};
    if (!all) all = world;
    else all->Encapsulate(world);
    if (!Finite(*all))
      throw Refused{"the bounds around all its meshes are not finite: " + NodeName(index, n) +
                    " lies further from the others than a float can hold"};
  }
}

std::unique_ptr<SceneObject> BuildTree(tinygltf::Model& m, const Corrections& fix, MemoryBudget& budget,
                                       const std::string& name, const std::string& fileName,
                                       std::vector<std::string>& warnings) {
  Builder builder(m, fix, budget, fileName, warnings);
  std::vector<int> roots;
  if (m.defaultScene >= 0 && std::size_t(m.defaultScene) < m.scenes.size()) {
    roots = m.scenes[std::size_t(m.defaultScene)].nodes;
  } else if (!m.scenes.empty()) {
    roots = m.scenes[0].nodes;
  } else {
    std::vector<bool> isChild(m.nodes.size());
    for (const auto& n : m.nodes)
      for (int c : n.children)
        if (c >= 0 && std::size_t(c) < m.nodes.size()) isChild[std::size_t(c)] = true;
    for (std::size_t i = 0; i < m.nodes.size(); ++i)
      if (!isChild[i]) roots.push_back(int(i));
  }

  // Built in a scratch scene (not live: nothing is called), then copied out as a template.
  Scene scratch(nullptr, -1, "gltf");
  SceneObject& top = scratch.CreateObject(name);
  std::vector<bool> placed(m.nodes.size());
  struct Pending {
    int node;
    Transform* parent;
    int depth;  // 1 for a root
  };
  std::vector<Pending> stack;
  std::vector<std::pair<const SceneObject*, int>> built;  // each object made, with its node
  std::size_t draws = 0;
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back({*it, &top.GetTransform(), 1});
  while (!stack.empty()) {
    Pending p = stack.back();
    stack.pop_back();
    if (p.node < 0 || std::size_t(p.node) >= m.nodes.size()) {
      builder.Warn("node " + std::to_string(p.node) + " does not exist");
      continue;
    }
    if (placed[std::size_t(p.node)]) {
      // A loop, a node with two parents, or a scene that lists a child: each node is placed once.
      builder.Warn("node " + std::to_string(p.node) + " appears more than once in the hierarchy; placed once");
      continue;
    }
    placed[std::size_t(p.node)] = true;
    if (p.depth > kMaxNodeDepth)
      throw Refused{"node " + std::to_string(p.node) + " lies more than " + std::to_string(kMaxNodeDepth) +
                    " levels deep in the hierarchy"};
    const auto& n = m.nodes[std::size_t(p.node)];
    builder.Budget().Charge(kObjectBytes + n.name.size() * 2, "node " + std::to_string(p.node));
    SceneObject& o = scratch.CreateObject(n.name.empty() ? "node " + std::to_string(p.node) : n.name, p.parent);
    built.emplace_back(&o, p.node);
    Pose pose = NodePose(n, p.node, builder);
    o.GetTransform().SetLocalPosition(pose.position);
    o.GetTransform().SetLocalRotation(pose.rotation);
    o.GetTransform().SetLocalScale(pose.scale);
    if (n.mesh >= 0) {
      if (std::size_t(n.mesh) >= m.meshes.size()) {
        builder.Warn("node " + std::to_string(p.node) + " names mesh " + std::to_string(n.mesh) + ", which does not exist");
      } else if (const auto& entry = builder.GetMesh(n.mesh); entry.mesh) {
        // Each renderer (and its copy) holds its own list of the mesh's materials.
        builder.Budget().Charge(Times(entry.materials.size(), 2 * sizeof(entry.materials[0])),
                                "the materials of node " + std::to_string(p.node));
        draws += entry.mesh->subMeshes.size();
        if (draws > kMaxDraws)
          throw Refused{"would take more than " + std::to_string(kMaxDraws) +
                        " draws a frame (one per material of each mesh node; node " + std::to_string(p.node) +
                        " passes the limit)"};
        auto& renderer = o.AddComponent<MeshRenderer>();
        renderer.mesh = entry.mesh;
        renderer.materials = entry.materials;
        auto& collider = o.AddComponent<BoxCollider>();
        collider.center = entry.mesh->bounds.center;
        collider.size = entry.mesh->bounds.Size();
      }
    }
    for (auto it = n.children.rbegin(); it != n.children.rend(); ++it)
      stack.push_back({*it, &o.GetTransform(), p.depth + 1});
  }
  CheckFinitePlacement(m, built);
  builder.Finish();
  return CloneAsTemplate(top);
}

}  // namespace

namespace {
std::string LowerExtension(const fs::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext;
}
}  // namespace

bool IsGltfFileName(const fs::path& file) {
  std::string ext = LowerExtension(file);
  return ext == ".glb" || ext == ".gltf";
}

GltfLoadResult LoadGltf(const fs::path& file, const fs::path& resourceRoot, const GltfLoadOptions& options) {
  GltfLoadResult result;
  std::string label = file.string();
  auto refuse = [&](const std::string& why) {
    result.root.reset();
    result.error = label + ": " + why;
    return std::move(result);
  };
  try {
    if (!IsGltfFileName(file)) return refuse("not a .glb or .gltf file");
    RootPaths root(resourceRoot);
    if (!root.Contains(file)) return refuse("lies outside the resource folder");
    MemoryBudget budget(options.memoryBudget);
    std::error_code ec;
    std::uint64_t size = fs::file_size(file, ec);
    if (ec) size = 0;  // not a regular file: the read says why
    budget.Charge(size, "the file itself");
    std::string why;
    auto bytes = assets_detail::ReadWholeFile(file, &why, false, size);
    if (!bytes) return refuse(why);
    if (bytes->size() > std::numeric_limits<unsigned int>::max()) return refuse("larger than 4 GB");

    tinygltf::TinyGLTF reader;
    tinygltf::Model model;
    Corrections fix;
    ReadContext ctx;
    ctx.root = &root;
    ctx.model = &model;
    ctx.fix = &fix;
    ctx.budget = &budget;
    ctx.folder = fs::absolute(file, ec).parent_path();
    reader.SetFsCallbacks({&FileExistsInRoot, &ExpandNothing, &ReadFileInRoot, &WriteNothing, &ctx});
    reader.SetImageLoader(&LoadImageInRoot, &ctx);
    std::string err, warn;
    std::string baseDir = fs::absolute(file, ec).parent_path().string();
    bool ok;
    std::vector<std::string> early;  // warnings from the container and the pre-pass
    std::string storage;
    if (assets_detail::IsGlb(*bytes) || LowerExtension(file) == ".glb") {
      assets_detail::GlbParts parts = assets_detail::SplitGlb(*bytes, early);
      std::string_view json =
          assets_detail::PrepareGltfJson(parts.json, true, parts.bin.has_value(), storage, fix, early, budget);
      std::string joined;
      const std::string* glb = bytes.operator->();
      if (!parts.plain || json.data() != parts.json.data() || json.size() != parts.json.size()) {
        budget.Charge(json.size() + (parts.bin ? parts.bin->size() : 0) + 32, "the corrected GLB");
        joined = assets_detail::JoinGlb(json, parts.bin);
        glb = &joined;
      }
      if (parts.bin) budget.Charge(parts.bin->size(), "the GLB's BIN chunk");  // tinygltf copies it
      ok = reader.LoadBinaryFromMemory(&model, &err, &warn, reinterpret_cast<const unsigned char*>(glb->data()),
                                       unsigned(glb->size()), baseDir);
    } else {
      std::string_view json = assets_detail::PrepareGltfJson(*bytes, false, false, storage, fix, early, budget);
      ok = reader.LoadASCIIFromString(&model, &err, &warn, json.data(), unsigned(json.size()), baseDir);
    }
    if (!ctx.overBudget.empty()) return refuse(ctx.overBudget);
    for (auto& r : ctx.refused) err += "refused " + log::Quote(r) + ": outside the resource folder\n";
    err = WithoutOurLines(err);
    warn = WithoutOurLines(warn);
    // Buffers must be there (the load fails without them); images are skipped.
    if (!ok) {
      std::string ours;
      for (auto& missing : ctx.missing) ours += missing + "\n";
      err = ours + err;
    } else
      for (auto& missing : ctx.missing) ctx.imageWarnings.push_back(missing + "; the image is skipped");
    if (!ok) {
      if (err.empty()) return refuse("the glTF reader refused the document without a reason");
      return refuse(log::Excerpt(JoinLines(err), 600));
    }
    if (!ctx.refused.empty()) return refuse(log::Excerpt(JoinLines(err), 600));
    // An extension a file requires changes what its data means: without it the object would
    // be shown wrong, so such a file is refused rather than read as if it were plain.
    for (const std::string& extension : model.extensionsRequired)
      if (!kExtensionsRead.count(extension))
        return refuse("requires the extension " + log::Quote(extension, 80) + ", which is not supported");
    std::uint64_t zeros = 0;
    for (auto [index, length] : fix.zeroBuffers) zeros = length > UINT64_MAX - zeros ? UINT64_MAX : zeros + length;
    budget.Charge(zeros, "the zero-filled buffers");
    for (auto [index, length] : fix.zeroBuffers) model.buffers[std::size_t(index)].data.assign(std::size_t(length), 0);
    CheckRanges(model, fix);

    for (auto& w : early) result.warnings.push_back(label + ": " + w);
    for (auto& w : ctx.imageWarnings) result.warnings.push_back(label + ": " + w);
    std::vector<std::string> warnings;
    result.root = BuildTree(model, fix, budget, file.stem().string(), file.filename().string(), warnings);
    for (auto& w : warnings) result.warnings.push_back(label + ": " + w);
    std::string extra = JoinLines(warn);
    if (!extra.empty()) result.warnings.push_back(label + ": " + log::Excerpt(extra, 600));
    result.memoryCounted = budget.Used();
  } catch (const Refused& r) {
    return refuse(r.why);
  } catch (const std::bad_alloc&) {
    return refuse("out of memory while loading");
  } catch (const std::exception& e) {
    return refuse(std::string("could not be read: ") + log::Excerpt(e.what()));
  }
  return result;
}

}  // namespace vitrine
