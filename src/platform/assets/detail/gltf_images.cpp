// Images and textures of a glTF file.
//   1. Decoding  (tinygltf's image callback, detail/gltf_images.h)
//   2. Textures  (a decoded image as a shared Texture, detail/gltf_builder.h)
#include "platform/assets/detail/gltf_images.h"

#include <tiny_gltf.h>

#include <limits>

#include "platform/assets/detail/gltf_accessors.h"
#include "platform/assets/detail/gltf_builder.h"
#include "platform/assets/detail/image_decode.h"

namespace vitrine::assets_detail::gltf {

// ---------------------------------------------------------------------------------------
// 1. Decoding

// What decoding an image of w x h pixels holds at once: the decoder's working copy and its
// RGBA result, and our copy of that result.
constexpr std::uint64_t kDecodeBytesPerPixel = 12;

// Decodes one image. tinygltf hands over a pointer into a buffer for images stored in a
// buffer view without checking that the view fits in its buffer: that is checked here before
// a byte is read. An image that does not decode leaves the image empty (its textures are then
// absent) and the rest of the file loads; one past the file's memory budget refuses the file.
bool LoadImageInRoot(tinygltf::Image* image, int index, std::string* err, std::string*, int, int,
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
  auto admit = [&](int width, int height) {
    std::uint64_t bytes = Times(Times(std::uint64_t(width), std::uint64_t(height)), kDecodeBytesPerPixel);
    Result<void> charged = ctx->budget->TryCharge(bytes, "decoding image " + std::to_string(index));
    overBudget = !charged;
    return charged;
  };
  Result<DecodedImage> decoded =
      available ? DecodeImage(bytes, available, admit, {ctx->maxTextureSide, !ctx->fix->dataImages.count(index)})
                : Fail(why.empty() ? "no image data" : why);
  if (overBudget) {
    ctx->overBudget = decoded.Error();
    if (err) *err += decoded.Error() + "\n";
    return false;
  }
  if (!decoded) {
    ctx->imageWarnings.push_back("image " + std::to_string(index) + " skipped: " + decoded.Error());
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

// ---------------------------------------------------------------------------------------
// 2. Textures

std::shared_ptr<const Texture> Builder::GetTexture(int textureIndex) {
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

}  // namespace vitrine::assets_detail::gltf
