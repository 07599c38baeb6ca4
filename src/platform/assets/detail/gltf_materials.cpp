// Materials of a glTF file (detail/gltf_builder.h): metallic-roughness factors and textures,
// normal, occlusion and emissive textures, alpha mode and cutoff, double-sided; one shared
// Material per glTF material, and one default for primitives that name none.
#include <tiny_gltf.h>

#include "platform/assets/detail/gltf_builder.h"

namespace vitrine::assets_detail::gltf {

// Builds each material on first request and keeps it in its slot, so sub-meshes naming the same
// index share one object. A negative index, meaning the primitive names no material, gets the
// shared default silently; an index past the end gets it with a warning.
std::shared_ptr<const Material> Builder::GetMaterial(int index) {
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
  // Reached only while the slot is empty, so a material used by many meshes is charged once.
  budget_.Charge(sizeof(Material) + gm.name.size(), "material " + std::to_string(index));
  auto mat = std::make_shared<Material>();
  mat->name = gm.name.empty() ? "material " + std::to_string(index) : gm.name;
  const auto& pbr = gm.pbrMetallicRoughness;
  // A factor without exactly four numbers is passed over, leaving the colour Material starts with.
  if (pbr.baseColorFactor.size() == 4)
    mat->baseColor = {float(pbr.baseColorFactor[0]), float(pbr.baseColorFactor[1]), float(pbr.baseColorFactor[2]),
                      float(pbr.baseColorFactor[3])};
  mat->metallic = float(pbr.metallicFactor);
  mat->roughness = float(pbr.roughnessFactor);
  // Null when the index is negative or the image did not decode; the factors above still apply.
  mat->baseColorTexture = GetTexture(pbr.baseColorTexture.index);
  mat->metallicRoughnessTexture = GetTexture(pbr.metallicRoughnessTexture.index);
  mat->normalTexture = GetTexture(gm.normalTexture.index);
  mat->normalScale = float(gm.normalTexture.scale);
  mat->occlusionTexture = GetTexture(gm.occlusionTexture.index);
  mat->occlusionStrength = float(gm.occlusionTexture.strength);
  mat->emissiveTexture = GetTexture(gm.emissiveTexture.index);
  if (gm.emissiveFactor.size() == 3)
    mat->emissive = {float(gm.emissiveFactor[0]), float(gm.emissiveFactor[1]), float(gm.emissiveFactor[2])};
  // The match is exact: "mask" in lower case gives Opaque. GroupByMaterial tests the same "BLEND"
  // string, so keep the two in step.
  mat->alphaMode = gm.alphaMode == "MASK" ? AlphaMode::Mask : gm.alphaMode == "BLEND" ? AlphaMode::Blend : AlphaMode::Opaque;
  mat->alphaCutoff = float(gm.alphaCutoff);
  mat->doubleSided = gm.doubleSided;
  // Stored last, so an exception on the way leaves no half-filled material in the slot.
  slot = mat;
  return slot;
}

}  // namespace vitrine::assets_detail::gltf
