/*
 * Runs the frame loop and owns the active scene. Each step drains the main-thread queue, starts
 * and updates components, advances frame tasks, runs the late updates, draws, and then carries out
 * deferred destroys. A load by build index requested mid-frame is only recorded, and served once
 * the step has finished with the old scene. Draw hook, queued functions, task steps and
 * scene-loaded handlers go through RunGuarded.
 */
#include "platform/scene/engine.h"

#include <cmath>

#include "platform/log/log.h"
#include "platform/scene/guarded.h"

namespace vitrine {

namespace {
// A fixed description for RunGuarded.
auto Named(const char* what) {
  return [what] { return std::string(what); };
}
}  // namespace

Engine::Engine() = default;

Engine::~Engine() {
  if (scene_) scene_->Unload();
  // Members are destroyed in reverse order of declaration, which would leave the scene until after
  // the queue, services and input; resetting it here ends it while they still exist.
  scene_.reset();
  mainQueue_->Close();
}

void Engine::EndForExit() {
  if (scene_) scene_->UnloadForExit();
}

void Engine::RegisterScene(int buildIndex, std::string name, SceneBuilder builder) {
  registry_[buildIndex] = {std::move(name), std::move(builder)};
}

void Engine::LoadScene(int buildIndex) {
  if (!registry_.count(buildIndex)) {
    log::Error("Engine::LoadScene: no scene is registered at build index " + std::to_string(buildIndex));
    return;
  }
  if (inFrame_ || loading_) {
    // A later request overwrites an earlier one, so only the last is served. Only Step serves it,
    // so a request made by a builder waits for the end of the next step.
    pendingLoad_ = buildIndex;
    return;
  }
  const Registered& r = registry_.at(buildIndex);
  DoLoad(buildIndex, r.name, r.builder);
}

Scene& Engine::LoadScene(SceneBuilder builder, std::string name) {
  DoLoad(-1, std::move(name), builder);
  return *scene_;
}

void Engine::DoLoad(int buildIndex, std::string name, const SceneBuilder& builder) {
  loading_ = true;
  if (scene_) {
    scene_->Unload();  // every old object disabled, then destroyed, before anything new exists
    scene_.reset();
  }
  scene_ = std::make_unique<Scene>(this, buildIndex, std::move(name));
  SceneBuilder copy = builder;  // the builder may re-register scenes while it runs
  copy(*scene_);
  scene_->CreateAll();
  loading_ = false;
  // A handler that throws is logged; the load itself has happened.
  RunGuarded([&] { sceneLoaded.Raise(*scene_, SceneLoadMode::Single); }, Named("a scene-loaded handler"));
}

void Engine::SetScreenSize(Vector2 pixels) {
  if (!(std::isfinite(pixels.x) && std::isfinite(pixels.y) && pixels.x > 0 && pixels.y > 0)) {
    log::Error("Engine::SetScreenSize: refused a screen of " + FormatFloat(pixels.x) + " x " +
               FormatFloat(pixels.y) + " pixels");
    return;
  }
  screenSize_ = pixels;
}

void Engine::Step() { Step(fixedFrameTime_); }

void Engine::Step(float frameTime) {
  ++frame_;
  deltaTime_ = frameTime;
  time_ += frameTime;
  inFrame_ = true;
  DrainQueue();
  if (scene_) {
    scene_->StartPending();
    scene_->Update();
  }
  RunTasks();
  if (scene_) scene_->LateUpdate();
  if (drawHook && scene_) RunGuarded([&] { drawHook(*scene_); }, Named("the draw step"));
  if (scene_) scene_->ProcessDestroys();
  inFrame_ = false;
  input_.EndFrame();
  if (pendingLoad_) {
    int index = *pendingLoad_;
    // Cleared before loading, so that a request the new scene's builder makes is kept for the next
    // step instead of being wiped.
    pendingLoad_.reset();
    const Registered& r = registry_.at(index);
    DoLoad(index, r.name, r.builder);
  }
}

bool Engine::RunTaskStep(Task& task) {
  if (task.owned) {
    Component* owner = task.owner.Get();
    if (!owner || !owner->Object().ActiveInHierarchy()) return true;  // its owner is gone
  }
  bool done = true;
  // A task that throws ends.
  RunGuarded([&] { done = task.step(); }, [&] {
    Component* owner = task.owner.Get();
    return owner ? "a frame task of " + std::string(owner->TypeName()) + " on '" + owner->Object().Path() + "'"
                 : std::string("a frame task");
  });
  return done;
}

void Engine::StartTask(std::function<bool()> step, Handle<Component> owner) {
  Task task{std::move(step), std::move(owner), false, frame_};
  // Get() gives null both for no owner and for a destroyed one; this flag tells them apart.
  task.owned = task.owner.IsSet();
  if (RunTaskStep(task)) return;
  task.lastFrame = frame_;
  newTasks_.push_back(std::move(task));
}

void Engine::RunTasks() {
  for (auto& t : newTasks_) tasks_.push_back(std::move(t));
  newTasks_.clear();
  std::vector<Task> keep;
  keep.reserve(tasks_.size());
  auto current = std::move(tasks_);
  tasks_.clear();
  for (auto& t : current) {
    // A task started in frame 7's update took its first step there, so it is kept untouched here
    // and steps again in frame 8.
    if (t.lastFrame >= frame_) {  // started this frame: its next step is one frame later
      keep.push_back(std::move(t));
      continue;
    }
    t.lastFrame = frame_;
    if (!RunTaskStep(t)) keep.push_back(std::move(t));
  }
  // Tasks started while these ran went to newTasks_, so tasks_ is still empty here.
  tasks_ = std::move(keep);
}

std::size_t Engine::TaskCount() const { return tasks_.size() + newTasks_.size(); }

void Engine::Post(std::function<void()> fn) { mainQueue_->Post(std::move(fn)); }

void Engine::DrainQueue() {
  // The batch is taken out first, so a function posted by one of these waits for the next step.
  std::vector<std::function<void()>> run = mainQueue_->Take();
  for (auto& fn : run) RunGuarded(fn, Named("a main-thread continuation"));
}

}  // namespace vitrine
