/*
 * Folds the screen size, cameras, mesh renderers and draw items of a frame into one 64-bit hash,
 * in list order, so order counts as well as content. Objects, meshes and textures enter by
 * address, so signatures can be compared only within one run of the program.
 */
#include "platform/ui/frame_signature.h"

#include <string>

#include "platform/scene/render_components.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/text.h"

namespace vitrine::ui {

namespace {

// A running hash (FNV-1a).
class Signature {
 public:
  void Bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      hash_ ^= p[i];
      hash_ *= 1099511628211ull;
    }
  }
  template <class T>
  void Value(const T& v) { Bytes(&v, sizeof v); }
  void Text(const std::string& s) {
    // The length goes first so that neighbouring strings can't run together: without it "ab" then
    // "c" would hash the same bytes as "a" then "bc".
    Value(s.size());
    Bytes(s.data(), s.size());
  }
  void Matrix(const Matrix4x4& m) { Bytes(m.m, sizeof m.m); }
  std::uint64_t Get() const { return hash_; }

 private:
  std::uint64_t hash_ = 1469598103934665603ull;
};

}  // namespace

std::uint64_t PictureSignature(const DrawFrame& frame, Vector2 screen) {
  Signature s;
  s.Value(screen);
  for (Camera* c : frame.cameras) {
    s.Value(c);
    s.Matrix(c->GetTransform().LocalToWorldMatrix());
    s.Value(c->fieldOfView);
    s.Value(c->nearClip);
    s.Value(c->farClip);
    s.Value(c->background);
    s.Value(c->viewport);
    s.Value(c->clear);
  }
  for (MeshRenderer* r : frame.meshRenderers) {
    s.Value(r);
    s.Value(r->mesh.get());
    s.Matrix(r->GetTransform().LocalToWorldMatrix());
  }
  for (const DrawItem& item : frame.items) {
    s.Value(item.graphic);
    s.Value(item.screenRect);
    s.Value(item.scale);
    s.Value(item.color);
    // The flag keeps an absent clip distinct from a present one, whatever bytes follow.
    s.Value(item.clip.has_value());
    if (item.clip) s.Value(*item.clip);
    s.Matrix(item.transform);
    if (item.text) s.Text(item.text->Text());
    if (item.kind == DrawKind::Quad) {
      s.Value(item.texture.get());
      // The address stays the same when pixels change in place, so the version has to tell those
      // frames apart.
      if (item.texture) s.Value(item.texture->version);
    }
    s.Value(item.caret.has_value());
    if (item.caret) s.Value(*item.caret);
  }
  return s.Get();
}

}  // namespace vitrine::ui
