#pragma once
// What the simulated device's camera sees: the room of a session (session.h: Room) as scene
// objects with meshes (a planked floor, four plastered walls with a window and a door, a
// rug), and the surface finder's indicator (a flat ring on the floor). Textures are made here
// from a few lines of arithmetic; nothing is read from disk.
//
//   ar::BuildRoomView(panel.CreateChild("Room"), session.room);
//   ar::BuildSurfaceIndicator(finder.CreateChild("Indicator"));
#include "platform/ar/session.h"
#include "platform/scene/scene_object.h"

namespace vitrine::ar {

// Fills `parent` with the room's objects (Floor, Rug, Walls/...); the floor's top is y = 0.
void BuildRoomView(SceneObject& parent, const Room& room);
// A ring of `radius` metres lying on the object's own x-z plane, a hair above it.
void BuildSurfaceIndicator(SceneObject& object, float radius = 0.18f);

}  // namespace vitrine::ar
