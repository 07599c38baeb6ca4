#pragma once
// The frame loop: the current scene, frame number and time, frame tasks, the main-thread
// queue, scene loading by build index, input and the services the app stands on.
//
//   Engine engine;                      // headless: fixed frame time of 1/60 s
//   engine.SetService<Prefs>(&prefs);
//   engine.RegisterScene(0, "Start", BuildStartScene);
//   engine.LoadScene(0);
//   engine.GetInput().Apply(frameInput);
//   engine.Step();                      // one frame
//
// A load asked for during a frame happens at the end of that frame; every old object is
// disabled and destroyed before any new one is created; `sceneLoaded` is raised after the new
// scene's components are created and before any of them starts.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/input/input.h"
#include "platform/scene/event.h"
#include "platform/scene/main_thread_queue.h"
#include "platform/scene/scene.h"

namespace vitrine {

enum class SceneLoadMode { Single };

class Engine {
 public:
  using SceneBuilder = std::function<void(Scene&)>;

  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // --- scenes
  void RegisterScene(int buildIndex, std::string name, SceneBuilder builder);
  // Deferred to the end of the frame when asked for during one; otherwise at once.
  void LoadScene(int buildIndex);
  // Builds and loads an unregistered scene at once (tests).
  Scene& LoadScene(SceneBuilder builder, std::string name = "Test");
  Scene* ActiveScene() const { return scene_.get(); }
  // Ends the active scene as the engine's end would (scene.h: Scene::UnloadForExit), for a
  // process about to exit; the engine runs no more frames after it.
  void EndForExit();
  Event<Scene&, SceneLoadMode> sceneLoaded;

  // --- frames
  // One frame with the fixed frame time (headless) or the given one (a window's real time).
  void Step();
  void Step(float frameTime);
  void SetFixedFrameTime(float seconds) { fixedFrameTime_ = seconds; }
  float FixedFrameTime() const { return fixedFrameTime_; }
  std::int64_t FrameNumber() const { return frame_; }
  float DeltaTime() const { return deltaTime_; }
  double Time() const { return time_; }
  bool InFrame() const { return inFrame_; }

  // A frame task: `step` runs at once, then once a frame (after the updates) until it returns
  // true. With an owner, the task ends when the owner is destroyed or no longer active.
  void StartTask(std::function<bool()> step, Handle<Component> owner = {});
  std::size_t TaskCount() const;

  // Runs `fn` on the main thread at the start of the next frame. Safe from any thread.
  void Post(std::function<void()> fn);
  // The same queue, for work that may finish after the engine is gone (see MainThreadQueue).
  const std::shared_ptr<MainThreadQueue>& MainQueue() const { return mainQueue_; }

  // Runs after the late updates, before the deferred destroys (the renderer draws here).
  std::function<void(Scene&)> drawHook;

  // --- the screen
  // The drawable size in pixels: the window's (set by it on every resize), or the offscreen
  // surface's. It belongs to the engine, so a scene reload keeps it; canvases and cameras read
  // it. Until set, ScreenSize() gives kDefaultScreenSize and a canvas its reference
  // resolution. A size that is not positive and finite is refused.
  static constexpr Vector2 kDefaultScreenSize{540, 960};
  Vector2 ScreenSize() const { return screenSize_ ? *screenSize_ : kDefaultScreenSize; }
  bool HasScreenSize() const { return screenSize_.has_value(); }
  void SetScreenSize(Vector2 pixels);

  // --- input and services
  Input& GetInput() { return input_; }
  template <class T>
  void SetService(T* service) { services_[std::type_index(typeid(T))] = service; }
  template <class T>
  T* Service() const {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second);
  }

 private:
  struct Task {
    std::function<bool()> step;
    Handle<Component> owner;
    bool owned = false;
    std::int64_t lastFrame = 0;  // the frame of its latest step
  };
  struct Registered {
    std::string name;
    SceneBuilder builder;
  };

  void DoLoad(int buildIndex, std::string name, const SceneBuilder& builder);
  void RunTasks();
  void DrainQueue();
  bool RunTaskStep(Task& task);

  std::unique_ptr<Scene> scene_;
  std::map<int, Registered> registry_;
  std::optional<int> pendingLoad_;
  std::vector<Task> tasks_;
  std::vector<Task> newTasks_;
  std::shared_ptr<MainThreadQueue> mainQueue_ = std::make_shared<MainThreadQueue>();
  std::unordered_map<std::type_index, void*> services_;
  Input input_;
  std::optional<Vector2> screenSize_;
  float fixedFrameTime_ = 1.0f / 60.0f;
  float deltaTime_ = 0;
  double time_ = 0;
  std::int64_t frame_ = 0;
  bool inFrame_ = false;
  bool loading_ = false;
};

template <class T>
T* Component::Service() const {
  Engine* engine = GetEngine();
  return engine ? engine->Service<T>() : nullptr;
}

template <class T>
T* Scene::Service() const {
  return engine_ ? engine_->Service<T>() : nullptr;
}

}  // namespace vitrine
