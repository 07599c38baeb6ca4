#pragma once
// A small stage for UI tests: an engine, a scene built by the test, and input that acts like a
// user (mouse moves and clicks, touches, drags, the wheel), each input one engine frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/scene/engine.h"
#include "platform/ui/ui.h"
#include "support/mouse.h"

namespace vitrine::ui::testing {

// A canvas at the root, reference 1080 x 1920 and the same screen size, so that canvas units
// and screen pixels coincide unless a test changes the screen.
inline SceneObject& AddCanvas(Scene& s, const std::string& name = "Canvas", int sortOrder = 0) {
  SceneObject& root = s.CreateObject(name);
  root.AddComponent<Canvas>().sortOrder = sortOrder;
  return root;
}

// A box at (x, y) with the given size, measured from its parent's bottom-left corner.
inline SceneObject& AddObject(Scene& s, SceneObject& parent, const std::string& name, Rect r) {
  SceneObject& o = s.CreateObject(name, &parent.GetTransform());
  Layout(o).Place({0, 0}, {0, 0}, {0, 0}, {r.x, r.y}, {r.width, r.height});
  return o;
}

// The same with a solid image that catches hits.
inline SceneObject& AddBox(Scene& s, SceneObject& parent, const std::string& name, Rect r) {
  SceneObject& o = AddObject(s, parent, name, r);
  o.AddComponent<Image>();
  return o;
}

inline SceneObject& AddButton(Scene& s, SceneObject& parent, const std::string& name, Rect r, int* clicks) {
  SceneObject& o = AddBox(s, parent, name, r);
  o.AddComponent<Button>().onClick.Subscribe([clicks] { ++*clicks; });
  return o;
}

class UiTest : public ::testing::Test {
 protected:
  // Builds the scene with a dispatcher as its first object, then `build`.
  Scene& Build(const std::function<void(Scene&)>& build) {
    scene_ = &engine_.LoadScene([&](Scene& s) {
      s.CreateObject("EventSystem").AddComponent<PointerDispatcher>();
      build(s);
    });
    return *scene_;
  }
  Scene& GetScene() { return *scene_; }
  PointerDispatcher& Dispatcher() { return *PointerDispatcher::Find(*scene_); }
  SceneObject& Obj(const std::string& path) {
    SceneObject* o = scene_->Find(path);
    if (!o) ADD_FAILURE() << "no object at " << path;
    return *o;
  }

  void Frame(const InputFrame& f) { vitrine::testing::StepWith(engine_, f); }
  void Idle() { Frame(InputFrame{}); }

  // --- mouse
  void MouseTo(Vector2 p, bool held = false) { mouse_.MoveTo(engine_, p, held); }
  void Click(Vector2 p) { mouse_.Click(engine_, p); }
  void Wheel(Vector2 p, float notches) {
    InputFrame f;
    f.mousePosition = p;
    f.scroll = notches;
    mouse_.at = p;
    Frame(f);
  }

  // --- touch (one finger)
  void Touch(Vector2 p, TouchPhase phase) {
    InputFrame f;
    f.touches.push_back({0, p, p - finger_, 1 / 60.0f, phase});
    finger_ = p;
    Frame(f);
  }
  void Tap(Vector2 p) {
    Touch(p, TouchPhase::Began);
    Touch(p, TouchPhase::Ended);
  }
  // Down at `from`, moves in `steps` equal frames to `to`, lifts there.
  void Swipe(Vector2 from, Vector2 to, int steps = 5) {
    Touch(from, TouchPhase::Began);
    for (int i = 1; i <= steps; ++i) Touch(from + (to - from) * (float(i) / float(steps)), TouchPhase::Moved);
    Touch(to, TouchPhase::Ended);
  }

  // --- keyboard
  void Type(const std::string& text, std::vector<Key> keys = {}) {
    InputFrame f;
    f.mousePosition = mouse_.at;
    f.text = text;
    f.keysPressed = std::move(keys);
    Frame(f);
  }

  Engine engine_;
  Scene* scene_ = nullptr;
  vitrine::testing::Mouse mouse_;
  Vector2 finger_;
};

// Records pointer events by object name: "enter:Panel", "exit:Child", "down:A", ...
class Probe : public Component,
              public PointerEnterHandler,
              public PointerExitHandler,
              public PointerDownHandler,
              public PointerUpHandler,
              public PointerClickHandler {
  VITRINE_COMPONENT(Probe)
 public:
  explicit Probe(std::vector<std::string>* log = nullptr) : log_(log) {}
  void OnPointerEnter(const PointerEvent&) override { Note("enter"); }
  void OnPointerExit(const PointerEvent&) override { Note("exit"); }
  void OnPointerDown(const PointerEvent&) override { Note("down"); }
  void OnPointerUp(const PointerEvent&) override { Note("up"); }
  void OnPointerClick(const PointerEvent&) override { Note("click"); }

 private:
  void Note(const char* what) {
    if (log_) log_->push_back(std::string(what) + ":" + Object().Name());
  }
  std::vector<std::string>* log_;
};

}  // namespace vitrine::ui::testing
