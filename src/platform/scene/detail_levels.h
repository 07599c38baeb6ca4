#pragma once
// Coarser copies of meshes far denser than a screen can show, and the choice of which copy to
// draw. A copy is made by merging vertices per cube of a grid over the mesh's box: each cube's
// vertices move to their mean position, those on an open border (a sheet's edge, either side
// of split vertices) to the mean of the border ones, so that borders stay put; within a cube,
// vertices whose normals or texture coordinates differ clearly (a hard edge, a seam) stay
// apart, each with its own mean normal and uv; a triangle whose corners fall into fewer than
// three of those places goes, and so does a repeat of one already kept in its sub-mesh. Every sub-mesh keeps its place (possibly empty), so the
// materials of the full mesh fit each copy.
//
//   MakeDetailLevels(*mesh);                         // on the loading thread; small meshes: none
//   const auto& drawn = LevelToDraw(mesh, {model, world, view, fov, height});
//
// What picks a point on the object (hit tests, the pivot) keeps using the full mesh.
#include <cstddef>
#include <memory>

#include "platform/math/math.h"
#include "platform/scene/graphics.h"

namespace vitrine {

// Meshes with more triangles than this get coarser copies.
inline constexpr std::size_t kDetailLevelsFrom = 200'000;
// A copy is drawn while one of its cubes covers at most this many pixels of the viewport's height.
inline constexpr float kLevelCellPixels = 1.0f;

// `mesh` with its vertices merged per cube of side `cell`, the grid starting at `origin`
// (cubes nest when the sides halve from the same origin). Positions stay within the cube they
// came from; normals stay unit (or are left out when the mesh has none); uvs stay within the
// range of the ones merged. Keeps no levels of its own. A cell that is not positive and finite
// gives a copy of the mesh's triangles as they are, minus repeats.
std::shared_ptr<Mesh> MergeVertices(const Mesh& mesh, Vector3 origin, float cell);

// Fills mesh.levels when it has more than kDetailLevelsFrom triangles: copies with cubes of a
// 1024th, 512th ... of its box's longest side, each made from the one before, a copy kept only
// where it has clearly fewer triangles than the one before, down to a few tens of thousands.
void MakeDetailLevels(Mesh& mesh);

// Where a mesh is drawn from: its object's placement, its box in world space, the camera's view
// matrix, vertical field of view (degrees) and the viewport's height in pixels.
struct LevelView {
  Matrix4x4 model;
  Bounds world;
  Matrix4x4 view;
  float fieldOfView = 60;
  float viewportHeight = 0;
};

// The coarsest of the mesh's levels whose cube projects to at most kLevelCellPixels anywhere
// on the mesh's box (measured at the box's nearest depth in front of the camera), else the
// mesh itself; the mesh itself too when the box reaches the camera's plane or any figure is
// not finite.
const std::shared_ptr<const Mesh>& LevelToDraw(const std::shared_ptr<const Mesh>& mesh, const LevelView& at);
// The answer may be `mesh` itself, so it must outlive the call: a temporary (a pointer to a
// non-const mesh converts to one) would leave the answer dangling.
const std::shared_ptr<const Mesh>& LevelToDraw(std::shared_ptr<const Mesh>&& mesh, const LevelView& at) = delete;

// The coarsest of the mesh's levels whose cube, placed by `model`, spans at most `length` world
// units, else the mesh itself (what a picture with texels of that size may be made from).
const Mesh& LevelWithin(const Mesh& mesh, const Matrix4x4& model, float length);

// How many pixels of the viewport's height a length of one world unit at view depth `depth`
// covers; 0 when the depth is not in front of the camera.
float PixelsPerUnit(float depth, float fieldOfView, float viewportHeight);

}  // namespace vitrine
