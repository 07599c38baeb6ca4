/*
 * Runs an engine frame by frame and compares the order of component callbacks with exact lists.
 * Recorder components write tagged entries such as "a.update" to a Journal, and simple counters
 * take its place where only totals matter. Scenes are filled in the LoadScene callback, and a Step
 * is one frame: pending starts, updates, frame tasks, late updates, then deferred destruction. The
 * journal tests clear or search the entries to look at one phase. The last test turns to finding
 * objects and components by type, interface and path.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "recorder.h"

namespace vitrine {
namespace {

using testing::AddRecorder;
using testing::Journal;
using testing::Recorder;

TEST(Lifecycle, EveryComponentOfTheSceneIsCreatedBeforeAnyStarts) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine engine;
  engine.LoadScene([&](Scene& s) {
    auto& a = s.CreateObject("A");
    AddRecorder(a, j, "a");
    auto& b = s.CreateObject("B", &a.GetTransform());
    AddRecorder(b, j, "b");
    AddRecorder(s.CreateObject("C"), j, "c");
  });
  // Each component is enabled right after its own creation, before the next one is created. No
  // start is listed because starts wait for the first Step.
  EXPECT_EQ(j.entries, (std::vector<std::string>{"a.create", "a.enable", "b.create", "b.enable",
                                                 "c.create", "c.enable"}));
  engine.Step();
  // The frame goes through the scene once per phase, so all three starts come before the first
  // update, and all updates before the first late update.
  EXPECT_EQ(j.entries, (std::vector<std::string>{"a.create", "a.enable", "b.create", "b.enable",
                                                 "c.create", "c.enable", "a.start", "b.start", "c.start",
                                                 "a.update", "b.update", "c.update", "a.late", "b.late",
                                                 "c.late"}));
  engine.Step();
  EXPECT_EQ(j.Count("a.start"), 1);
  EXPECT_EQ(j.Count("a.update"), 2);
}

TEST(Lifecycle, LateUpdatesRunAfterEveryUpdateAndAfterFrameTasks) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine engine;
  engine.LoadScene([&](Scene& s) {
    AddRecorder(s.CreateObject("A"), j, "a");
    AddRecorder(s.CreateObject("B"), j, "b");
  });
  // This frame uses up the starts, so the list compared at the end holds only updates, the task
  // and late updates.
  engine.Step();
  j.entries.clear();
  // Returning false keeps the task going: it runs once inside StartTask and again in the Step
  // below.
  engine.StartTask([&] {
    j.entries.push_back("task");
    return false;
  });
  j.entries.clear();  // the first step ran at once
  engine.Step();
  EXPECT_EQ(j.entries, (std::vector<std::string>{"a.update", "b.update", "task", "a.late", "b.late"}));
}

TEST(Lifecycle, AnObjectCreatedInactiveIsCreatedWhenItFirstBecomesActive) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine engine;
  SceneObject* hidden = nullptr;
  engine.LoadScene([&](Scene& s) {
    hidden = &s.CreateObject("Hidden");
    AddRecorder(*hidden, j, "h");
    // The object is switched off while the scene is still being filled, before its components are
    // created, so even OnCreate is held back.
    hidden->SetActive(false);
  });
  engine.Step();
  EXPECT_TRUE(j.entries.empty());
  hidden->SetActive(true);
  // Activation calls create and enable at once, outside any frame; the start still waits for the
  // next Step.
  EXPECT_EQ(j.entries, (std::vector<std::string>{"h.create", "h.enable"}));
  engine.Step();
  hidden->SetActive(false);
  hidden->SetActive(true);
  // Switching off and on again adds only a disable and an enable. Create and start happen once in
  // a component's life.
  EXPECT_EQ(j.entries, (std::vector<std::string>{"h.create", "h.enable", "h.start", "h.update", "h.late",
                                                 "h.disable", "h.enable"}));
}

TEST(Lifecycle, ADisabledComponentIsCreatedButNeitherEnabledNorStartedUntilEnabled) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine engine;
  Recorder* r = nullptr;
  engine.LoadScene([&](Scene& s) {
    r = &AddRecorder(s.CreateObject("A"), j, "a");
    // Unlike an inactive object, a disabled component on an active object does not hold back
    // OnCreate.
    r->SetEnabled(false);
  });
  engine.Step();
  EXPECT_EQ(j.entries, (std::vector<std::string>{"a.create"}));
  r->SetEnabled(true);
  engine.Step();
  // The list is read only after the Step, so it fixes the order of the calls and not the moment at
  // which OnEnable runs.
  EXPECT_EQ(j.entries, (std::vector<std::string>{"a.create", "a.enable", "a.start", "a.update", "a.late"}));
}

TEST(Lifecycle, DestroyIsDeferredToTheEndOfTheFrameAndHandlesThenReadAbsent) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine engine;
  Handle<SceneObject> parent;
  Handle<Recorder> childRecorder;
  Handle<Transform> childTransform;
  engine.LoadScene([&](Scene& s) {
    auto& p = s.CreateObject("P");
    parent = p.GetHandle();
    auto& c = s.CreateObject("C", &p.GetTransform());
    childRecorder = AddRecorder(c, j, "c").GetHandle<Recorder>();
    childTransform = c.GetTransform().GetHandle();
    auto& killer = AddRecorder(s.CreateObject("K"), j, "k");
    killer.hook = [&](Recorder& self, const std::string& what) {
      // The order of the two conditions matters. The hook also runs for the disable and destroy
      // calls of the engine's teardown, when the handles, declared after the engine, are already
      // gone; testing the callback name first keeps it from reading them. Testing the handle then
      // keeps the dereference below valid.
      if (what == "update" && parent) {
        self.GetScene()->Destroy(*parent);
        // Still there for the rest of the frame.
        EXPECT_TRUE(parent);
        EXPECT_TRUE(childRecorder);
      }
    };
  });
  engine.Step();
  EXPECT_FALSE(parent);
  EXPECT_FALSE(childRecorder);
  EXPECT_FALSE(childTransform);
  EXPECT_EQ(childRecorder.Get(), nullptr);
  // The child still ran its late update in the frame it was destroyed, then was disabled and destroyed.
  int late = j.IndexOf("c.late"), disable = j.IndexOf("c.disable"), destroy = j.IndexOf("c.destroy");
  // IndexOf gives -1 for a missing entry, which would pass the comparison below, so presence is
  // checked first. The two comparisons then also prove that the disable and destroy entries exist.
  EXPECT_GE(late, 0);
  EXPECT_LT(late, disable);
  EXPECT_LT(disable, destroy);
  // P and K were the roots. Destroying P took its child C along, so only K is left.
  EXPECT_EQ(engine.ActiveScene()->Roots().size(), 1u);
}

// The end of the engine and the end for a process about to exit run the same callbacks in the
// same order and leave every handle absent; only the freeing of the objects differs.
TEST(Lifecycle, EndingForExitRunsTheCallbacksOfAnEngineEnd) {
  // Index 0 holds the callbacks of a plain engine destruction, index 1 those of EndForExit.
  std::vector<std::string> seen[2];
  for (int exit = 0; exit < 2; ++exit) {
    Journal j;
    Handle<SceneObject> child;
    Handle<Recorder> recorder;
    {
      // The inner scope ends the engine while the journal and the handles still live, so both can
      // be examined afterwards.
      Engine engine;
      engine.LoadScene([&](Scene& s) {
        auto& a = s.CreateObject("A");
        AddRecorder(a, j, "a");
        auto& b = s.CreateObject("B", &a.GetTransform());
        recorder = AddRecorder(b, j, "b").GetHandle<Recorder>();
        child = b.GetHandle();
        AddRecorder(s.CreateObject("C"), j, "c");
      });
      engine.Step();
      j.entries.clear();
      // The engine's destructor still runs after EndForExit. Since both lists must be equal, it
      // may not call the callbacks a second time.
      if (exit) {
        engine.EndForExit();
        EXPECT_FALSE(child);
        EXPECT_FALSE(recorder);
        EXPECT_TRUE(engine.ActiveScene()->Roots().empty());
      }
    }
    EXPECT_FALSE(child);
    seen[exit] = j.entries;
  }
  EXPECT_EQ(seen[1], seen[0]);
  // Ending goes in two passes: everything is disabled before the first component is destroyed.
  EXPECT_EQ(seen[0], (std::vector<std::string>{"a.disable", "b.disable", "c.disable", "a.destroy", "b.destroy",
                                               "c.destroy"}));
}

TEST(Lifecycle, DestroyingOnlyAComponentLeavesItsObject) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine engine;
  SceneObject* obj = nullptr;
  Handle<Recorder> rec;
  engine.LoadScene([&](Scene& s) {
    obj = &s.CreateObject("A");
    rec = AddRecorder(*obj, j, "a").GetHandle<Recorder>();
  });
  // Destroy only marks the component; the Step carries it out at the end of its frame, so the
  // checks follow it. The raw object pointer stays usable because the object itself is kept.
  engine.ActiveScene()->Destroy(*rec);
  engine.Step();
  EXPECT_FALSE(rec);
  EXPECT_TRUE(obj->Components().empty());
  EXPECT_EQ(j.entries.back(), "a.destroy");
}

// Throws in each update, so every frame gives one error to count.
class Thrower : public Component {
  VITRINE_COMPONENT(Thrower)
 protected:
  void OnUpdate() override { throw std::runtime_error("boom"); }
};

TEST(Lifecycle, AnExceptionFromACallbackIsLoggedWithItsComponentObjectAndCallbackAndTheFrameGoesOn) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine engine;
  engine.LoadScene([&](Scene& s) {
    auto& panel = s.CreateObject("Panel");
    s.CreateObject("Bad", &panel.GetTransform()).AddComponent<Thrower>();
    AddRecorder(s.CreateObject("After"), j, "after");
  });
  log::Capture logs;
  engine.Step();
  engine.Step();
  // Two frames give two errors, so a throwing component is neither disabled nor skipped in the
  // next frame. The assertion stops the test here because the next line reads the first entry.
  ASSERT_EQ(logs.Count(log::Level::Error), 2u);
  EXPECT_EQ(logs.Lines()[0].text, "exception in Thrower.OnUpdate on 'Panel/Bad': boom");
  // After comes later in the scene than Bad, so its full counts show that the exception cut short
  // neither the update pass nor the late one.
  EXPECT_EQ(j.Count("after.update"), 2);
  EXPECT_EQ(j.Count("after.late"), 2);
}

TEST(Lifecycle, AComponentAddedToALiveActiveObjectIsCreatedAtOnceAndStartsNextFrame) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine engine;
  SceneObject* obj = nullptr;
  engine.LoadScene([&](Scene& s) { obj = &s.CreateObject("A"); });
  engine.Step();
  AddRecorder(*obj, j, "late-comer");
  EXPECT_EQ(j.entries, (std::vector<std::string>{"late-comer.create", "late-comer.enable"}));
  engine.Step();
  // A single Step gives both the start and the first update.
  EXPECT_EQ(j.Count("late-comer.start"), 1);
  EXPECT_EQ(j.Count("late-comer.update"), 1);
}

// Per-frame hooks reach a type that inherits them from a base as well as one that declares
// them itself, and a component with none of them still starts.
class Ticker : public Component {
  VITRINE_COMPONENT(Ticker)
 public:
  int starts = 0, updates = 0, lates = 0;

 protected:
  void OnStart() override { ++starts; }
  void OnUpdate() override { ++updates; }
};
class LateTicker : public Ticker {  // the update from Ticker, a late update of its own
  VITRINE_COMPONENT(LateTicker)

 protected:
  void OnLateUpdate() override { ++lates; }
};
// Overrides nothing, so IsStarted is the only sign that its start was handled.
class Idle : public Component {
  VITRINE_COMPONENT(Idle)
};

TEST(Lifecycle, InheritedAndOwnFrameHooksAreCalledAndAComponentWithoutHooksStillStarts) {
  Engine engine;
  Ticker* ticker = nullptr;
  LateTicker* late = nullptr;
  Idle* idle = nullptr;
  engine.LoadScene([&](Scene& s) {
    SceneObject& o = s.CreateObject("A");
    ticker = &o.AddComponent<Ticker>();
    // A LateTicker is also a Ticker, but here it is a second component with counters of its own.
    late = &o.AddComponent<LateTicker>();
    idle = &o.AddComponent<Idle>();
  });
  for (int i = 0; i < 3; ++i) engine.Step();
  EXPECT_EQ(ticker->starts, 1);
  EXPECT_EQ(ticker->updates, 3);
  EXPECT_EQ(late->starts, 1);
  EXPECT_EQ(late->updates, 3);
  EXPECT_EQ(late->lates, 3);
  EXPECT_TRUE(idle->IsStarted());
  // Disabled, then enabled again: the lists follow.
  late->SetEnabled(false);
  engine.Step();
  late->SetEnabled(true);
  engine.Step();
  // Three frames enabled, one disabled and one enabled again make 3 + 0 + 1 = 4.
  EXPECT_EQ(late->updates, 4);
  EXPECT_EQ(late->lates, 4);
}

// Not related to Component, so a lookup by this type has to find it through a component's other
// base.
struct Speaker {
  virtual ~Speaker() = default;
  virtual std::string Say() const = 0;
};
class Dog : public Component, public Speaker {
  VITRINE_COMPONENT(Dog)
 public:
  std::string Say() const override { return "woof"; }
};
// Inherits Say, so it counts as a Dog and as a Speaker without declaring anything.
class Puppy : public Dog {
  VITRINE_COMPONENT(Puppy)
};

TEST(Lookup, FindsByTypeBaseOrInterfaceDepthFirstWithOrWithoutInactiveObjects) {
  Engine engine;
  SceneObject *root = nullptr, *first = nullptr, *hidden = nullptr, *deep = nullptr, *second = nullptr;
  // Root holds First and Second; First holds Hidden (inactive, Puppy) and Deep (Dog); Second has a
  // Puppy. Depth first, the order is Root, First, Hidden, Deep, Second.
  engine.LoadScene([&](Scene& s) {
    root = &s.CreateObject("Root");
    first = &s.CreateObject("First", &root->GetTransform());
    hidden = &s.CreateObject("Hidden", &first->GetTransform());
    hidden->AddComponent<Puppy>();
    hidden->SetActive(false);
    deep = &s.CreateObject("Deep", &first->GetTransform());
    deep->AddComponent<Dog>();
    second = &s.CreateObject("Second", &root->GetTransform());
    second->AddComponent<Puppy>();
  });
  // Hidden is passed over as inactive, so Deep is the first match. With true, Hidden comes first,
  // its Puppy matching as a Dog.
  EXPECT_EQ(&root->GetComponentInChildren<Dog>()->Object(), deep);
  EXPECT_EQ(&root->GetComponentInChildren<Dog>(true)->Object(), hidden);
  // Deep's Dog is no Puppy, so the search goes on to Second.
  EXPECT_EQ(&root->GetComponentInChildren<Puppy>()->Object(), second);
  auto speakers = root->GetComponentsInChildren<Speaker>(true);
  ASSERT_EQ(speakers.size(), 3u);
  EXPECT_EQ(speakers[0]->Say(), "woof");
  // Deep and Second; the third speaker above was the one on Hidden.
  EXPECT_EQ(root->GetComponentsInChildren<Speaker>().size(), 2u);
  EXPECT_EQ(&engine.ActiveScene()->FindFirstActive<Puppy>()->Object(), second);
  EXPECT_EQ(engine.ActiveScene()->Find("Root/First/Deep"), deep);
  // A path must match down to its last name; reaching Root alone gives null.
  EXPECT_EQ(engine.ActiveScene()->Find("Root/Nope"), nullptr);
  EXPECT_EQ(deep->Path(), "Root/First/Deep");
  // A handle through an interface.
  Handle<Speaker> h(second->GetComponent<Puppy>()->ComponentAnchor());
  EXPECT_EQ(h->Say(), "woof");
}

}  // namespace
}  // namespace vitrine
