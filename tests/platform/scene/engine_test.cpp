/*
 * Drives an engine by hand, one Step to a frame, and checks what happens in a frame and in which
 * order. Scenes are built in callbacks given to LoadScene or RegisterScene, and their recorders
 * write lifecycle calls into a journal, so order is checked by comparing lists of strings. Posted
 * work comes before start, then update and late calls; destruction and loads asked for during the
 * frame wait for its end. The test of many siblings keeps a global list of names instead.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "recorder.h"

namespace vitrine {
namespace {

using testing::AddRecorder;
using testing::Journal;
using testing::Recorder;

TEST(Engine, FrameNumberAndFixedFrameTime) {
  Engine engine;
  engine.SetFixedFrameTime(0.5f);
  engine.Step();
  // A time given to Step takes the place of the fixed one: 0.5 + 0.25 makes the 0.75 below, and
  // DeltaTime reports the latest frame's.
  engine.Step(0.25f);
  EXPECT_EQ(engine.FrameNumber(), 2);
  EXPECT_FLOAT_EQ(engine.DeltaTime(), 0.25f);
  EXPECT_DOUBLE_EQ(engine.Time(), 0.75);
}

TEST(Engine, AFrameTaskStepsAtOnceThenOncePerFrameUntilDone) {
  Engine engine;
  engine.LoadScene([](Scene&) {});
  std::vector<std::int64_t> frames;
  engine.Step();
  engine.StartTask([&] {
    frames.push_back(engine.FrameNumber());
    // True ends the task: it steps in frames 1, 2 and 3, and the fourth Step finds nothing to run.
    return frames.size() == 3;
  });
  EXPECT_EQ(frames, (std::vector<std::int64_t>{1}));
  engine.Step();
  engine.Step();
  engine.Step();
  EXPECT_EQ(frames, (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(engine.TaskCount(), 0u);
}

TEST(Engine, ATaskStartedDuringAnUpdateTakesItsSecondStepInTheNextFrame) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine engine;
  std::vector<std::int64_t> frames;
  engine.LoadScene([&](Scene& s) {
    auto& r = AddRecorder(s.CreateObject("A"), j, "a");
    r.hook = [&](Recorder& self, const std::string& what) {
      // Frame 1 only, or every update would start another task and the frame list would fill with
      // duplicates.
      if (what == "update" && engine.FrameNumber() == 1)
        engine.StartTask(
            [&] {
              frames.push_back(engine.FrameNumber());
              // Never done by itself, so only the end of its owner can stop it.
              return false;
            },
            self.GetHandle());
    };
  });
  engine.Step();
  engine.Step();
  EXPECT_EQ(frames, (std::vector<std::int64_t>{1, 2}));
  // A task ends with its owner.
  engine.ActiveScene()->Destroy(*engine.ActiveScene()->Find("A"));
  engine.Step();
  engine.Step();
  // The object lives until the end of frame 3, so the task still steps there (1, 2, 3); frame 4
  // adds nothing.
  EXPECT_EQ(frames.size(), 3u);
  EXPECT_EQ(engine.TaskCount(), 0u);
}

TEST(Engine, WorkPostedFromAnotherThreadRunsAtTheStartOfTheNextFrame) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine engine;
  engine.LoadScene([&](Scene& s) { AddRecorder(s.CreateObject("A"), j, "a"); });
  std::thread worker([&] { engine.Post([&] { j.entries.push_back("posted"); }); });
  // Joining first makes sure the work is already queued, so its absence from the journal shows
  // that it waits for a Step.
  worker.join();
  EXPECT_EQ(j.IndexOf("posted"), -1);
  engine.Step();
  EXPECT_LT(j.IndexOf("posted"), j.IndexOf("a.start"));
}

TEST(Engine, ALoadAskedForDuringAFrameReplacesTheSceneAtItsEnd) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine engine;
  int loads = 0;
  engine.sceneLoaded.Subscribe([&](Scene& s, SceneLoadMode) {
    ++loads;
    j.entries.push_back("loaded " + s.Name());
  });
  engine.RegisterScene(0, "Start", [&](Scene& s) {
    j.entries.push_back("build");
    // The count goes up only in the loaded handler, after the build, so the first scene's labels
    // end in 0 and the second's in 1.
    auto& r = AddRecorder(s.CreateObject("Obj"), j, "s" + std::to_string(loads));
    r.hook = [&](Recorder&, const std::string& what) {
      if (what == "update") {
        // Returns with the old scene still in place, which is why "asked" comes before the other
        // object's update.
        engine.LoadScene(0);
        j.entries.push_back("asked");
      }
    };
    AddRecorder(s.CreateObject("Other"), j, "o" + std::to_string(loads));
  });
  // Outside a frame the load is carried out before the call returns, with no Step needed.
  engine.LoadScene(0);
  EXPECT_EQ(j.entries, (std::vector<std::string>{"build", "s0.create", "s0.enable", "o0.create", "o0.enable",
                                                 "loaded Start"}));
  j.entries.clear();
  engine.Step();
  // The rest of the frame ran, then every old object was disabled and destroyed before the new build.
  EXPECT_EQ(j.entries, (std::vector<std::string>{
                           "s0.start", "o0.start", "s0.update", "asked", "o0.update", "s0.late", "o0.late",
                           "s0.disable", "o0.disable", "s0.destroy", "o0.destroy", "build", "s1.create",
                           "s1.enable", "o1.create", "o1.enable", "loaded Start"}));
  EXPECT_EQ(engine.ActiveScene()->BuildIndex(), 0);
}

TEST(Engine, AThrowingSceneLoadedHandlerIsLoggedAndLaterHandlersStillSeeNothingBroken) {
  Engine engine;
  engine.sceneLoaded.Subscribe([](Scene&, SceneLoadMode) { throw std::runtime_error("table broken"); });
  log::Capture logs;
  Scene& s = engine.LoadScene([](Scene& scene) { scene.CreateObject("A"); });
  // The scene is returned whole although its handler threw; the exception's text ends up in the
  // log line.
  EXPECT_EQ(s.Roots().size(), 1u);
  EXPECT_TRUE(logs.Contains(log::Level::Error, "scene-loaded handler: table broken"));
  engine.Step();  // the frame loop goes on
  EXPECT_EQ(engine.FrameNumber(), 1);
}

TEST(Engine, LoadingAnUnregisteredIndexIsAClearError) {
  Engine engine;
  log::Capture logs;
  engine.LoadScene(3);
  EXPECT_EQ(engine.ActiveScene(), nullptr);
  EXPECT_TRUE(logs.Contains(log::Level::Error, "build index 3"));
}

TEST(Engine, ServicesAreFoundByType) {
  Engine engine;
  struct Clock {
    int now = 42;
  } clock;
  EXPECT_EQ(engine.Service<Clock>(), nullptr);
  engine.SetService(&clock);
  EXPECT_EQ(engine.Service<Clock>()->now, 42);
}

TEST(Engine, DestroyingTheEngineDestroysTheScene) {
  Journal j;
  {
    Engine engine;
    engine.LoadScene([&](Scene& s) { AddRecorder(s.CreateObject("A"), j, "a"); });
  }
  EXPECT_EQ(j.entries.back(), "a.destroy");
}

// Noted in the order its object's destruction reaches it.
std::vector<std::string> destroyedNames;
struct NoteDestroy : Component {
  VITRINE_COMPONENT(NoteDestroy)
 protected:
  void OnDestroy() override { destroyedNames.push_back(Object().Name()); }
};

TEST(DestroyTest, ManySiblingsGoTogetherInTheOrderAskedAndTheRestKeepTheirOrder) {
  // The list is global, so names from an earlier run in the same process would otherwise still be
  // in it.
  destroyedNames.clear();
  Engine engine;
  engine.LoadScene([](Scene& s) {
    SceneObject& list = s.CreateObject("List");
    for (int i = 0; i < 8; ++i) list.CreateChild(std::to_string(i)).AddComponent<NoteDestroy>();
    list.Find("6")->CreateChild("inner").AddComponent<NoteDestroy>();
    s.CreateObject("Root").AddComponent<NoteDestroy>();
  });
  Scene& scene = *engine.ActiveScene();
  SceneObject& list = *scene.Find("List");
  Handle<SceneObject> inner = scene.Find("List/6/inner")->GetHandle();
  // Deliberately not the order of the siblings, so that the result shows which of the two orders
  // counts.
  for (const char* name : {"5", "1", "6", "7"}) scene.Destroy(*list.Find(name));
  scene.Destroy(*scene.Find("List/6/inner"));  // inside one already going
  scene.Destroy(*scene.Find("Root"));
  engine.Step();
  // A parent is told before its child, and its whole subtree before the next object asked for:
  // "inner" follows "6" and comes once, though it was also asked for itself.
  EXPECT_EQ(destroyedNames, (std::vector<std::string>{"5", "1", "6", "inner", "7", "Root"}));
  std::vector<std::string> left;
  for (const auto& c : list.Children()) left.push_back(c->Name());
  EXPECT_EQ(left, (std::vector<std::string>{"0", "2", "3", "4"}));
  EXPECT_FALSE(inner);
  EXPECT_EQ(scene.Find("Root"), nullptr);
  EXPECT_EQ(scene.Roots().size(), 1u);
  // The survivors still take part in the frame and can be destroyed later.
  scene.Destroy(*list.Find("0"));
  engine.Step();
  EXPECT_EQ(list.Children().size(), 3u);
}

}  // namespace
}  // namespace vitrine
