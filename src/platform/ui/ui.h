#pragma once
// The headless user-interface model: everything a screen is built from.
//
//   Scene& scene = engine.LoadScene([](Scene& s) {
//     s.CreateObject("Pointer").AddComponent<ui::PointerDispatcher>();   // first: dispatches input
//     SceneObject& root = s.CreateObject("Canvas");
//     root.AddComponent<ui::Canvas>();
//     SceneObject& ok = s.CreateObject("Ok", &root.GetTransform());
//     ui::Layout(ok).Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 120});
//     ok.AddComponent<ui::Image>();
//     ok.AddComponent<ui::Button>().onClick.Subscribe([] { ... });
//   });
//
//   canvas.h          Canvas: reference resolution, scale, sort order, layers
//   rect_layout.h     RectLayout: anchors, pivot, offsets; RefreshLayout
//   vertical_list.h   VerticalList: stacks children, grows to fit
//   group.h           Group: alpha, blocks-pointer, interactable, combined down the tree
//   graphic.h         Graphic, Image, the draw list and hit test
//   text.h            Label, RichLabel, markup runs, text measure
//   pointer.h         PointerEvent and the handler interfaces
//   pointer_dispatcher.h   PointerDispatcher: input to pointer events, focus
//   control.h         Control: what the controls share (interactable now)
//   button.h, slider.h, scroll_view.h, text_field.h   the controls
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/control.h"
#include "platform/ui/graphic.h"
#include "platform/ui/group.h"
#include "platform/ui/pointer.h"
#include "platform/ui/pointer_dispatcher.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_measure.h"
#include "platform/ui/vertical_list.h"
