#pragma once
// Decoding the images of a glTF file while tinygltf reads it: the image callback, which checks
// an image's buffer view before reading a byte of it, charges the decoded size to the file's
// memory budget and decodes to RGBA8 (detail/image_decode.h). An image that does not decode is
// left empty, with a warning in ReadContext::imageWarnings; the textures that use it are then
// absent. Used by the glTF loader's files only.
//
//   reader.SetImageLoader(&LoadImageInRoot, &ctx);  // ctx: a ReadContext (gltf_files.h)
#include <string>

#include "platform/assets/detail/gltf_files.h"

namespace tinygltf {
struct Image;
}

namespace vitrine::assets_detail::gltf {

// tinygltf's image callback; `user` is the ReadContext.
bool LoadImageInRoot(tinygltf::Image* image, int index, std::string* err, std::string* warn, int reqWidth,
                     int reqHeight, const unsigned char* bytes, int size, void* user);

}  // namespace vitrine::assets_detail::gltf
